#include "wdtmain.h"

#include "applicationchannel.h"
#include "boundedthreadstop.h"
#include "failover/playerfailovercontroller.h"
#include "failover/vyxpairingcontroller.h"
#include "firewallscript.h"
#include "hdmi/hdmiportmanager.h"
#include "heartbeat/heartbeatcontroller.h"
#include "heartbeat/heartbeatport.h"
#include "heartbeat/heartbeatresumerecord.h"
#include "ipc/configtoolsocket.h"
#include "multicast/multicastmessagecontroller.h"
#include "networkmonitor/networkmonitorcontroller.h"
#include "serviceheartbeat/serviceheartbeatcontroller.h"
#include "settings/xmlreadwritecontrollerbase.h"
#include "watchdog/watchdogtimercontroller.h"
#include "wmi/wmicontroller.h"

#include <QCoreApplication>
#include <QDebug>
#include <QThread>

namespace src {

namespace {

dataB::XMLReadWriteControllerbase *store()
{
    return dataB::XMLReadWriteControllerbase::Inst();
}

} // namespace

WDTMain *WDTMain::s_instance = nullptr;

WDTMain *WDTMain::getInst()
{
    if (!s_instance)
        s_instance = new WDTMain;
    return s_instance;
}

WDTMain *WDTMain::existingInst()
{
    return s_instance;
}

WDTMain::WDTMain()
    : QObject(nullptr),
      m_configToolPresence([] { return store()->getConfigToolStatus() == 1; },
                           [] { return !store()->getConfiguredPairedInfoSaved().isEmpty(); })
{
    qInfo("Start");
    store()->removeStaleTemporaryFiles();
    firewallSettings();

    m_wmi = WmiC::WmiController::getInst();
    m_platformCapability = m_wmi->CheckPlatformCapability();
    if (!m_platformCapability) {
        store()->writeXML(XMLFileType::PLATFORM_CAPABILITY);
        qCritical("**********This platform is not supported**************");
        return;
    }

    // The capability record is written once, with its final values: an application
    // starting meanwhile must never read this supported platform as unsupported.
    store()->setPltDependencySetting(m_platformCapability);
    m_wmi->IntializeComLibrary();
    const bool embeddedControllerWatchdog = m_wmi->GetWdtDriverType() == WatchDogTimer::VESK_EC_DRIVER;
    m_watchdog = std::make_shared<WatchDogTimer::WatchDogTimerController>(
        embeddedControllerWatchdog ? WatchDogTimer::VESK_EC_DRIVER : WatchDogTimer::VYX_WDT_DRIVER, this);
    store()->readXML(XMLFileType::ADVANCED_SETTINGS);
    if (!m_watchdog->init()) {
        m_driverAvailability = false;
        store()->writeXML(XMLFileType::PLATFORM_CAPABILITY);
        qCritical("WDTDriver Is Not Available");
        return;
    }

    const bool failover = m_wmi->CheckPlayerFailoverCapability();
    if (failover) {
        // Read before init() takes the configuration state and display identifiers from
        // them, so a restarted player announces what it stored.
        store()->readXML(XMLFileType::EDID_SETTINGS);
        store()->readXML(XMLFileType::DEVICE_STATE);
        store()->readXML(XMLFileType::PAIRING);
    }
    m_wmi->init();
    const bool led = m_wmi->CheckLedCapability();
    const bool serverMonitor = m_wmi->CheckServerMonitorCapability();
    const bool advanced = m_wmi->CheckAdvanceSettingCapability();
    const bool alwaysWdt = m_wmi->CheckAlwaysWDTCapability();
    qInfo("Platform Capability PlayerFailover[%d], Led[%d], ServerMonitor[%d], Advance[%d], AlwaysWdt[%d]", failover,
          led, serverMonitor, advanced, alwaysWdt);
    store()->setPlayerFailoverSetting(failover);
    store()->setHardwareLEDSupportSetting(led);
    store()->setServerMonitorCapable(serverMonitor);
    store()->setAdvancedSettingCapable(advanced);
    store()->setAlwaysWdtCapable(alwaysWdt);
    store()->writeXML(XMLFileType::PLATFORM_CAPABILITY);

    if (failover) {
        m_wmi->InitializeEDIDList();
        startConfigToolEndpoint();
        m_heartbeatPort = std::make_unique<heartbeat::HeartbeatPort>();
        // Announcements always; heartbeats when player failover is enabled.
        m_playerFailover = playerfailover::PlayerFailoverController::getInst();
        resumeHeartbeatsAfterRestart();
        m_playerFailover->init();
        m_hdmiPortManager = makeHdmiPortManager();
        m_configToolThread->start();
        m_wmi->setPrimaryPortHooks(
            {[](bool on) { heartbeat::HeartBeatController::getInst()->setHeartBeatSendStatus(on); },
             [] { playerfailover::VYXPairingController::getInst()->vyxIpRefresh(); }});
        // The WMI worker outlives the event loop; the controllers it would reach do not.
        connect(
            QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this,
            [wmi = m_wmi] { wmi->setPrimaryPortHooks({}); }, Qt::DirectConnection);
    }

    m_serviceHeartbeat = serviceheartbeat::serviceheartbeatController::getInst();
    m_serviceHeartbeat->startserviceheartbeat();
    m_networkMonitor = networkMonitor::networkMonitorController::getInst();

    makeConnection(failover);

    if (failover)
        m_wmi->SetCurrentDisplayState(); // resumes an interrupted HDMI port check

    qInfo("End");
}

void WDTMain::startConfigToolEndpoint()
{
    m_configToolSocket = new ipc::ConfigToolSocket;
    m_configToolThread = new QThread;
    m_configToolSocket->moveToThread(m_configToolThread);
    connect(m_configToolThread, SIGNAL(started()), m_configToolSocket, SLOT(initiateSocket()), Qt::AutoConnection);
    connect(m_configToolThread, SIGNAL(finished()), m_configToolSocket, SLOT(deleteLater()), Qt::AutoConnection);
    connect(
        m_configToolSocket, &QObject::destroyed, this, [this] { m_configToolSocket = nullptr; }, Qt::AutoConnection);
}

std::unique_ptr<HDMIPortManager> WDTMain::makeHdmiPortManager() const
{
    playerfailover::VYXPairingController *pairing = playerfailover::VYXPairingController::getInst();
    HDMIPortManager::Peers peers;
    peers.updateVyxInfo = [] { multicast::MulticastMessageController::getInst()->UpdateVYXInfo(); };
    peers.setConfiguredVYXPairingist = [pairing](const QList<PairedInfoStruct> &list) {
        pairing->setConfiguredVYXPairingist(list);
    };
    peers.createPairedInfo = [pairing] { pairing->CreatePairedInfo(); };
    peers.deletePairedInfo = [pairing] { pairing->DeletePairedInfo(); };
    peers.invokeLedColorLEDC = [pairing](LED_COLOR color) { pairing->invokeLedColorLEDC(color); };
    peers.listedAddressOf = [](const QByteArray &key) {
        return multicast::MulticastMessageController::getInst()->listedAddressOf(key);
    };
    return std::make_unique<HDMIPortManager>(std::move(peers), m_wmi);
}

WDTMain::~WDTMain()
{
    if (m_configToolThread) {
        // A thread that does not end in time is left to delete itself, never deleted running.
        quitAndDeleteThread(m_configToolThread, threadStopTimeoutMs);
        m_configToolThread = nullptr;
    }
    // The WMI worker calls the port manager directly: it stops before the manager goes.
    if (m_wmi) {
        // The singleton outlives this copy; its worker must not reach the receiver member any more.
        m_wmi->StopWMICallThread();
    }
    m_hdmiPortManager.reset();
    m_networkMonitor.reset();
    if (m_serviceHeartbeat) {
        // The singleton outlives this copy; its thread must not reach the receiver member any more.
        m_serviceHeartbeat->stopserviceheartbeat();
        m_serviceHeartbeat.reset();
    }
    if (m_playerFailover) {
        recordHeartbeatsForRestart();
        // The failover singletons live until the process's statics go: their threads end now.
        heartbeat::HeartBeatController::getInst()->vyxIpRefresh();
        multicast::MulticastMessageController::getInst()->stop();
        m_playerFailover = nullptr;
    }
    m_wmi.reset();
    m_watchdog.reset(); // its last owner: stops and closes the watchdog
    if (s_instance == this)
        s_instance = nullptr;
}

bool WDTMain::getDriverAvailability() const
{
    return m_driverAvailability;
}

bool WDTMain::getPlatformCapability() const
{
    return m_platformCapability;
}

HDMIPortManager *WDTMain::getHdmiPortManager() const
{
    return m_hdmiPortManager.get();
}

void WDTMain::firewallSettings()
{
    qInfo("%s", qUtf8Printable(firewallscript::run(store()->programDirectory())));
}

QMap<int, Qt::ConnectionType> WDTMain::madeConnections() const
{
    return m_connections.made();
}

void WDTMain::makeConnection(bool failoverCapable)
{
    ConnectionTable &c = m_connections;
    const auto reply = SLOT(sendDataResponse(SocketMessageFormatCommand, int));
    const QObject *watchdog = m_watchdog.get();
    playerfailover::VYXPairingController *pairing = playerfailover::VYXPairingController::getInst();
    const QObject *heartbeat = heartbeat::HeartBeatController::getInst();
    const QObject *multicastController = multicast::MulticastMessageController::getInst();
    const QObject *failover = playerfailover::PlayerFailoverController::getInst();

    connectApplicationChannel(c, &m_socket, &m_receiver, &m_sender);
    c.connect(3, &m_receiver, SIGNAL(notifyAdvanceSettingChangeResponse(SocketMessageFormatCommand, int)), &m_sender,
              reply, Qt::AutoConnection);
    c.connect(playerFailoverAnswerConnection, &m_receiver,
              SIGNAL(notifyPlayerFailoverSettingChangeResponse(SocketMessageFormatCommand, int)), &m_sender, reply,
              Qt::AutoConnection);
    c.connect(4, &m_receiver, SIGNAL(notifyVYXListChanged(SocketMessageFormatCommand, int)), &m_sender, reply,
              Qt::AutoConnection);
    c.connect(5, &m_receiver, SIGNAL(notifyHeartBeatMonitorListChanged(SocketMessageFormatCommand, int)), &m_sender,
              reply, Qt::AutoConnection);
    c.connect(6, &m_receiver, SIGNAL(notifyHeartBeatSenderListChanged(SocketMessageFormatCommand, int)), &m_sender,
              reply, Qt::AutoConnection);
    c.connect(7, &m_receiver, SIGNAL(notifyGetServiceVersionResponse(SocketMessageFormatCommand, int)), &m_sender,
              reply, Qt::AutoConnection);
    // 8 to 11 fill the caller's status before the emit returns: they must stay in the main thread
    // (the WMI controller emits 11 there too, then waits for it in its worker).
    c.connect(8, &m_receiver, SIGNAL(notifyAdvanceSettingChange(int *, QString, AdvancedSettingsStatus &)), watchdog,
              SLOT(onAdvancedSettingChange(int *, QString, AdvancedSettingsStatus &)), Qt::AutoConnection);
    c.connect(9, &m_receiver, SIGNAL(notifyDisable_watchdog_timer(int *, QString, AdvancedSettingsStatus &)), watchdog,
              SLOT(disable_watchdog_timer(int *, QString, AdvancedSettingsStatus &)), Qt::AutoConnection);
    c.connect(10, this, SIGNAL(notifyDisable_watchdog_timer(int *, QString, AdvancedSettingsStatus &)), watchdog,
              SLOT(disable_watchdog_timer(int *, QString, AdvancedSettingsStatus &)), Qt::AutoConnection);
    c.connect(11, m_wmi.get(), SIGNAL(notifyDisable_watchdog_timer(int *, QString, AdvancedSettingsStatus &)), watchdog,
              SLOT(disable_watchdog_timer(int *, QString, AdvancedSettingsStatus &)), Qt::AutoConnection);
    // 12 to 14 come from the multicast receiver thread (or the WMI worker) when the device
    // list changed: queued into the main thread.
    c.connect(12, pairing, SIGNAL(notifyVYXListChanged()), &m_receiver, SLOT(setVYXListChanged()), Qt::AutoConnection);
    c.connect(13, heartbeat, SIGNAL(notifyHeartBeatSenderIPlist(QList<int>)), &m_receiver,
              SLOT(heartBeatSenderIpList(QList<int>)), Qt::AutoConnection);
    c.connect(14, heartbeat, SIGNAL(notifyHeartBeatMonitoringIPlist(QList<PairedInfoStruct>)), &m_receiver,
              SLOT(heartBeatMonitorList(QList<PairedInfoStruct>)), Qt::AutoConnection);
    c.connect(15, &m_receiver, SIGNAL(getHeartBeatSenderList()), heartbeat, SLOT(getHeartBeatSenderList()),
              Qt::AutoConnection);
    c.connect(16, &m_receiver, SIGNAL(notifyInvokeWMIcall(g_wmi_args_t, int)), m_wmi.get(),
              SLOT(invokeWMIcallForApplication(g_wmi_args_t, int)), Qt::AutoConnection);
    c.connect(17, &m_receiver, SIGNAL(notifyInvokeLedWMIcall(int, int, int)), m_wmi.get(),
              SLOT(invokeWMIcallForLed(int, int, int)), Qt::AutoConnection);
    // 18 and 19 run in the WMI worker: the reply leaves through the socket's send mutex.
    c.connect(18, m_wmi.get(), SIGNAL(notifyWMICallOutput(wmi_output_t, int)), &m_receiver,
              SLOT(setWMICallOutput(wmi_output_t, int)), Qt::DirectConnection);
    c.connect(19, &m_receiver, SIGNAL(notifyWMICallOutout(SocketMessageFormatCommand, int)), &m_sender, reply,
              Qt::DirectConnection);
    c.connect(20, heartbeat, SIGNAL(notifyVyxIsDown(QString)), m_wmi.get(), SLOT(vyxDownCall(QString)),
              Qt::AutoConnection);
    c.connect(22, heartbeat, SIGNAL(notifySwitchToPort1()), m_wmi.get(), SLOT(vyxUpCall()), Qt::AutoConnection);
    c.connect(23, m_networkMonitor.get(), SIGNAL(notifyNetworkUpSwitchToPrimaryPort()), m_wmi.get(), SLOT(vyxUpCall()),
              Qt::AutoConnection);
    c.connect(24, heartbeat, SIGNAL(notifyWmiChangeLED_C_Color(LED_COLOR)), m_wmi.get(),
              SLOT(slotTAddWMICallToChangeLed_C_Color(LED_COLOR)), Qt::AutoConnection);
    c.connect(25, m_serviceHeartbeat.get(), SIGNAL(notifyServiceHeartbeatToSocket()), &m_receiver,
              SLOT(setServiceHeartBeat()), Qt::DirectConnection);
    c.connect(26, &m_receiver, SIGNAL(notifyServiceHeartbeat(SocketMessageFormatCommand, int)), &m_sender, reply,
              Qt::DirectConnection);
    c.connect(27, heartbeat, SIGNAL(notifyNetworkConnectionDown()), &m_receiver, SLOT(setNetworkDownConnection()),
              Qt::AutoConnection);
    c.connect(28, &m_receiver, SIGNAL(notifyNetworkConnection(SocketMessageFormatCommand, int)), &m_sender, reply,
              Qt::AutoConnection);
    c.connect(29, multicastController, SIGNAL(IncorrectConnection()), &m_receiver, SLOT(setIncorrectvyxConnection()),
              Qt::AutoConnection);
    c.connect(30, &m_receiver, SIGNAL(notifyIncorrectConn(SocketMessageFormatCommand, int)), &m_sender, reply,
              Qt::AutoConnection);
    if (failoverCapable) {
        const QObject *tool = m_configToolSocket;
        const QObject *ports = m_hdmiPortManager.get();
        // 34 to 36 keep parsing and acknowledging in the endpoint's thread, while the
        // datagram's sender is the peer; 37 and 40 to 43 leave that thread queued. 34
        // passes through the bounded backlog, which drops a command before its acknowledgement.
        c.connect(34, tool, SIGNAL(notifyMessageReceived(ConfigSocketMessageFormatCommand)), &m_configToolBacklog,
                  SLOT(admit(ConfigSocketMessageFormatCommand)), Qt::DirectConnection);
        c.connect(configToolBacklogConnection, &m_configToolBacklog, SIGNAL(admitted(ConfigSocketMessageFormatCommand)),
                  &m_receiver, SLOT(parseConfigToolMessage(ConfigSocketMessageFormatCommand)), Qt::DirectConnection);
        // Queued to this thread after the command's own work, which the receiver queues first.
        c.connect(configToolPresenceConnection, &m_configToolBacklog,
                  SIGNAL(admitted(ConfigSocketMessageFormatCommand)), &m_configToolPresence,
                  SLOT(noteCommand(ConfigSocketMessageFormatCommand)), Qt::AutoConnection);
        c.connect(toolQuietConnection, &m_configToolPresence, SIGNAL(toolQuiet()), ports, SLOT(leaveToolRunningState()),
                  Qt::DirectConnection);
        c.connect(toolRecordConnection, &m_configToolPresence, SIGNAL(recordChanged(ConfigToolRecord)),
                  multicastController, SLOT(setToolRecord(ConfigToolRecord)), Qt::DirectConnection);
        c.connect(35, &m_receiver, SIGNAL(sendAckToConfigTool(ConfigSocketMessageFormatResponse)), tool,
                  SLOT(sendDataToSocket(ConfigSocketMessageFormatResponse)), Qt::DirectConnection);
        c.connect(36, &m_receiver, SIGNAL(sendAckMessageToConfigTool(ConfigSocketMessageFormatResponse)), tool,
                  SLOT(sendDataToSocket(ConfigSocketMessageFormatResponse)), Qt::DirectConnection);
        c.connect(37, &m_receiver, SIGNAL(notifyToStartPortStatus(int)), ports, SLOT(StartPortStatus(int)),
                  Qt::AutoConnection);
        c.connect(38, ports, SIGNAL(notifyPortOpertionOnUi(int)), &m_receiver, SLOT(hdmiPortManagerOperation(int)),
                  Qt::DirectConnection);
        c.connect(39, ports, SIGNAL(notifyConfigToolStateChanged(int)), &m_sender, SLOT(ConfigToolStatusUpdate(int)),
                  Qt::DirectConnection);
        c.connect(40, &m_receiver, SIGNAL(notifyPrimaryEdidReceived(QString)), ports, SLOT(setPrimaryEdid(QString)),
                  Qt::AutoConnection);
        c.connect(41, &m_receiver, SIGNAL(notifySecondaryEdidReceived(QString)), ports, SLOT(setSecondaryEdid(QString)),
                  Qt::AutoConnection);
        c.connect(42, &m_receiver, SIGNAL(signalSetPairedInfoOnConfigurationEnd(QList<PairedInfoStruct>)), ports,
                  SLOT(slotSetPairedInfoOnConfigurationEnd(QList<PairedInfoStruct>)), Qt::AutoConnection);
        c.connect(43, &m_receiver, SIGNAL(notifyStateMessageReceived(int)), ports, SLOT(setVyxConfigurationState(int)),
                  Qt::AutoConnection);
        // 44 runs in the main thread at start (a resumed check), 45 in the WMI worker.
        c.connect(44, m_wmi.get(), SIGNAL(notifyPortManagerToStartPortStatus(int)), ports, SLOT(StartPortStatus(int)),
                  Qt::DirectConnection);
        c.connect(45, m_wmi.get(), SIGNAL(notifyhpdInOutPortStatusChanged()), ports,
                  SLOT(SetMulticastCurrentPortStatus()), Qt::DirectConnection);
        // 46 fills the request's answer before the emit returns: both in the main thread.
        c.connect(46, &m_receiver, SIGNAL(notifyPlayerFailoverSettingChange(int, PlayerFailoverSettingStatus &)),
                  failover, SLOT(onPlayerFailoverSettingRequest(int, PlayerFailoverSettingStatus &)),
                  Qt::AutoConnection);
        c.connect(47, ports, SIGNAL(notifyPlayerFailoverStart(int)), failover, SLOT(onPlayerFailoverSettingChange(int)),
                  Qt::AutoConnection);
        c.connect(48, failover, SIGNAL(notifyClearMulticastList()), multicastController, SLOT(clearMulticastList()),
                  Qt::AutoConnection);
    }
    c.connect(49, &m_receiver, SIGNAL(notifyPortOperation(SocketMessageFormatCommand, int)), &m_sender, reply,
              Qt::DirectConnection);
    c.connect(50, &m_receiver, SIGNAL(notifyStateMessageReceived(int)), multicastController,
              SLOT(slotConfigToolState(int)), Qt::AutoConnection);
    c.connect(51, m_wmi.get(), SIGNAL(notifyWMICallExecutedForVYXInfo()), multicastController,
              SLOT(onWMICallExecutedForVYXInfo()), Qt::QueuedConnection);
    if (m_resumedPorts)
        connect(m_wmi.get(), &WmiC::WmiController::notifyWMICallExecutedForVYXInfo, this,
                &WDTMain::checkResumedHeartbeatsAgainstSurvey, Qt::QueuedConnection);
    // The application's device list is the pairing controller's copy of the multicast device list.
    m_receiver.setVyxListSource([pairing] { return pairing->getVyxInfoList(); });
    // An application that asks for the list (it does at its start) also learns of wrong cabling that began before.
    m_receiver.setIncorrectConnectionSource(
        [] { return multicast::MulticastMessageController::getInst()->hasIncorrectConnection(); });
    // Not one of the numbered wiring: a reboot after a display-emulation change that
    // could not be started arms the watchdog again, which the WMI controller had disarmed.
    c.connect(restoreWatchdogConnection, m_wmi.get(), SIGNAL(notifyRestoreWatchdogSetting()), watchdog,
              SLOT(applyStoredSetting()), Qt::AutoConnection);
}

void WDTMain::resumeHeartbeatsAfterRestart()
{
    const std::optional<heartbeat::HeartbeatResumeRecord::Resume> resume =
        heartbeat::HeartbeatResumeRecord(store()->programDirectory()).take();
    if (!resume || store()->getPlayerFailOverValue() == 0)
        return;
    // Before the failover controller starts the sender, whose first cycle then goes out at once:
    // the pairing gives it the partners' stored addresses until the device list hears them.
    heartbeat::HeartBeatController::getInst()->init(resume->portsConnected);
    m_resumedPorts = resume->portsConnected;
    qInfo("Service restarted %lld ms after the last one stopped: heartbeats go on from its port state [%d], before "
          "the first port survey",
          static_cast<long long>(resume->sinceStop.count()), resume->portsConnected);
}

void WDTMain::checkResumedHeartbeatsAgainstSurvey()
{
    if (!m_resumedPorts)
        return;
    m_resumedPorts.reset();
    // A first port that came back connected has switched sending on already; one that is gone
    // now switches nothing (the survey saw no change from its unknown start), so it is done here.
    if ((m_wmi->getCurrentVyx().portsConnected & 1) == 0) {
        heartbeat::HeartBeatController::getInst()->setHeartBeatSendStatus(false);
        qInfo("First port survey: HDMI port 1 not connected. Stopping HeartBeat Status");
    }
}

void WDTMain::recordHeartbeatsForRestart()
{
    const heartbeat::HeartbeatResumeRecord record(store()->programDirectory());
    if (!heartbeat::HeartBeatController::getInst()->getHeartBeatSendStatus()) {
        record.remove();
        return;
    }
    const int ports = m_resumedPorts ? *m_resumedPorts : int(m_wmi->getCurrentVyx().portsConnected);
    if (!record.write(ports))
        qWarning("Heartbeat resume record not written: the next start surveys the ports first");
}

void WDTMain::pubDisableWDT()
{
    qInfo("Start");
    if (m_driverAvailability) {
        qInfo("**********Drive Available**************");
        // Only the value in memory: the file keeps the watchdog enabled for the next start.
        int *setting = store()->getAdvanceSetting();
        store()->setWatchdogEnabled(0);
        AdvancedStatus status;
        Q_EMIT notifyDisable_watchdog_timer(setting, QCoreApplication::applicationDirPath(), status);
    }
    qInfo("END");
}

} // namespace src
