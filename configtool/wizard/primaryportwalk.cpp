/*
 * Checks each player of the run in turn: persistent emulation off, first HDMI port cabled, second
 * port free. Each check sets the walk's state and skips a silent player. It then either emits the
 * trigger that moves the window's machine to the next check, or applies a corrective command to
 * the player's entry. timeout() re-runs the check of the current state from the freshest list
 * entry. hdmi2Check() moves on to the next player or, at the end of the list, restarts from the
 * first player or shows the confirm box.
 */
#include "primaryportwalk.h"

#include "walknotice.h"
#include "wizardtimerplan.h"
#include "wizardwalk.h"

#include "configuration/vyxconfigurationhandler.h"

#include <QHostAddress>

namespace {

constexpr int persistentEmulation = DISPLAY_MODE_PERSISTENT;
// The ports value is read as bits: 1 is the first HDMI port, 2 the second, 3 both and 0 none.
constexpr int firstPortOnly = 1;
constexpr int bothPorts = 3;
constexpr int secondPortBit = 2;

QString dotted(const VYXData &player)
{
    return QHostAddress(player.getIp()).toString();
}

VyxConfigurationHandler &commands()
{
    return *VyxConfigurationHandler::getInst();
}

} // namespace

bool PrimaryPortWalk::firsttimeconfigcheck = true;

PrimaryPortWalk::PrimaryPortWalk(WizardWalk &walk, WalkNotice &notice, QObject *parent)
    : QObject(parent), walk(walk), notice(notice)
{
}

void PrimaryPortWalk::begin(const QList<VYXData> &players)
{
    walk.setCurrentIndex(0);
    walk.setConfigurationList(players);
    // Every player is told the tool started, in list order, before the first becomes current; an
    // empty list sends nothing and leaves no current player.
    for (const VYXData &player : players)
        commands().updateVYXState(int(player.getIp()), TOOL_STARTED);
    walk.moveTo(0);
}

void PrimaryPortWalk::correct(void (*command)(VYXData &))
{
    // Any fault re-arms a further walk, so the next time the end of the list is reached the walk
    // restarts from player 0 instead of showing the confirm box.
    firsttimeconfigcheck = true;
    Q_EMIT confirmBoxVisible(false);
    walk.correct(command);
}

bool PrimaryPortWalk::currentIsSilent() const
{
    if (!walk.isSilent(walk.currentPlayer()))
        return false;
    qInfo("VYX [%s] is silent: not checked", qUtf8Printable(dotted(walk.currentPlayer())));
    return true;
}

void PrimaryPortWalk::persistentCheck()
{
    walk.setCurrentState(WizardState::PersistentCheck);
    WizardTimerPlan::startIfStopped(walk.timer());
    if (currentIsSilent())
        return;
    // A persistent player gets the disable command and stays current; any other mode passes on to
    // the first-port check.
    if (walk.currentPlayer().getDisplayMode() == persistentEmulation) {
        correct([](VYXData &entry) { commands().SendPersistentDisableMessage(entry); });
    } else {
        qInfo("Persistent mode disabled on [%s]", qUtf8Printable(dotted(walk.currentPlayer())));
        Q_EMIT checkforHDMI1Connected();
    }
    // Read again: a trigger from outside the machine has already moved the walk on.
    const int mode = walk.currentPlayer().getDisplayMode();
    // The notice changes only when the mode differs from the one last handled. A player still
    // persistent on the next tick keeps its notice untouched, and one that now reports another
    // mode has it hidden.
    if (mode != walk.disableNoticeMode) {
        notice.hideNotice();
        if (mode == persistentEmulation)
            notice.showNotice(QStringLiteral("VYX(%1) will reboot \n to Disable Persistent Display Emulation")
                                  .arg(dotted(walk.currentPlayer())));
    }
    walk.disableNoticeMode = mode;
}

void PrimaryPortWalk::hdmi1Check()
{
    walk.setCurrentState(WizardState::Hdmi1);
    Q_EMIT notifyUpdateUI(walk.configurationList(), walk.currentIndex());
    if (currentIsSilent())
        return;
    // Masking off the second-port bit judges the first port alone: ports 1 and 3 pass, while 0 and
    // 2 get the connect command.
    if ((walk.currentPlayer().getPorts() & ~secondPortBit) == firstPortOnly) {
        Q_EMIT checkforHDMI2Disconnected();
        qInfo("Primary Port connected on [%s]", qUtf8Printable(dotted(walk.currentPlayer())));
    } else {
        correct([](VYXData &entry) { commands().ConnectPrimaryPort(entry); });
    }
}

