/*
 * Drives the configuration tool's port steps and configuration states on this player.
 * StartPortStatus records a display state, then either starts one of three polling timers or asks
 * WMI to switch persistent emulation. Each timer rechecks WMI's connected ports until the awaited
 * port change appears; its slot then tells the application the step is done and stores the display
 * state. setVyxConfigurationState handles tool start, tool stop, reset and each state reached,
 * keeping the stored state, the WMI state and the pairing in step through the peers. stateMutex
 * serialises state changes, and portMutex serialises the port reads.
 */
#include "hdmiportmanager.h"

#include "protocol/configurationstates.h"
#include "settings/xmlreadwritecontrollerbase.h"
#include "wmi/wmicontroller.h"

#include <QDebug>

#include <utility>

namespace {

dataB::XMLReadWriteControllerbase *store()
{
    return dataB::XMLReadWriteControllerbase::Inst();
}

// Instructions the local application shows on the player's display.
constexpr int connectSecondPortInstruction = WAIT_SECOND_PORT_CONNECTED;
constexpr int samePlayerInstruction = SECOND_PORT_SAME_PLAYER;
constexpr int stepDoneInstruction = TOOL_STOPPING;

// ports is a bitmask, 1 for the first port and 2 for the second; only 1 and 3 count, so 2 or 0
// does not.
bool firstPortConnected(int ports)
{
    return ports == 1 || ports == 3;
}

// Only 2 and 3 count, so 1 or 0 does not.
bool secondPortConnected(int ports)
{
    return ports == 2 || ports == 3;
}

} // namespace

HDMIPortManager::HDMIPortManager(Peers peers, std::shared_ptr<WmiC::WmiController> wmi, QObject *parent)
    : QObject(parent), peers(std::move(peers)), wmiController(std::move(wmi))
{
    // Each check timer calls its own slot; the slot stops the timer on entry and restarts it with
    // checkIntervalMs while the port has not changed.
    connect(&primaryCheckTimer, &QTimer::timeout, this, &HDMIPortManager::CheckPrimaryPortConnectStatus);
    connect(&connectSecondaryCheckTimer, &QTimer::timeout, this, &HDMIPortManager::CheckSecondaryPortConnectStatus);
    connect(&disconnectSecondaryCheckTimer, &QTimer::timeout, this,
            &HDMIPortManager::CheckSecondaryPortDisconnectStatus);

    // The pair table stored in the pairing file is handed to the peers at construction.
    store()->readXML(XMLFileType::PAIRING);
    this->peers.setConfiguredVYXPairingist(store()->getConfiguredPairedInfoSaved());
}

// Maps a waiting display state to its timer and log name; any other type yields a null timer,
// which StopPortStatus checks for.
HDMIPortManager::PortCheck HDMIPortManager::portCheck(int type)
{
    switch (type) {
    case WAIT_FIRST_PORT_CONNECTED: return {&primaryCheckTimer, "Primary Port"};
    case WAIT_SECOND_PORT_CONNECTED: return {&connectSecondaryCheckTimer, "Connect Secondary Port"};
    case WAIT_SECOND_PORT_DISCONNECTED: return {&disconnectSecondaryCheckTimer, "DISConnect Secondary Port"};
    default: return {nullptr, ""};
    }
}

void HDMIPortManager::setManagePort(int instruction)
{
    // The instruction is only emitted; showing it is left to the application.
    Q_EMIT notifyPortOpertionOnUi(instruction);
}

void HDMIPortManager::storeDisplayState(int state)
{
    // The display state is written to the device-state file at once, so each port step survives a
    // restart.
    store()->setVyxDisplayState(state);
    store()->writeXML(XMLFileType::DEVICE_STATE);
}

int HDMIPortManager::currentPortsConnected()
{
    QMutexLocker lock(&portMutex);
    // Read under portMutex, which also guards the read in CheckSecondaryPortConnectStatus.
    return wmiController->getCurrentVyx().portsConnected;
}

// ---- port actions ---------------------------------------------------------------

