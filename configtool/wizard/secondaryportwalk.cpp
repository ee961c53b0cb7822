/*
 * Runs the second-port ring walk on the wizard timer, with all shared state (index, current
 * player, entries, timer) held in WizardWalk. edid2Entry points the walk at the first player and
 * instructs it. Each tick then pairs the current player with its ring backup from
 * ringpairing::getRedandantVyx and, depending on the backup's ports and state, re-instructs,
 * reports, pairs or advances. Ticks that are not cut short end in completeWhenAllCabled, which
 * hands over to PersistentEnable.
 */
#include "secondaryportwalk.h"

#include "ringpairing.h"
#include "wizardtimerplan.h"
#include "wizardwalk.h"

#include "configuration/vyxconfigurationhandler.h"

#include <QHostAddress>

#include <algorithm>

namespace {

// Compared by equality with getPorts: only this exact value counts as both ports announced, here
// and in completeWhenAllCabled.
constexpr int bothPorts = 3;

QString dotted(const VYXData &player)
{
    return QHostAddress(player.getIp()).toString();
}

VyxConfigurationHandler &commands()
{
    return *VyxConfigurationHandler::getInst();
}

void sendState(const VYXData &player, MAVO_STATE state)
{
    commands().updateVYXState(int(player.getIp()), state);
}

// The display on the player's first port, as announced: its first EDID text up to the
// first zero byte; empty when the player announced none.
QString ownDisplay(const VYXData &player)
{
    const QList<QByteArray> edids = player.getEdidList();
    if (edids.isEmpty())
        return {};
    const QByteArray &first = edids.first();
    const qsizetype end = first.indexOf('\0');
    return QString::fromUtf8(end < 0 ? first : first.left(end));
}

} // namespace

SecondaryPortWalk::SecondaryPortWalk(WizardWalk &walk, QObject *parent) : QObject(parent), walk(walk) {}

void SecondaryPortWalk::edid1Entry()
{
    walk.setCurrentState(WizardState::Edid1);
    Q_EMIT signalEDID1Configured();
}

void SecondaryPortWalk::edid2Entry()
{
    walk.setCurrentState(WizardState::Edid2);
    // When moveTo(0) fails the state is already Edid2, but no timer starts and no player is told
    // anything.
    if (!walk.moveTo(0)) {
        qWarning("No VYX left to connect secondary ports");
        return;
    }
    WizardTimerPlan::startIfStopped(walk.timer());
    // The instruction goes through the list entry, which keeps its mark.
    walk.updateEntries([this](int i, VYXData &entry) {
        if (i == walk.currentIndex()) {
            commands().ConnectSecondaryPort(entry);
            sendState(entry, PORT_CHECK);
            walk.setCurrentPlayer(entry);
        }
        // This runs for every entry, the current one included, so each entry starts the walk with
        // its ports-configured flag cleared.
        entry.setPortsconfigured(false);
    });
}

