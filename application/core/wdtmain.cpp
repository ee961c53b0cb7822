/*
 * Builds the application's IPC wiring and table models once and runs the conversation with the
 * service. The constructor connects the socket, receiver and sender to the tray, failover,
 * HDMI-CEC and advanced-settings controllers and to both managers, then starts the heartbeat
 * check. init later gives the managers their monitors and calls sendStartRequests, which marks the
 * instance as started. A 6 s timer asks serviceAlive whether the service has been silent too long,
 * and each heartbeat restarts that count. Changes to shared settings files arrive from sharedFiles
 * and are routed to whichever manager or controller shows that file.
 */
#include "wdtmain.h"

#include "advancedsettings/advancedtabcontroller.h"
#include "appmonitor/wdtapplicationmanager.h"
#include "failover/appplayerfailovercontroller.h"
#include "hdmicec/hdmiceccontroller.h"
#include "protocol/ipcmessageid.h"
#include "servermonitor/servermonitormanager.h"
#include "settings/xmlreadwritecontroller.h"
#include "tray/systraycontroller.h"

#include <QDebug>

#include <algorithm>
#include <utility>

namespace wdt {

namespace {

constexpr int statusColumns = 5;
constexpr int serverColumns = 4;
constexpr int advancedSettingCount = 3; // AlwaysShow, EnableWDT, TimeOutValue

// The failover client's request signals share their names with its accessors.
using FailoverRequest = void (playerfailover::AppPlayerfailovercontroller::*)();

} // namespace

WDTMain *WDTMain::getInst()
{
    static WDTMain instance;
    return &instance;
}

WDTMain::WDTMain()
    : statusModel(0, statusColumns),
      serverModel(0, serverColumns),
      sharedFiles(data::XMLReadWriteController::programDirectory())
{
    // All signal wiring is done here, before any monitor is set or init runs, so replies to the
    // start-up requests sent later find their receivers.
    makeConnection();
    AdvancedTabControllerAndSocketConnection();
    PlayerFailoverControllerAndSocketConnection();
    HDMICECControllerAndSocketConnection();
    statusTabModelAndApplicationManagerConnection(&statusModel, appMonitor::WDTApplicationManager::Inst());
    remoteServerModelAndServerManagerConnection(&serverModel, serverMonitor::ServerMonitorManager::Inst());

    // With a check every 6 s against a 60 s limit, serviceHeartBeatMissing first fires between 60
    // and 66 s after the last notice. It then fires again on every tick while the silence lasts.
    heartbeatTimer.setInterval(heartbeatCheckIntervalMs);
    connect(&heartbeatTimer, &QTimer::timeout, this, &WDTMain::checkServiceHeartBeat, Qt::AutoConnection);
    heartbeatTimer.start();
    // Restarts the silence count at the moment the timer starts.
    serviceAlive.noticeReceived();

    // The advanced tab uses this check to learn whether this instance holds the reply port.
    WatchDogTimer::AdvancedTabController::getInst()->setServedCheck([this] { return socket.holdsReceivePort(); });
    // The port another instance held is this one's now: the service hears of it.
    connect(&socket, &ipc::UDPSocket::receivePortBound, this, [this](bool afterWaiting) {
        // Before init has run, nothing is resent, because init sends the requests itself.
        if (afterWaiting && started)
            sendStartRequests();
    });
    connect(&sharedFiles, &data::SharedFilesWatch::fileChanged, this, &WDTMain::onSharedFileChanged);
}

// The managers get their monitors before the models initialise and before the requests go out.
void WDTMain::init(appMonitor::iAppMonitor *appMonitor, serverMonitor::ServerMonitor *serverMonitor)
{
    appMonitor::WDTApplicationManager::Inst()->setAppMonitor(appMonitor);
    serverMonitor::ServerMonitorManager::Inst()->setServerMonitor(serverMonitor);
    statusModel.init();
    serverModel.init();
    sendStartRequests();
}

void WDTMain::init(appMonitor::iAppMonitor *appMonitor)
{
    appMonitor::WDTApplicationManager::Inst()->setAppMonitor(appMonitor);
    statusModel.init();
    sendStartRequests();
}

void WDTMain::sendStartRequests()
{
    // Set first, so that a port this instance binds later triggers the requests again.
    started = true;
    WatchDogTimer::AdvancedTabController::getInst()->init();
    playerfailover::AppPlayerfailovercontroller::getInst()->init();
    systray::SystrayController::inst()->getServiceVersion();
}

void WDTMain::onSharedFileChanged(XML_FILE_TYPE type)
{
    switch (type) {
    // Each file type reaches the one owner that reloads it; other types are ignored.
    case XMLFileType::MONITORED_APPLICATIONS: appMonitor::WDTApplicationManager::Inst()->getApplist(); break;
    case XMLFileType::MONITORED_SERVERS: serverMonitor::ServerMonitorManager::Inst()->updateServerMonitorXML(); break;
    case XMLFileType::ADVANCED_SETTINGS: WatchDogTimer::AdvancedTabController::getInst()->showStoredSettings(); break;
    default: break;
    }
}

const data::SharedFilesWatch &WDTMain::sharedFilesWatch() const
{
    return sharedFiles;
}

ipc::IPCMessageReceiver *WDTMain::getIPCMessageReceiver()
{
    return &receiver;
}

ipc::IPCSocketSender *WDTMain::getIPCMessageSender()
{
    return &sender;
}

ipc::UDPSocket *WDTMain::getSocket()
{
    return &socket;
}

wdtModel::StatusTableModel *WDTMain::getStatusModel()
{
    return &statusModel;
}

serverMonitorModel::ServerMonitorTableModel *WDTMain::getRemoteServerTableModel()
{
    return &serverModel;
}

void WDTMain::setServiceAliveClock(ServiceAliveWatch::Clock clock)
{
    serviceAlive.setClock(std::move(clock));
}

void WDTMain::checkServiceHeartBeat()
{
    // Emits on every check while the service is silent, not just once; a heartbeat stops it by way
    // of onServiceheartBeatReceived.
    if (serviceAlive.isMissing())
        Q_EMIT serviceHeartBeatMissing();
}

void WDTMain::giveServiceUp()
{
    // Another desktop user's application may be served meanwhile.
    socket.letReceivePortGo(QStringLiteral("this application gave the service up"));
}

void WDTMain::ShowIncorrectConnection()
{
    Q_EMIT notifyIncorrectConnectionPopup();
}

void WDTMain::TriggerCleanup()
{
    // The watchdog guards the application the service serves; another instance leaves it alone.
    if (!socket.holdsReceivePort()) {
        qWarning("TriggerCleanup: the watchdog is left as it is: the service serves the application that holds "
                 "127.0.0.1:%d, not this instance",
                 int(vesk::ports::applicationIpc));
        return;
    }
    // A copy: the stored setting keeps the user's choice for the next start.
    int setting[advancedSettingCount];
    // Reads advancedSettingCount ints from the stored array, which must be at least that long.
    const int *stored = data::XMLReadWriteController::Inst()->getAdvanceSetting();
    std::copy(stored, stored + advancedSettingCount, setting);
    // Index 1 is EnableWDT, by the order listed beside advancedSettingCount; only the copy sent to
    // the service is cleared.
    setting[1] = 0;
    sender.disableWDTDriver(setting);
    qWarning("TriggerCleanup call send to service");
}

void WDTMain::onServiceheartBeatReceived(bool isFirstHeartbeat)
{
    if (isFirstHeartbeat)
        serverModel.resetAllNetworkStatusFlag();
    serviceAlive.noticeReceived();
}

void WDTMain::makeConnection()
{
    using ipc::IPCMessageReceiver;
    systray::SystrayController *tray = systray::SystrayController::inst();
    // Incoming datagrams go to the receiver for decoding, and outgoing messages from the sender
    // reach the socket.
    connect(&socket, &ipc::UDPSocket::notifyMessageReceived, &receiver, &IPCMessageReceiver::onMessageReceived,
            Qt::AutoConnection);
    connect(&sender, &ipc::IPCSocketSender::notifyMessageSendToSocket, &socket, &ipc::UDPSocket::sendDataToSocket,
            Qt::AutoConnection);
    connect(&receiver, &IPCMessageReceiver::notifySetServiceVersionInfo, tray,
            &systray::SystrayController::updateServiceVersion, Qt::AutoConnection);
    connect(tray, &systray::SystrayController::notifyGetServiceVersionInfo, &sender,
            &ipc::IPCSocketSender::GetServiceVersion, Qt::AutoConnection);
    // One heartbeat signal feeds two slots: the tray shows the service as alive, and this object
    // restarts its silence count.
    connect(&receiver, &IPCMessageReceiver::notifyServiceHeartBeatReceived, tray,
            &systray::SystrayController::onServiceAliveNotice, Qt::AutoConnection);
    connect(&receiver, &IPCMessageReceiver::notifyServiceHeartBeatReceived, this, &WDTMain::onServiceheartBeatReceived,
            Qt::AutoConnection);
    connect(&receiver, &IPCMessageReceiver::notifyIncorrectConnection, this, &WDTMain::ShowIncorrectConnection,
            Qt::AutoConnection);
    // These signal-to-signal connections pass receiver events on as WDTMain's own signals for the
    // window.
    connect(&receiver, &IPCMessageReceiver::notifyNetworkDownStatus, this, &WDTMain::notifyNetworkDownStatus,
            Qt::AutoConnection);
    connect(&receiver, &IPCMessageReceiver::showMessageForHDMIPort, this, &WDTMain::notifyshowMessageForHDMIPortPopup,
            Qt::AutoConnection);
    connect(&receiver, &IPCMessageReceiver::notifyUpdateConfigToolState, this, &WDTMain::notifyUpdateConfigToolState,
            Qt::AutoConnection);
}

void WDTMain::AdvancedTabControllerAndSocketConnection()
{
    using WatchDogTimer::AdvancedTabController;
    AdvancedTabController *advanced = AdvancedTabController::getInst();
    // Setting changes go out through the sender, and the service's status reply comes back through
    // the receiver to the same controller.
    connect(advanced, &AdvancedTabController::notifyAdvancedSettingChanged, &sender,
            &ipc::IPCSocketSender::onAdvancedSettingChanged, Qt::AutoConnection);
    connect(&receiver, &ipc::IPCMessageReceiver::notifyAdvancedSettingChangeStatus, advanced,
            &AdvancedTabController::AdvancedSettingChangeStatus, Qt::AutoConnection);
}

void WDTMain::PlayerFailoverControllerAndSocketConnection()
{
    using ipc::IPCMessageReceiver;
    using ipc::IPCSocketSender;
    using playerfailover::AppPlayerfailovercontroller;
    AppPlayerfailovercontroller *failover = AppPlayerfailovercontroller::getInst();
    connect(&receiver, &IPCMessageReceiver::notifyVyxListChanged, failover, &AppPlayerfailovercontroller::setVyxList,
            Qt::AutoConnection);
    connect(&receiver, &IPCMessageReceiver::notifyHeartBeatMonitorList, failover,
            &AppPlayerfailovercontroller::setHeartBeatMonitorList, Qt::AutoConnection);
    connect(&receiver, &IPCMessageReceiver::notifyHeartBeatSenderList, failover,
            &AppPlayerfailovercontroller::setHeartBeatSenderList, Qt::AutoConnection);
    connect(failover, &AppPlayerfailovercontroller::getVYXList, &sender, &IPCSocketSender::getVYXList,
            Qt::AutoConnection);
    // The cast selects the request signal rather than the accessor of the same name, which would
    // otherwise make the overload ambiguous.
    connect(failover, static_cast<FailoverRequest>(&AppPlayerfailovercontroller::getHeartBeatMonitorList), &sender,
            &IPCSocketSender::getHeartBeatMonitorList, Qt::AutoConnection);
    connect(failover, static_cast<FailoverRequest>(&AppPlayerfailovercontroller::getHeartBeatSenderList), &sender,
            &IPCSocketSender::getHeartBeatSenderList, Qt::AutoConnection);
    // The window's failover choice leaves through this object's signal to the sender.
    connect(this, &WDTMain::notifyPlayerFailoverSettingchange, &sender, &IPCSocketSender::onPlayerFailoverSettingChnage,
            Qt::AutoConnection);
    connect(&receiver, &IPCMessageReceiver::signalSetPairedInfo, this, &WDTMain::signalSetPairedInfo,
            Qt::AutoConnection);
}

void WDTMain::HDMICECControllerAndSocketConnection()
{
    hdmicec::HDMICECController *hdmiCec = hdmicec::HDMICECController::getInst();
    // HDMI-CEC queries go out as WMI calls, and their output returns to the same controller.
    connect(hdmiCec, &hdmicec::HDMICECController::notifyInvokeWMICall, &sender, &ipc::IPCSocketSender::invokeWMICall,
            Qt::AutoConnection);
    connect(&receiver, &ipc::IPCMessageReceiver::notifyWMICallOutPut, hdmiCec, &hdmicec::HDMICECController::onWMIOutput,
            Qt::AutoConnection);
}

void WDTMain::statusTabModelAndApplicationManagerConnection(wdtModel::StatusTableModel *model,
                                                            appMonitor::WDTApplicationManager *manager)
{
    // Published lists flow from the manager to the model and on to the tray; LED requests from the
    // model reach the service through the sender.
    connect(manager, &appMonitor::WDTApplicationManager::notifySetAppMonitorListData, model,
            &wdtModel::StatusTableModel::updateAppList, Qt::AutoConnection);
    connect(model, &wdtModel::StatusTableModel::notifyAppListChanged, systray::SystrayController::inst(),
            &systray::SystrayController::updateAppList, Qt::AutoConnection);
    connect(model, &wdtModel::StatusTableModel::notifyNewInvokeLedWMICall, &sender,
            &ipc::IPCSocketSender::invokeLedWMICall, Qt::AutoConnection);
}

void WDTMain::remoteServerModelAndServerManagerConnection(serverMonitorModel::ServerMonitorTableModel *model,
                                                          serverMonitor::ServerMonitorManager *manager)
{
    using serverMonitorModel::ServerMonitorTableModel;
    // The server manager's lists and LED status changes update the model, and the model's LED
    // requests reach the service through the sender.
    connect(manager, &serverMonitor::ServerMonitorManager::notifySetServerMonitorListData, model,
            &ServerMonitorTableModel::updateServerList, Qt::AutoConnection);
    connect(manager, &serverMonitor::ServerMonitorManager::signalNetworkLEDStatusChanged, model,
            &ServerMonitorTableModel::slotNetworkLEDStatusChanged, Qt::AutoConnection);
    connect(model, &ServerMonitorTableModel::notifyNewInvokeLedWMICall, &sender,
            &ipc::IPCSocketSender::invokeLedWMICall, Qt::AutoConnection);
}

} // namespace wdt
