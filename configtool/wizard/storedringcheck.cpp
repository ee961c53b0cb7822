/*
 * Keeps, per player address, how far each player got through the end of the run, and decides when
 * the look is over. start seeds each address with its last command number, stamps the clock,
 * starts the timer and shows the notice. acknowledged, announced and toolRecordHeard then advance
 * a player's Progress, the latter two counting only after the acknowledgement, and each calls
 * check. check joins that Progress with playersNotStored's reading of the announcements and
 * returns while lines remain within the bound. Otherwise it stops, hides the notice, logs through
 * report and emits finished.
 */
#include "storedringcheck.h"

#include "ringpairing.h"
#include "walknotice.h"
#include "wizardwalk.h"

#include "protocol/configurationstates.h"

#include <QHostAddress>

#include <utility>

namespace {

QString dotted(quint32 address)
{
    return QHostAddress(address).toString();
}

QString nameOf(const VYXData &player)
{
    QString name = player.topologyLabel.section(QLatin1Char('\n'), 0, 0).trimmed();
    if (name.isEmpty())
        name = player.getSystemName();
    return name + QLatin1Char(' ') + dotted(player.getIp());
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
    // Pair i belongs to players[i]; the first pair whose paired key is this player's key gives
    // players[i]. When none matches the result is null, which playersNotStored counts as not
    // stored.
    for (int i = 0; i < pairs.size() && i < players.size(); ++i)
        if (pairs.at(i).pairedKey() == key)
            return &players.at(i);
    return nullptr;
}

} // namespace

StoredRingCheck::StoredRingCheck(WizardWalk &walk, WalkNotice &notice, OwnAddress ownTool, Clock clock,
                                 std::chrono::milliseconds bound, QObject *parent)
    : QObject(parent), walk(walk), notice(notice), ownTool(std::move(ownTool)), clock(std::move(clock)), bound(bound)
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
        // Stored needs a partner, FULLY_CONFIGURED and exactly two announced ids: the first equal
        // to the player's own display id 1, the second to its partner's.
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

QString StoredRingCheck::otherToolLine(const QString &player, quint32 tool)
{
    return player
           + QStringLiteral(" was configured by another configuration tool (%1) too: run the configuration again "
                            "from one tool")
                 .arg(dotted(tool));
}

QString StoredRingCheck::checkingLine() const
{
    return QStringLiteral("Checking that every VYX\nhas stored its displays (up to %1 s)")
        .arg(std::chrono::duration_cast<std::chrono::seconds>(bound).count());
}

void StoredRingCheck::start(const QHash<quint32, quint32> &lastCommands)
{
    progress.clear();
    // Only addresses in lastCommands get a last command; any other player never acknowledges and
    // so is reported at the bound.
    for (auto command = lastCommands.cbegin(); command != lastCommands.cend(); ++command)
        progress[command.key()].lastCommand = command.value();
    startedAt = clock();
    timer.start();
    notice.showNotice(checkingLine());
    // Looking at once lets an empty configuration list, which yields no lines, finish immediately.
    check();
}

void StoredRingCheck::stop()
{
    if (!timer.isActive())
        return;
    timer.stop();
    notice.hideNotice();
}

void StoredRingCheck::acknowledged(quint32 ip, quint32, quint32 seqId)
{
    // Only the acknowledgement of the recorded last command counts; older sequence numbers are
    // ignored.
    if (!timer.isActive() || !progress.contains(ip) || progress.value(ip).lastCommand != seqId)
        return;
    progress[ip].acknowledged = true;
    check();
}

void StoredRingCheck::announced(const VYXData &player)
{
    // An announcement before the acknowledgement is ignored; progress.value gives a default
    // Progress for unknown addresses.
    if (!timer.isActive() || !progress.value(player.getIp()).acknowledged)
        return;
    progress[player.getIp()].announcedSince = true;
    check();
}

void StoredRingCheck::toolRecordHeard(const ConfigToolRecord &record)
{
    if (!timer.isActive() || !progress.contains(record.ip))
        return;
    Progress &player = progress[record.ip];
    // Either address naming a tool that is not this one marks the player; a later record can
    // replace the address kept.
    for (const quint32 tool : {record.runningTool, record.commandingTool}) {
        if (tool != 0 && !ownTool(tool))
            player.otherTool = tool;
    }
    // The tables tool is taken only from records heard after the acknowledgement, and each such
    // record overwrites it.
    if (player.acknowledged) {
        player.recordSince = true;
        player.tablesTool = record.tablesTool;
    }
    check();
}

bool StoredRingCheck::hasStored(const Progress &player) const
{
    return player.acknowledged && player.announcedSince && player.recordSince && player.tablesTool != 0
           && ownTool(player.tablesTool) && player.otherTool == 0;
}

void StoredRingCheck::check()
{
    if (!timer.isActive())
        return;
    const QList<VYXData> players = walk.configurationList();
    const QStringList withoutDisplays = playersNotStored(players);
    Outcome outcome;
    for (const VYXData &player : players) {
        const Progress shown = progress.value(player.getIp());
        const QString name = nameOf(player);
        // Another tool's line takes precedence; a player passes only when hasStored holds and its
        // announcement also has the ids and state.
        if (shown.otherTool != 0)
            outcome.lines << otherToolLine(name, shown.otherTool);
        else if (!hasStored(shown) || withoutDisplays.contains(name))
            outcome.lines << notStoredLine(name);
        else
            continue;
        outcome.players << player.getIp();
    }
    // The look keeps waiting while any line remains and the bound has not passed: with the 30 s
    // default, a line still there 31 s after start finishes the look with that line.
    if (!outcome.lines.isEmpty() && clock() - startedAt < bound)
        return;
    timer.stop();
    notice.hideNotice();
    report(players, outcome);
    Q_EMIT finished(outcome);
}

void StoredRingCheck::report(const QList<VYXData> &players, const Outcome &outcome)
{
    // Without lines only the completion is logged; otherwise every player's announced state and
    // ids are logged before the warning lines.
    if (outcome.lines.isEmpty()) {
        qInfo("Every VYX acknowledged the end of the run and announces its display ids and its configuration: "
              "configuration is complete");
        return;
    }
    for (const VYXData &player : players) {
        QStringList ids;
        for (const QByteArray &id : player.getEdidList())
            ids << QString::fromUtf8(idText(id));
        const Progress shown = progress.value(player.getIp());
        qInfo("VYX [%s] announces state [%d] and display ids [%s]; acknowledged the end of the run [%d], "
              "announced since [%d], holds the tables of [%s]",
              qUtf8Printable(nameOf(player)), player.configState, qUtf8Printable(ids.join(QStringLiteral(", "))),
              shown.acknowledged, shown.announcedSince && shown.recordSince,
              qUtf8Printable(shown.recordSince ? dotted(shown.tablesTool) : QStringLiteral("none heard")));
    }
    for (const QString &line : outcome.lines)
        qWarning("%s", qUtf8Printable(line));
}
