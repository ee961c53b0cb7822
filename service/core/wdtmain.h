#pragma once

#include "connectiontable.h"
#include "ipc/ipcmessagereceiver.h"
#include "ipc/ipcsocketsender.h"
#include "ipc/udpsocket.h"
#include "protocol/ipcpayloads.h"

#include <QObject>
#include <QString>

#include <memory>

class QThread;

namespace WatchDogTimer {
class WatchDogTimerController;
}
namespace WmiC {
class WmiController;
}
namespace serviceheartbeat {
class serviceheartbeatController;
}
namespace networkMonitor {
class networkMonitorController;
}

namespace src {

// The service's main controller: builds every service object in a fixed order at
// start, decides by the platform's capabilities which of them exist, connects them,
// and takes them down again when the service framework stops the service.
class WDTMain : public QObject
{
    Q_OBJECT

public:
    static constexpr int threadStopTimeoutMs = 3000;
    // The number under which the watchdog's re-arm after a failed reboot is listed.
    static constexpr int restoreWatchdogConnection = 52;

    // Builds the whole service on first use.
    static WDTMain *getInst();
    // The main controller if it has been built; never builds it.
    static WDTMain *existingInst();
    ~WDTMain() override;

    bool getDriverAvailability() const;
    bool getPlatformCapability() const;

    // Disarms the hardware watchdog without touching Advanced.settings.xml (SIGTERM).
    void pubDisableWDT();
    void makeConnection(bool failoverCapable);
    void firewallSettings();

    // Numbers of the signal connections that makeConnection made.
    QList<int> madeConnections() const;

Q_SIGNALS:
    // setting: the store's always-show flag, watchdog enabled and time-out.
    void notifyDisable_watchdog_timer(int *setting, QString applicationPath, AdvancedSettingsStatus &status);

private:
    WDTMain();

    static WDTMain *s_instance;

    ipc::UDPSocket m_socket;  // binds 127.0.0.1:9080 before anything else is built
    // The configuration-tool endpoint (failover-capable platforms) is held here.
    QThread *m_configToolThread = nullptr;  // the endpoint's thread
    ipc::IPCMessageReceiver m_receiver;
    ipc::IPCSocketSender m_sender;
    std::shared_ptr<WatchDogTimer::WatchDogTimerController> m_watchdog;
    // The HDMI port manager (failover-capable platforms) is held here.
    std::shared_ptr<WmiC::WmiController> m_wmi;
    std::shared_ptr<serviceheartbeat::serviceheartbeatController> m_serviceHeartbeat;
    std::shared_ptr<networkMonitor::networkMonitorController> m_networkMonitor;
    bool m_driverAvailability = true;
    bool m_platformCapability = false;
    ConnectionTable m_connections;
};

} // namespace src
