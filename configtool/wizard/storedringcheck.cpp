#include "storedringcheck.h"

#include "ringpairing.h"
#include "walknotice.h"
#include "wizardwalk.h"

#include "protocol/configurationstates.h"

#include <QHostAddress>

#include <utility>

namespace {

QString nameOf(const VYXData &player)
{
    QString name = player.topologyLabel.section(QLatin1Char('\n'), 0, 0).trimmed();
    if (name.isEmpty())
        name = player.getSystemName();
    return name + QLatin1Char(' ') + QHostAddress(player.getIp()).toString();
}

// An announced display id up to its first zero byte.
QByteArray idText(const QByteArray &announced)
{
    const qsizetype end = announced.indexOf('\0');
    return end < 0 ? announced : announced.left(end);
}

// The player that the one at position backs up: the pair whose backup it is.
const VYXData *backedUpBy(const QList<VYXData> &players, const QList<PairedInfoStruct> &pairs, int position)
{
    const QByteArray key = players.at(position).getKey().toUtf8();
    for (int i = 0; i < pairs.size() && i < players.size(); ++i)
        if (pairs.at(i).pairedKey() == key)
            return &players.at(i);
    return nullptr;
}

} // namespace

StoredRingCheck::StoredRingCheck(WizardWalk &walk, WalkNotice &notice, Clock clock, std::chrono::milliseconds bound,
                                 QObject *parent)
    : QObject(parent), walk(walk), notice(notice), clock(std::move(clock)), bound(bound)
{
    timer.setInterval(checkIntervalMs);
    connect(&timer, &QTimer::timeout, this, &StoredRingCheck::check, Qt::DirectConnection);
}

QStringList StoredRingCheck::playersNotStored(const QList<VYXData> &players)
{
    const QList<PairedInfoStruct> pairs = ringpairing::pairTable(players);
    QStringList notStored;
    for (int i = 0; i < players.size(); ++i) {
        const VYXData &player = players.at(i);
        const VYXData *partner = backedUpBy(players, pairs, i);
        const QList<QByteArray> announced = player.getEdidList();
        const bool stored = partner && player.configState == FULLY_CONFIGURED && announced.size() == 2
                            && idText(announced.at(0)) == player.getDisplayId1().toUtf8()
                            && idText(announced.at(1)) == partner->getDisplayId1().toUtf8();
        if (!stored)
            notStored << nameOf(player);
    }
    return notStored;
}

QString StoredRingCheck::notStoredLine(const QString &player)
{
    return player + QStringLiteral(" has not stored its displays: run the configuration again");
}

QString StoredRingCheck::checkingLine() const
{
    return QStringLiteral("Checking that every VYX\nhas stored its displays (up to %1 s)")
        .arg(std::chrono::duration_cast<std::chrono::seconds>(bound).count());
}

void StoredRingCheck::start()
{
    startedAt = clock();
    timer.start();
    notice.showNotice(checkingLine());
    check();
}

void StoredRingCheck::stop()
{
    if (!timer.isActive())
        return;
    timer.stop();
    notice.hideNotice();
}

void StoredRingCheck::check()
{
    const QList<VYXData> players = walk.configurationList();
    const QStringList notStored = playersNotStored(players);
    if (!notStored.isEmpty() && clock() - startedAt < bound)
        return;
    timer.stop();
    notice.hideNotice();
    if (notStored.isEmpty()) {
        qInfo("Every VYX announces its display ids and its configuration: configuration is complete");
    } else {
        for (const VYXData &player : players) {
            QStringList ids;
            for (const QByteArray &id : player.getEdidList())
                ids << QString::fromUtf8(idText(id));
            qInfo("VYX [%s] announces state [%d] and display ids [%s]", qUtf8Printable(nameOf(player)),
                  player.configState, qUtf8Printable(ids.join(QStringLiteral(", "))));
        }
        for (const QString &player : notStored)
            qWarning("%s", qUtf8Printable(notStoredLine(player)));
    }
    Q_EMIT finished(notStored);
}