void HDMIPortManager::StartPortStatus(int type)
{
    qInfo("Setting VYX to Display state to [%d]", type);
    // The requested type is stored as the display state first, even for the persistent-emulation
    // requests, whose handling may overwrite it with TOOL_STOPPING.
    storeDisplayState(type);

    // Every running check is stopped first, so afterwards only the check started below runs.
    for (const int check : {WAIT_FIRST_PORT_CONNECTED, WAIT_SECOND_PORT_CONNECTED, WAIT_SECOND_PORT_DISCONNECTED}) {
        const PortCheck running = portCheck(check);
        if (!running.timer->isActive())
            continue;
        qInfo("%s check timer already active. Trying to Stop", running.name);
        running.timer->stop();
        qInfo("%s Check Timer Successfully Stopped", running.name);
    }
    // Flags from an earlier request are cleared; applyDisplayState reads them when a
    // persistent-mode state arrives.
    disableRequested = false;
    enableRequested = false;

    const int displayMode = wmiController->getCurrentVyx().displayMode;
    switch (type) {
    case WAIT_FIRST_PORT_CONNECTED:
        qInfo("Message to Check Primary Port connectivity is received. Starting timer to Check Primary Port Status");
        primaryCheckTimer.start(); // a fresh timer checks at once, a restarted one after its 2000 ms
        break;
    case WAIT_SECOND_PORT_CONNECTED:
        qInfo("Message to Check Secondary Port connectivity is received. Starting timer to Check Secondary Port "
              "Connect Status");
        connectSecondaryCheckTimer.start();
        break;
    case WAIT_SECOND_PORT_DISCONNECTED:
        qInfo("Message to Check Secondary Port DISconnectivity is received. Starting timer to Check Secondary Port "
              "DISConnect Status");
        disconnectSecondaryCheckTimer.start();
        break;
    case DISABLE_PERSISTENT_EMULATION:
        qInfo("Message to Disable Persistent Mode is received");
        disableRequested = true;
        // Persistent: a switch-off is queued urgently, but only with software-call support.
        // Already not persistent: the step is reported done at once and the display state is
        // stored as tool stopping.
        if (displayMode == DISPLAY_MODE_PERSISTENT) {
            if (wmiController->getSWCallSupport()) {
                qInfo("Message to Disable Persistent Mode is received get sw support");
                wmiController->AddWMICallToDisablePersistentMode(WmiC::PRIORITY_URGENT);
            }
        } else {
            qInfo("Message to Disable Persistent Mode is received ");
            storeDisplayState(TOOL_STOPPING);
            setManagePort(stepDoneInstruction);
        }
        break;
    case ENABLE_PERSISTENT_EMULATION:
        qInfo("Message to Enable Persistent Mode is received");
        enableRequested = true;
        // Already persistent: the step is done at once. Otherwise the switch-on is queued, but
        // only when WMI supports software calls.
        if (displayMode == DISPLAY_MODE_PERSISTENT) {
            storeDisplayState(TOOL_STOPPING);
            setManagePort(stepDoneInstruction);
        } else if (wmiController->getSWCallSupport()) {
            wmiController->AddWMICallToEnablePersistentMode(WmiC::PRIORITY_URGENT);
        }
        break;
    default: break;
    }
}

void HDMIPortManager::StopPortStatus(int type)
{
    const PortCheck check = portCheck(type);
    // Stopping a timer that is not running, or a type that has no timer, does nothing.
    if (!check.timer || !check.timer->isActive())
        return;
    qInfo("%s check timer is active. Stopping Port Status", check.name);
    check.timer->stop();
}

bool HDMIPortManager::CheckPrimaryPortConnectStatus()
{
    // Stopped on entry so that one pass runs per interval; with no change it is restarted, e.g.
    // ports 2 while awaiting the first port means a recheck after checkIntervalMs.
    primaryCheckTimer.stop();
    const int ports = currentPortsConnected();
    if (!firstPortConnected(ports)) {
        primaryCheckTimer.start(checkIntervalMs);
        return false;
    }
    qInfo("Primary Port  Connected [%d]. Setting Port Status in wmi and multicast message", ports);
    // The peers' record is updated first, then the application is told the step is done and the
    // display state is stored as tool stopping.
    peers.updateVyxInfo();
    setManagePort(stepDoneInstruction);
    storeDisplayState(TOOL_STOPPING);
    qInfo("Connect Primary Port Status Stopped. Message Sent to Application");
    StopPortStatus(WAIT_FIRST_PORT_CONNECTED);
    qInfo("Connect Primary Port Status Stopped.");
    return true;
}

