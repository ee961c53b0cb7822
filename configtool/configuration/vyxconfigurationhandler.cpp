/*
 * Sends a player's wizard commands over the wizard controller's current channel, which is fetched
 * again on each call. Each guarded step first checks the player's display mode or port mask and a
 * one-shot flag in the caller's record. sendGuarded sets that flag, queues the port action and
 * then queues the state update. ConnectSecondaryPort, the EDID and pair-table messages and the
 * error prompt have no such guard.
 */
#include "vyxconfigurationhandler.h"

#include "wizardcontroller.h"

#include "ipc/ipchandler.h"

#include <QDebug>
#include <QHostAddress>

namespace {

IPCHandler *channel()
{
    return WizardController::getInst()->getHandler();
}

// Bit 0 of the port mask is the first port, and 3 is bits 0 and 1 together.
constexpr int FIRST_PORT_CONNECTED_BIT = 1;
constexpr int BOTH_PORTS_CONNECTED = 3;

} // namespace

VyxConfigurationHandler *VyxConfigurationHandler::getInst()
{
    static VyxConfigurationHandler instance;
    return &instance;
}

void VyxConfigurationHandler::sendGuarded(VYXData &vyx, bool &sent, const char *logText, PortType port,
                                          MAVO_STATE state)
{
    // The flag is set before anything is sent, so the next timer check returns early even before
    // the player reports the change.
    sent = true;
    qInfo() << logText << QHostAddress(vyx.getIp()).toString();
    channel()->sendMessageToManageVYXHDMIPort(int(vyx.getIp()), port);
    updateVYXState(int(vyx.getIp()), state);
}

void VyxConfigurationHandler::SendPersistentEnableMessage(VYXData &vyx)
{
    if (vyx.getDisplayMode() == DISPLAY_MODE_PERSISTENT || vyx.persistentEnableMessageSent)
        return;
    sendGuarded(vyx, vyx.persistentEnableMessageSent, "PersistentEnableMode  Called for IP - ",
                ENABLE_PERSISTENT_EMULATION, PERSISTENT_MODE_ENABLE);
}

void VyxConfigurationHandler::SendPersistentDisableMessage(VYXData &vyx)
{
    if (vyx.getDisplayMode() != DISPLAY_MODE_PERSISTENT || vyx.persistentDisableMessageSent)
        return;
    sendGuarded(vyx, vyx.persistentDisableMessageSent, "Persistent Disable Mode  Called for IP - ",
                DISABLE_PERSISTENT_EMULATION, PERSISTENT_MODE_DISABLE);
}

void VyxConfigurationHandler::ConnectPrimaryPort(VYXData &vyx)
{
    // A mask of 1 or 3 has bit 0 set, so the first port already counts as connected and nothing is
    // sent.
    if ((vyx.getPorts() & FIRST_PORT_CONNECTED_BIT) || vyx.connectPrimaryPortMessageSent)
        return;
    sendGuarded(vyx, vyx.connectPrimaryPortMessageSent, "ConnectPrimary Port  Called for IP - ",
                WAIT_FIRST_PORT_CONNECTED, PORT_CHECK);
}

void VyxConfigurationHandler::DisconnectSecondaryPort(VYXData &vyx)
{
    // Only an exact mask of 3 qualifies; a mask of 1 or 2 leaves no second port to disconnect.
    if (vyx.getPorts() != BOTH_PORTS_CONNECTED || vyx.disconnectSecondaryPortMessageSent)
        return;
    sendGuarded(vyx, vyx.disconnectSecondaryPortMessageSent, "DisconnectSecondaryPort Port  Called for IP - ",
                WAIT_SECOND_PORT_DISCONNECTED, PORT_CHECK);
}

void VyxConfigurationHandler::ConnectSecondaryPort(VYXData &vyx)
{
    // Unlike the guarded steps, this sends on every call, whatever the mark already says, and
    // queues no state update.
    vyx.setConnectSecondaryPortMessageSent(true);
    qInfo("Connect Seconday Message Sent To VYX ip[%s]", qUtf8Printable(QHostAddress(vyx.getIp()).toString()));
    channel()->sendMessageToManageVYXHDMIPort(int(vyx.getIp()), WAIT_SECOND_PORT_CONNECTED);
}

void VyxConfigurationHandler::UpdateEdid(VYXData &vyx, EdidType type, QString edid)
{
    qInfo("EDID Updating ip[%s] EDID[%d][%s]", qUtf8Printable(QHostAddress(vyx.getIp()).toString()), int(type),
          qUtf8Printable(edid));
    // An empty EDID is still logged, but nothing is sent.
    if (!edid.isEmpty())
        channel()->sendMessageToManageEdid(int(vyx.getIp()), edid, type);
}

quint32 VyxConfigurationHandler::updateVYXState(int vyxip, MAVO_STATE state)
{
    qInfo("Setting MAVO ip[%s] State[%d]", qUtf8Printable(QHostAddress(quint32(vyxip)).toString()), int(state));
    return channel()->sendMessageToUpdateState(vyxip, state);
}

void VyxConfigurationHandler::UpdateVyxPairTableMessage(int vyxip, QList<PairedInfoStruct> vyxpairedInfo)
{
    qInfo("Setting MAVO IvyxpairedInfo for IP [%s] , paired info size [%d]",
          qUtf8Printable(QHostAddress(quint32(vyxip)).toString()), int(vyxpairedInfo.size()));
    channel()->SendVyxPairTableMessageToService(vyxip, vyxpairedInfo);
}

// Takes the record by value and sends only the port action, with no state update.
void VyxConfigurationHandler::DisplayErrorMessage(VYXData vyx)
{
    qInfo("Display SameVYXSecondartPortConnect Message MAVO ip[%s]",
          qUtf8Printable(QHostAddress(vyx.getIp()).toString()));
    channel()->sendMessageToManageVYXHDMIPort(int(vyx.getIp()), SECOND_PORT_SAME_PLAYER);
}
