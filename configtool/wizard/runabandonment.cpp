/*
 * Turns a hot plug, a give-up of the command channel, or a long silence into the end of the run.
 * checkForPortStatus maps the walk's state to a hot-plug phase and lets hotplugrule decide. A hit
 * reaches ShowHotPlugPopup only while watchHotPlugs(true) holds that connection. Every abandoning
 * path logs the message, emits startOver and then blocks in a modal warning box.
 */
#include "runabandonment.h"

#include "hotplugrule.h"
#include "walknotice.h"
#include "wizardwalk.h"

#include "configuration/wizardcontroller.h"

#include <QHostAddress>
#include <QMessageBox>

namespace {

hotplugrule::Phase phaseOf(WizardState state)
{
    // The first EDID step is one phase, while the ring walk and persistent enable share another;
    // every other state maps to Unwatched for hotplugrule to judge.
    switch (state) {
    case WizardState::Edid1: return hotplugrule::Phase::PrimaryEdid;
    case WizardState::Edid2:
    case WizardState::PersistentEnable: return hotplugrule::Phase::RingWalk;
    default: return hotplugrule::Phase::Unwatched;
    }
}

} // namespace

RunAbandonment::RunAbandonment(WizardWalk &walk, WalkNotice &notice, QObject *parent)
    : QObject(parent), walk(walk), notice(notice)
{
}

void RunAbandonment::watchHotPlugs(bool watch)
{
    // UniqueConnection lets this be called on every Next without connecting the popup twice; after
    // false, emitted hot plugs reach no popup.
    if (watch)
        connect(this, &RunAbandonment::notifyPortHotPlugged, this, &RunAbandonment::ShowHotPlugPopup,
                Qt::UniqueConnection);
    else
        disconnect(this, &RunAbandonment::notifyPortHotPlugged, this, &RunAbandonment::ShowHotPlugPopup);
}

void RunAbandonment::watchSilentPlayers()
{
    // The direct connection runs the slot in the emitting thread, and UniqueConnection keeps
    // repeated calls to a single connection.
    connect(WizardController::getInst(), &WizardController::notifyVYXNotResponding, this,
            &RunAbandonment::VYXNotResponding, Qt::ConnectionType(Qt::DirectConnection | Qt::UniqueConnection));
}

void RunAbandonment::checkForPortStatus(VYXData &player)
{
    if (hotplugrule::abandonsRun(phaseOf(walk.currentState()), player))
        Q_EMIT notifyPortHotPlugged(player);
}

void RunAbandonment::ShowHotPlugPopup(VYXData vyxInfo)
{
    notice.hideNotice();
    // In the idle state there is no run to abandon, so the hot plug is only logged.
    if (walk.currentState() == WizardState::Ideal) {
        qInfo("Hotplugged received in ideal state");
        return;
    }
    abandon(QStringLiteral("VYX HDMI Port HOT Plugged"),
            QStringLiteral("VYX %1 Port Hot plugged.\nPlease restart the configuration. ")
                .arg(QHostAddress(vyxInfo.getIp()).toString()));
}

void RunAbandonment::VYXNotResponding(int ip)
{
    if (walk.currentState() == WizardState::Final) {
        qWarning("VYX [%s] did not acknowledge the end of the run; the summary names what it did not store",
                 qUtf8Printable(QHostAddress(quint32(ip)).toString()));
        return;
    }
    notice.hideNotice();
    // Idle: the wizard starts over silently, with no box.
    if (walk.currentState() == WizardState::Ideal) {
        Q_EMIT startOver();
        return;
    }
    abandon(QStringLiteral("VYX Not Responding"),
            QStringLiteral("VYX %1 Not Responding for P2P Message.\nPlease restart the configuration. ")
                .arg(QHostAddress(quint32(ip)).toString()));
}

void RunAbandonment::playerNotHeard(quint32 ip, int seconds, bool rebooting)
{
    notice.hideNotice();
    const QString address = QHostAddress(ip).toString();
    // The text says whether the player never came back from a reboot the run asked for, or was
    // simply not heard, with the seconds waited.
    abandon(QStringLiteral("VYX Not Responding"),
            rebooting ? QStringLiteral("VYX %1 Not Responding: not back from its reboot after %2 s.\nPlease restart "
                                       "the configuration. ")
                            .arg(address)
                            .arg(seconds)
                      : QStringLiteral("VYX %1 Not Responding: not heard for %2 s.\nPlease restart the "
                                       "configuration. ")
                            .arg(address)
                            .arg(seconds));
}

void RunAbandonment::abandon(const QString &title, const QString &text)
{
    qWarning("%s: %s", qUtf8Printable(title),
             qUtf8Printable(QString(text).replace(QLatin1Char('\n'), QLatin1Char(' '))));
    // exec() runs a modal event loop until the box is dismissed, so signals and timer ticks go on
    // being handled while it is open.
    QMessageBox box(QMessageBox::Warning, title, text);
    Q_EMIT startOver();
    box.exec();
}