void SecondaryPortWalk::tick()
{
    const int count = walk.configurationCount();
    // A negative backup index, or a current index that moveTo no longer accepts, ends the tick
    // before the completion check.
    const int backupIndex = ringpairing::getRedandantVyx(count, walk.currentIndex());
    if (backupIndex < 0 || !walk.moveTo(walk.currentIndex())) {
        qWarning("No redundant VYX for VYX [%d] of [%d]", walk.currentIndex(), count);
        return;
    }
    const VYXData current = walk.currentPlayer();
    const VYXData backup = walk.entryAt(backupIndex).value_or(VYXData());
    // What a silent player last announced may be all that is left of it: the walk waits.
    for (const VYXData &player : {current, backup}) {
        if (walk.isSilent(player)) {
            qInfo("VYX [%s] is silent: the ring walk waits for it", qUtf8Printable(dotted(player)));
            return;
        }
    }

    // For a backup without both ports, the current player is sent the instruction again only while
    // it is at PORT_CHECK and lacks both ports itself.
    if (backup.getPorts() != bothPorts) {
        qInfo("Redundant port not configured %d", int(current.configState));
        if (current.configState == PORT_CHECK && current.getPorts() != bothPorts) {
            qInfo("To show connect secondary Message on IP :: %s", qUtf8Printable(dotted(current)));
            walk.updateEntry(walk.currentIndex(), [](VYXData &entry) { commands().ConnectSecondaryPort(entry); });
        }
        completeWhenAllCabled();
        return;
    }

    qInfo("Current VYX [%s] :: Redundant Vyx [%s]", qUtf8Printable(dotted(current)), qUtf8Printable(dotted(backup)));
    switch (backup.configState) {
    case PORT_CHECK:
        // The backup's second port is on its own display.
        qWarning("Secondary port connected to same VYX ip[%s]", qUtf8Printable(dotted(backup)));
        commands().DisplayErrorMessage(backup);
        break;
    case PRIMARY_EDID_STAGE:
        // A false return (the backup is the current player, or the walk wrapped) ends the tick
        // without the completion check.
        if (!pairWithBackup(backup))
            return;
        break;
    default:
        // The walk moves on only once the current player is fully configured; wrapping past the
        // last player ends the tick.
        if (current.configState == FULLY_CONFIGURED && !advance())
            return;
        break;
    }
    completeWhenAllCabled();
}

bool SecondaryPortWalk::pairWithBackup(VYXData backup)
{
    const VYXData current = walk.currentPlayer();
    // A backup with the current player's key is that player itself: nothing is sent and the tick
    // ends.
    if (backup.getKey() == current.getKey())
        return false;
    qInfo("Redundant Secondary Port connected to VYX ip[%s]", qUtf8Printable(dotted(backup)));
    const QString display = ownDisplay(current);
    qInfo("Secondary EDID [%s] is updated to VYX [%s]", qUtf8Printable(display), qUtf8Printable(dotted(backup)));
    commands().UpdateEdid(backup, SECONDARY, display);
    // A backup that was itself asked to connect has both its displays now.
    if (backup.getConnectSecondaryPortMessageSent())
        sendState(backup, FULLY_CONFIGURED);
    sendState(current, current.getPorts() == bothPorts ? FULLY_CONFIGURED : PRIMARY_EDID_STAGE);

    if (!advance())
        return false;
    walk.updateEntry(walk.currentIndex(), [this](VYXData &entry) {
        commands().ConnectSecondaryPort(entry);
        walk.setCurrentPlayer(entry);
    });
    const VYXData &next = walk.currentPlayer();
    sendState(next, next.getPorts() == bothPorts ? PARTIAL_CONFIG : PORT_CHECK);
    return true;
}

bool SecondaryPortWalk::advance()
{
    // With 4 players at index 3, moveTo(4) fails, the walk returns to index 0 and the caller's
    // tick ends.
    if (walk.moveTo(walk.currentIndex() + 1))
        return true;
    walk.moveTo(0);
    return false;
}

void SecondaryPortWalk::completeWhenAllCabled()
{
    const QList<VYXData> players = walk.configurationList();
    // An empty list never completes the walk, and a silent player holds it back even when it
    // announces both ports.
    const bool allCabled = !players.isEmpty()
                           && std::all_of(players.cbegin(), players.cend(), [this](const VYXData &p) {
                                  return p.getPorts() == bothPorts && !walk.isSilent(p);
                              });
    if (!allCabled)
        return;
    // Only the current player gets SECOND_PORTS_DONE, and it gets it before the walk moves back to
    // index 0 and restarts the timer for the next step.
    sendState(walk.currentPlayer(), SECOND_PORTS_DONE);
    walk.setCurrentState(WizardState::PersistentEnable);
    walk.moveTo(0);
    WizardTimerPlan::startIfStopped(walk.timer());
    Q_EMIT signalEDID2Configured();
}