bool HDMIPortManager::CheckSecondaryPortDisconnectStatus()
{
    disconnectSecondaryCheckTimer.stop();
    // Loops while the second port still shows connected (2 or 3); ports 0 or 1 end the loop.
    if (secondPortConnected(currentPortsConnected())) {
        disconnectSecondaryCheckTimer.start(checkIntervalMs);
        return false;
    }
    qInfo("Secondary Port Got Disconnected. Setting Port Status in wmi and multicast message");
    peers.updateVyxInfo();
    setManagePort(stepDoneInstruction);
    storeDisplayState(TOOL_STOPPING);
    qInfo("Secondary Port Disconnect Status message sent to Application");
    StopPortStatus(WAIT_SECOND_PORT_DISCONNECTED);
    qInfo("Secondary Port Disconnect Status Stopped.");
    return true;
}

bool HDMIPortManager::CheckSecondaryPortConnectStatus()
{
    connectSecondaryCheckTimer.stop();
    ConfigVYXDetail current;
    {
        QMutexLocker lock(&portMutex);
        // A single record supplies both the ports and the configuration state, read together under
        // portMutex.
        current = wmiController->getCurrentVyx();
    }
    if (!secondPortConnected(current.portsConnected)) {
        connectSecondaryCheckTimer.start(checkIntervalMs);
        return false;
    }
    // The configuration state decides what a connected second port means. In the port-check state
    // it leads back to this player, and the timer stays stopped while the application shows that.
    // Any other unlisted state also leaves the timer stopped and sends no message.
    switch (current.configState) {
    case PORT_CHECK:
        // The second port leads back to this same player.
        setManagePort(samePlayerInstruction);
        storeDisplayState(SECOND_PORT_SAME_PLAYER);
        qInfo("Same VYX Secondary Port Connect Message Sent to Application");
        break;
    // In the primary-EDID or fully configured state the step is finished: the check stops, the
    // peers' record is updated and the application is told.
    case PRIMARY_EDID_STAGE:
    case FULLY_CONFIGURED:
        qInfo("Secondary Port Got Connected. Setting Port Status in wmi and multicast message");
        StopPortStatus(WAIT_SECOND_PORT_CONNECTED);
        qInfo("Connect Secondary Port Status Stopped.");
        peers.updateVyxInfo();
        setManagePort(stepDoneInstruction);
        storeDisplayState(TOOL_STOPPING);
        qInfo("Connect Secondary Port Status Stopped. Message Sent to Application");
        break;
    default: break;
    }
    return true;
}

// ---- display identifiers and pair table -----------------------------------------

void HDMIPortManager::setPrimaryEdid(QString edid)
{
    qInfo("Primary EDID - [%s] recieved from Config Wizard. Setting Primary EDID in WMI Controller module",
          qUtf8Printable(edid));
    // The EDID goes to WMI first; then the peers' record is updated to carry it.
    wmiController->setEdid(PRIMARY, edid);
    qInfo("Updating Primary EDID in multicast message");
    peers.updateVyxInfo();
}

void HDMIPortManager::setSecondaryEdid(QString edid)
{
    qInfo("Secondary EDID - [%s] recieved from Config Wizard. Setting Secondary EDID in WMI Controller module",
          qUtf8Printable(edid));
    wmiController->setEdid(SECONDARY, edid);
    qInfo("Updating Secondary EDID in multicast message");
    peers.updateVyxInfo();
}

void HDMIPortManager::slotSetPairedInfoOnConfigurationEnd(QList<PairedInfoStruct> listObj)
{
    // Each player is stored with the address it announces itself from as the run ends, where
    // the tool has just configured it: that address speaks for its key from then on.
    for (PairedInfoStruct &pair : listObj)
        pair.ip = peers.listedAddressOf(pair.selfKey());
    // Written to the pairing file when the tool stops (state 9).
    handOverPairedList(listObj);
}

void HDMIPortManager::handOverPairedList(const QList<PairedInfoStruct> &list)
{
    // Kept here and set in the store's memory; the pairing file is written only when the tool
    // stops.
    pairedList = list;
    store()->setConfiguredVYXKeysInfoList(pairedList);
}

