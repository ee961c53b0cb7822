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
    if (watch)
        connect(this, &RunAbandonment::notifyPortHotPlugged, this, &RunAbandonment::ShowHotPlugPopup,
                Qt::UniqueConnection);
    else
        disconnect(this, &RunAbandonment::notifyPortHotPlugged, this, &RunAbandonment::ShowHotPlugPopup);
}

void RunAbandonment::watchSilentPlayers()
{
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
    notice.hideNotice();
    if (walk.currentState() == WizardState::Ideal) {
        Q_EMIT startOver();
        return;
    }
    abandon(QStringLiteral("VYX Not Responding"),
            QStringLiteral("VYX %1 Not Responding for P2P Message.\nPlease restart the configuration. ")
                .arg(QHostAddress(quint32(ip)).toString()));
}

void RunAbandonment::abandon(const QString &title, const QString &text)
{
    QMessageBox box(QMessageBox::Warning, title, text);
    Q_EMIT startOver();
    box.exec();
}
