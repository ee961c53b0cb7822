/*
 * Keeps, per player address, the last record naming a tool other than this host, and builds one
 * warning line from the fresh records of listed players. hear stores or drops a record and checks
 * at once. The timer re-reads this host's addresses and checks each second, so records age out
 * with no new announcement. check drops stale records and emits warningChanged only when the text
 * changes.
 */
#include "toolpresencewatch.h"

#include <QHostAddress>
#include <QMap>
#include <QNetworkInterface>
#include <QStringList>

#include <algorithm>
#include <utility>

ToolPresenceWatch::ToolPresenceWatch(OwnAddresses ownAddresses, ListedPlayer isListed, Clock clock, QObject *parent)
    : QObject(parent),
      ownAddresses(std::move(ownAddresses)),
      isListed(std::move(isListed)),
      clock(std::move(clock)),
      own(this->ownAddresses())
{
    timer.setInterval(checkIntervalMs);
    connect(&timer, &QTimer::timeout, this, [this] {
        // Addresses are re-read before check, so a tool counts as this host's as soon as the
        // address is assigned here.
        own = this->ownAddresses();
        check();
    });
    timer.start();
}

QList<quint32> ToolPresenceWatch::localAddresses()
{
    QList<quint32> addresses;
    for (const QHostAddress &address : QNetworkInterface::allAddresses()) {
        bool isIPv4 = false;
        const quint32 ipv4 = address.toIPv4Address(&isIPv4);
        if (isIPv4)
            addresses << ipv4;
    }
    return addresses;
}

quint32 ToolPresenceWatch::otherToolOf(const ConfigToolRecord &record) const
{
    // runningTool is tried before commandingTool; 0 in either means none.
    for (const quint32 tool : {record.runningTool, record.commandingTool}) {
        if (tool != 0 && !isOwn(tool))
            return tool;
    }
    return 0;
}

void ToolPresenceWatch::hear(ConfigToolRecord record)
{
    // A record naming no other tool clears the player's sighting at once rather than after
    // holdFor.
    if (otherToolOf(record) == 0) {
        lastHeard.remove(record.ip);
    } else {
        lastHeard.insert(record.ip, {record, clock()});
    }
    check();
}

QList<ToolPresenceWatch::Sighting> ToolPresenceWatch::otherToolsAtWork() const
{
    QList<Sighting> sightings;
    const auto now = clock();
    for (auto heard = lastHeard.cbegin(); heard != lastHeard.cend(); ++heard) {
        // Age is tested here as well, since the clock may have moved since the last sweep.
        // Unlisted players are skipped but kept.
        if (now - heard->at > holdFor || !isListed(heard.key()))
            continue;
        for (const quint32 tool : {heard->record.runningTool, heard->record.commandingTool}) {
            const Sighting sighting{heard.key(), tool};
            if (tool != 0 && !isOwn(tool) && !sightings.contains(sighting))
                sightings << sighting;
        }
    }
    return sightings;
}

QString ToolPresenceWatch::warning() const
{
    // Each tool with the players it is at work on, in address order.
    QMap<quint32, QList<quint32>> playersOf;
    for (const Sighting &sighting : otherToolsAtWork())
        playersOf[sighting.tool] << sighting.player;
    QStringList parts;
    for (auto tool = playersOf.begin(); tool != playersOf.end(); ++tool) {
        std::sort(tool->begin(), tool->end());
        QStringList players;
        for (const quint32 player : std::as_const(*tool))
            players << QHostAddress(player).toString();
        parts << QStringLiteral("Another configuration tool (%1) is configuring VYX %2")
                     .arg(QHostAddress(tool.key()).toString(), players.join(QStringLiteral(", ")));
    }
    if (parts.isEmpty())
        return {};
    return parts.join(QStringLiteral("; ")) + QStringLiteral(": configure the VYXs from one tool at a time");
}

void ToolPresenceWatch::check()
{
    const auto now = clock();
    for (auto heard = lastHeard.begin(); heard != lastHeard.end();) {
        if (now - heard->at > holdFor)
            heard = lastHeard.erase(heard);
        else
            ++heard;
    }
    const QString text = warning();
    // Logging and the signal happen only on a change, not every second.
    if (text == shown)
        return;
    shown = text;
    if (text.isEmpty())
        qInfo("No other configuration tool is heard at work any more");
    else
        qWarning("%s", qUtf8Printable(text));
    Q_EMIT warningChanged(text);
}