void HDMIPortManager::SetMulticastCurrentPortStatus()
{
    peers.updateVyxInfo();
}

// ---- configuration states -------------------------------------------------------

void HDMIPortManager::setVyxConfigurationState(int state)
{
    QMutexLocker lock(&stateMutex);
    qInfo("Setting VYX Configuration State to [%d]", state);

    // A reset takes its own path and never reaches the state store below.
    if (state == RESET_TO_UNCONFIGURED) {
        resetVYXtoUnConfiguredState(NOT_CONFIGURED);
        return;
    }
    if (state == TOOL_STOPPED) {
        qInfo("Config tool is stopped");
        // The pairing file is written from the store's memory, that is, from the list
        // handOverPairedList last put there, before the tool run ends.
        store()->writeXML(XMLFileType::PAIRING);
        endToolRun();
        return;
    }
    if (state == TOOL_STARTED) {
        qInfo("Config tool is started");
        // Tool start wipes the pairing: the handed list, the peers' pairing, and the EDID and
        // pairing files. It then stores failover as 1, marks the tool as running and carries on as
        // NOT_CONFIGURED.
        handOverPairedList({});
        peers.deletePairedInfo();
        store()->DeleteXml(XMLFileType::EDID_SETTINGS);
        store()->DeleteXml(XMLFileType::PAIRING);
        store()->setPlayerFailOverValue(1);
        store()->writeXML(XMLFileType::ADVANCED_SETTINGS);
        store()->setConfigToolStatus(1);
        store()->writeXML(XMLFileType::DEVICE_STATE);
        Q_EMIT notifyConfigToolStateChanged(TOOL_STARTED);
        Q_EMIT notifyPlayerFailoverStart(1);
        state = NOT_CONFIGURED;
        qInfo("State Received [%d]", state);
    }

    // The stored state, the WMI state and the display state are all set before the device-state
    // file is written, so the write carries the display state that applyDisplayState chose.
    store()->setVyxCurrentConfigurationState(state);
    wmiController->setVyxState(state);
    applyDisplayState(state);
    store()->writeXML(XMLFileType::DEVICE_STATE);

    if (state == FULLY_CONFIGURED) {
        qInfo("State - [%d]. Creating Paired Information", state);
        // Fully configured: the pair table is read back from the pairing file, handed to the peers
        // and the heartbeat lists are derived, all before the state is announced.
        store()->readXML(XMLFileType::PAIRING);
        peers.setConfiguredVYXPairingist(store()->getConfiguredPairedInfoSaved());
        peers.createPairedInfo();
        Q_EMIT notifyConfigToolStateChanged(FULLY_CONFIGURED);
        peers.updateVyxInfo();
    } else if (state == NOT_CONFIGURED) {
        // NOT_CONFIGURED, the tool-start path included, clears the handed list, updates the peers'
        // record and then drops the peers' pairing.
        handOverPairedList({});
        peers.updateVyxInfo();
        qInfo("State - [%d]. Deleting Paired Information", state);
        peers.deletePairedInfo();
        qInfo("State - [%d]. Updating Multicast information about NOT_CONFIGURED STATE", state);
    } else {
        peers.updateVyxInfo();
    }
}

void HDMIPortManager::leaveToolRunningState()
{
    QMutexLocker lock(&stateMutex);
    endToolRun();
}

// Shared by tool stop and leaveToolRunningState, both of which hold stateMutex.
// StartPortStatus(TOOL_STOPPING) stores that display state and stops any running check; it has no
// case of its own for it.
void HDMIPortManager::endToolRun()
{
    store()->setConfigToolStatus(0);
    store()->writeXML(XMLFileType::DEVICE_STATE);
    setManagePort(stepDoneInstruction);
    StartPortStatus(TOOL_STOPPING);
    Q_EMIT notifyConfigToolStateChanged(TOOL_STOPPED);
}

