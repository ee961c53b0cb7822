#pragma once

#include "appmonitor/statustablemodel.h"
#include "core/servicealivewatch.h"
#include "ipc/ipcmessagereceiver.h"
#include "ipc/ipcsocketsender.h"
#include "ipc/udpsocket.h"
#include "protocol/failoverrecords.h"
#include "servermonitor/servermonitortablemodel.h"
#include "settings/sharedfileswatch.h"

#include <QList>
#include <QObject>
#include <QTimer>

namespace appMonitor {
class iAppMonitor;
class WDTApplicationManager;
} // namespace appMonitor
namespace serverMonitor {
class ServerMonitor;
class ServerMonitorManager;
} // namespace serverMonitor

namespace wdt {

// The monitoring application's main controller: owns the local IPC objects and
// the two table models, wires the application's controllers and managers to them,
// takes the monitors from the window, sends the start-up requests, watches the
// service's heartbeat and asks the service to disable the watchdog at quit.
// The service serves the one application that holds its reply port: only that one
// switches the watchdog off at quit, and one that gets the port later (another
// instance let it go) sends the start-up requests again. The managers and the advanced
// settings follow the shared settings files when another program changes them.
// GUI thread only.
class WDTMain : public QObject
{
    Q_OBJECT

public:
    static constexpr int heartbeatCheckIntervalMs = 6000;

    // Built on first use: binds the local IPC port and, through the application
    // manager, has the settings store read every settings file.
    static WDTMain *getInst();

    // Called once by the window after it has built the monitors; the second form
    // on platforms without server monitoring.
    void init(appMonitor::iAppMonitor *appMonitor, serverMonitor::ServerMonitor *serverMonitor);
    void init(appMonitor::iAppMonitor *appMonitor);

    ipc::IPCMessageReceiver *getIPCMessageReceiver();
    ipc::IPCSocketSender *getIPCMessageSender();
    ipc::UDPSocket *getSocket();
    wdtModel::StatusTableModel *getStatusModel();
    serverMonitorModel::ServerMonitorTableModel *getRemoteServerTableModel();
    const data::SharedFilesWatch &sharedFilesWatch() const;

    // Tests count the service's silence on a clock of their own; the count starts again on it.
    void setServiceAliveClock(ServiceAliveWatch::Clock clock);

Q_SIGNALS:
    void serviceHeartBeatMissing();
    void notifyNetworkDownStatus();
    void notifyIncorrectConnectionPopup();
    void notifyshowMessageForHDMIPortPopup(int portType);
    void notifyUpdateConfigToolState(int state);
    void notifyPlayerFailoverSettingchange(bool playerFailover);
    void signalSetPairedInfo(QList<PairedInfoStruct> list);
    // Offered to the window; nothing emits it.
    void signalCheckPhase3Compatiblity();

public Q_SLOTS:
    // Every 6 s: raises serviceHeartBeatMissing() while the service is silent.
    void checkServiceHeartBeat();
    // The window says the service cannot be reached and the program ends: the service's reply
    // port goes at once, not once the person answered.
    void giveServiceUp();
    void ShowIncorrectConnection();
    // The quit handler: the service disables the watchdog, the stored setting stays; only
    // where the service serves this instance.
    void TriggerCleanup();
    // The first notice after a service start also has the port LEDs sent again.
    void onServiceheartBeatReceived(bool isFirstHeartbeat);

private:
    WDTMain();

    void makeConnection();
    void AdvancedTabControllerAndSocketConnection();
    void PlayerFailoverControllerAndSocketConnection();
    void HDMICECControllerAndSocketConnection();
    void statusTabModelAndApplicationManagerConnection(wdtModel::StatusTableModel *model,
                                                       appMonitor::WDTApplicationManager *manager);
    void remoteServerModelAndServerManagerConnection(serverMonitorModel::ServerMonitorTableModel *model,
                                                     serverMonitor::ServerMonitorManager *manager);
    // The last steps of both forms of init: settings, failover lists, versions.
    void sendStartRequests();
    // Another program changed a shared settings file: what shows it follows.
    void onSharedFileChanged(XML_FILE_TYPE type);

    ipc::UDPSocket socket;
    ipc::IPCMessageReceiver receiver;
    ipc::IPCSocketSender sender;
    wdtModel::StatusTableModel statusModel;
    serverMonitorModel::ServerMonitorTableModel serverModel;
    QTimer heartbeatTimer;
    ServiceAliveWatch serviceAlive;
    data::SharedFilesWatch sharedFiles;
    bool started = false; // the start-up requests went out
};

} // namespace wdt