void PrimaryPortWalk::hdmi2Check()
{
    walk.setCurrentState(WizardState::Hdmi2);
    if (currentIsSilent())
        return;
    const int ports = walk.currentPlayer().getPorts();
    // Only the first port cabled passes: the entry is marked as having its ports configured, and
    // the player is set to NOT_CONFIGURED.
    if (ports == firstPortOnly) {
        qInfo("Secondary Port disconnected on [%s]", qUtf8Printable(dotted(walk.currentPlayer())));
        notice.hideNotice();
        walk.updateEntry(walk.currentIndex(), [](VYXData &entry) { entry.setPortsconfigured(true); });
        commands().updateVYXState(int(walk.currentPlayer().getIp()), NOT_CONFIGURED);
        // More players remain, so the walk goes to the next one and starts again at its persistent
        // check.
        if (walk.currentIndex() + 1 < walk.configurationCount()) {
            if (walk.moveTo(walk.currentIndex() + 1))
                Q_EMIT checkPersistentDisplay();
            return;
        }
        // End of the list with the one-shot marks cleared. A flag that is set (at start or after a
        // fault) sends the walk back to player 0 and clears the flag. A clear flag means a walk
        // finished without a fault: the flag is set again and the confirm box shows.
        checkConfiguration();
        if (firsttimeconfigcheck) {
            if (walk.moveTo(0))
                Q_EMIT checkPersistentDisplay();
            firsttimeconfigcheck = false;
        } else {
            firsttimeconfigcheck = true;
            Q_EMIT confirmBoxVisible(true);
        }
    } else if (ports == bothPorts) {
        qInfo("Disconnect secondary port error !!!");
        correct([](VYXData &entry) { commands().DisconnectSecondaryPort(entry); });
        // The current player is read again after the command; ports 0 hides the notice, anything
        // else asks for HDMI2 to be pulled.
        if (walk.currentPlayer().getPorts() == 0)
            notice.hideNotice();
        else
            notice.showNotice(QStringLiteral("Disconnect HDMI2 from VYX (%1)").arg(dotted(walk.currentPlayer())));
    } else {
        // Ports 0 or 2 means the first port is not cabled, so the marks are cleared and the
        // machine is sent back with changeToPrimaryPortState.
        notice.hideNotice();
        checkConfiguration();
        Q_EMIT changeToPrimaryPortState();
    }
}

void PrimaryPortWalk::timeout()
{
    // There is no bound: entryAt returns nothing past the end, which ends the tick. Each pass
    // compares with the current player as the last check left it.
    for (int i = 0;; ++i) {
        const std::optional<VYXData> entry = walk.entryAt(i);
        if (!entry)
            return;
        if (entry->getKey().trimmed() != walk.currentPlayer().getKey().trimmed())
            continue;
        // The current player is refreshed from the list, so the check reads its latest
        // announcement.
        walk.setCurrentPlayer(*entry);
        switch (walk.currentState()) {
        case WizardState::PersistentCheck: persistentCheck(); break;
        case WizardState::Hdmi1: hdmi1Check(); break;
        case WizardState::Hdmi2:
            qInfo("timeout called for initConfigureHDMI2CheckState");
            hdmi2Check();
            break;
        // In the other states a tick does nothing here.
        default: break;
        }
    }
}

void PrimaryPortWalk::checkConfiguration()
{
    walk.updateEntries([](int, VYXData &entry) {
        // These one-shot marks are reset so the next walk can send each corrective command again.
        entry.persistentDisableMessageSent = false;
        entry.disconnectSecondaryPortMessageSent = false;
        entry.connectPrimaryPortMessageSent = false;
    });
}

void PrimaryPortWalk::confirmChanged(bool ticked)
{
    // Ticked: the walk pauses and Next is enabled.
    if (ticked) {
        walk.timer().stop();
        Q_EMIT primaryNextEnabled(true);
        return;
    }
    // Unticked with the timer stopped restarts the walk from player 0; if the timer already runs,
    // only Next is disabled.
    if (!walk.timer().isActive()) {
        walk.timer().start();
        if (walk.moveTo(0))
            Q_EMIT checkPersistentDisplay();
    }
    Q_EMIT primaryNextEnabled(false);
}

void PrimaryPortWalk::primaryNext()
{
    // Every entry, in list order, is set to PRIMARY_EDID_STAGE and sent its first display id as
    // the PRIMARY EDID.
    walk.updateEntries([](int, VYXData &entry) {
        commands().updateVYXState(int(entry.getIp()), PRIMARY_EDID_STAGE);
        commands().UpdateEdid(entry, PRIMARY, entry.getDisplayId1());
    });
}