void HDMIPortManager::applyDisplayState(int state)
{
    switch (state) {
    case PRIMARY_EDID_STAGE:
        setManagePort(stepDoneInstruction);
        qInfo("State - [%d]. Setting Display state to [%d]", state, int(TOOL_STOPPING));
        // Only the store's memory is set here; setVyxConfigurationState writes the file
        // afterwards.
        store()->setVyxDisplayState(TOOL_STOPPING);
        break;
    case FULLY_CONFIGURED:
        setManagePort(stepDoneInstruction);
        qInfo("State - [%d]. Setting Display state to [%d]", state, int(TOOL_STOPPING));
        store()->setVyxDisplayState(TOOL_STOPPING);
        qInfo("State - [%d].MAVO_STATE::FULLY_CONFIGURED-Setting Display state to [%d]", state,
              int(ENABLE_PERSISTENT_EMULATION));
        // Tool stopping is stored and then overwritten, so enable persistent emulation is what
        // gets written.
        store()->setVyxDisplayState(ENABLE_PERSISTENT_EMULATION);
        break;
    case PERSISTENT_MODE_DISABLE:
        // Only a disable that StartPortStatus asked for sets the display state; a mode change that
        // was not requested leaves it as it is.
        if (disableRequested) {
            qInfo("State - [%d]. MAVO_STATE::PERSISTENT_MODE_DISABLE-Setting Display state to [%d]", state,
                  int(DISABLE_PERSISTENT_EMULATION));
            store()->setVyxDisplayState(DISABLE_PERSISTENT_EMULATION);
        }
        break;
    case PERSISTENT_MODE_ENABLE:
        if (enableRequested) {
            qInfo("State - [%d]. MAVO_STATE::PERSISTENT_MODE_ENABLE-Setting Display state to [%d]", state,
                  int(ENABLE_PERSISTENT_EMULATION));
            store()->setVyxDisplayState(ENABLE_PERSISTENT_EMULATION);
            Q_EMIT notifyConfigToolStateChanged(PERSISTENT_MODE_ENABLE);
        }
        break;
    case PORT_CHECK:
        // The check that runs is the port action the player is busy with.
        for (const int check : {WAIT_FIRST_PORT_CONNECTED, WAIT_SECOND_PORT_CONNECTED, WAIT_SECOND_PORT_DISCONNECTED}) {
            // The first active timer in the listed order wins; with none active the display state
            // stays unchanged.
            if (portCheck(check).timer->isActive()) {
                qInfo("State - [%d]. Setting Display state to [%d]", state, check);
                store()->setVyxDisplayState(check);
                break;
            }
        }
        break;
    case PARTIAL_CONFIG:
        // Partial configuration asks the application to have the second port connected and records
        // that wait, without starting its check timer.
        setManagePort(connectSecondPortInstruction);
        qInfo("State - [%d]. MAVO_STATE::PARTIAL_CONFIG-Setting Display state to [%d]", state,
              int(WAIT_SECOND_PORT_CONNECTED));
        store()->setVyxDisplayState(WAIT_SECOND_PORT_CONNECTED);
        break;
    default: break;
    }
}

// The value passed in is stored as the configuration state, the WMI state and also the failover
// setting.
void HDMIPortManager::resetVYXtoUnConfiguredState(int state)
{
    setManagePort(stepDoneInstruction);
    Q_EMIT notifyConfigToolStateChanged(RESET_TO_UNCONFIGURED);

    // The pairing is dropped in the peers and in the handed list before the state is stored.
    peers.deletePairedInfo();
    handOverPairedList({});

    store()->setVyxCurrentConfigurationState(state);
    wmiController->setVyxState(state);
    store()->setPlayerFailOverValue(state);
    store()->writeXML(XMLFileType::ADVANCED_SETTINGS);

    if (store()->getHardwareLEDSupportSetting()) {
        qInfo("LED C:: sending off during configuration");
        // The LED goes off through the peers, whose own call checks the LED setting again.
        peers.invokeLedColorLEDC(LED_OFF);
    }

    store()->setConfigToolStatus(0);
    store()->writeXML(XMLFileType::DEVICE_STATE);

    // Persistent emulation is switched off last, only when it is on and WMI supports software
    // calls; nothing here waits for the switch.
    if (wmiController->getCurrentVyx().displayMode == DISPLAY_MODE_PERSISTENT && wmiController->getSWCallSupport()) {
        qInfo("Message to Disable Persistent Mode is received get sw support");
        wmiController->AddWMICallToDisablePersistentMode(WmiC::PRIORITY_URGENT);
    }
}
