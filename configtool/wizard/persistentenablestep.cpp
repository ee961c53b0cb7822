/*
 * Drives the last phase of a run from the window's entry and timer calls. step() asks the current
 * player to switch persistent display emulation on, then waits until it announces that mode and is
 * heard again. It then marks the player FULLY_CONFIGURED and moves on. When the list runs out,
 * finish() computes the ring's pair table and summary rows, sends them with the final states to
 * every player, and ends the run.
 */
#include "persistentenablestep.h"

#include "ringpairing.h"
#include "walknotice.h"
#include "wizardtimerplan.h"
#include "wizardwalk.h"

#include "configuration/vyxconfigurationhandler.h"

#include <QHostAddress>

namespace {

QString dotted(const VYXData &player)
{
    return QHostAddress(player.getIp()).toString();
}

VyxConfigurationHandler &commands()
{
    return *VyxConfigurationHandler::getInst();
}

} // namespace

PersistentEnableStep::PersistentEnableStep(WizardWalk &walk, WalkNotice &notice, QObject *parent)
    : QObject(parent), walk(walk), notice(notice)
{
}

// Drops what the last finish() kept, so the accessors return empty lists until another run ends.
void PersistentEnableStep::clear()
{
    pairs.clear();
    rows.clear();
    lastCommands.clear();
}

void PersistentEnableStep::step()
{
    // A start-over empties the list under a running step.
    if (!walk.moveTo(walk.currentIndex())) {
        qWarning("No VYX at index [%d] to enable persistent display emulation", walk.currentIndex());
        return;
    }
    walk.setCurrentState(WizardState::PersistentEnable);
    WizardTimerPlan::startIfStopped(walk.timer());
    const VYXData current = walk.currentPlayer();

    // Until the player announces the persistent mode, each step applies the enable command to its
    // entry and the walk stays on this player.
    if (current.getDisplayMode() != DISPLAY_MODE_PERSISTENT) {
        walk.updateEntry(walk.currentIndex(), [](VYXData &entry) { commands().SendPersistentEnableMessage(entry); });
        // The text follows the current player, whatever mode the last one announced;
        // shown on every step, so a notice the user closed comes back.
        notice.showNotice(
            QStringLiteral("VYX(%1) will reboot \n to Enable Persistent Display Emulation").arg(dotted(current)));
        return;
    }

    // Back from its reboot only once it is heard again.
    if (walk.isSilent(current)) {
        qInfo("VYX [%s] is silent: waiting for it", qUtf8Printable(dotted(current)));
        return;
    }
    notice.hideNotice();
    qInfo("Persistent Mode Enabled on [%s]", qUtf8Printable(dotted(current)));
    commands().updateVYXState(int(current.getIp()), FULLY_CONFIGURED);
    // With 3 players, index 3 has no entry, so moveTo fails and the run ends here.
    walk.setCurrentIndex(walk.currentIndex() + 1);
    if (!walk.moveTo(walk.currentIndex()))
        finish();
}

void PersistentEnableStep::finish()
{
    const QList<VYXData> players = walk.configurationList();
    pairs = ringpairing::pairTable(players);
    rows = ringpairing::summaryRows(players);
    lastCommands.clear();
    for (const VYXData &player : players) {
        // Every player gets the same table, then TOOL_STOPPED, then FULLY_CONFIGURED. Only the
        // sequence number of that last command is kept, keyed by address, which replaces any
        // earlier value.
        commands().UpdateVyxPairTableMessage(int(player.getIp()), pairs);
        commands().updateVYXState(int(player.getIp()), TOOL_STOPPED);
        lastCommands.insert(player.getIp(), commands().updateVYXState(int(player.getIp()), FULLY_CONFIGURED));
    }
    // The summary is announced while the timer still runs. State Final is set only after the other
    // signals, so a non-responding player is judged against Final from then on.
    Q_EMIT summaryReady();
    walk.timer().stop();
    qInfo("Configuration END moving to ideal state");
    Q_EMIT configurationCompleted();
    Q_EMIT signalSetVYXListUnderConfig({});
    walk.setCurrentState(WizardState::Final);
}
