#pragma once

#include "connectiontable.h"
#include "ipc/configcommandbacklog.h"
#include "ipc/configtoolpresence.h"
#include "ipc/ipcmessagereceiver.h"
#include "ipc/ipcsocketsender.h"
#include "ipc/udpsocket.h"
#include "protocol/ipcpayloads.h"

#include <QMap>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

class QThread;
class HDMIPortManager;

namespace ipc {
class ConfigToolSocket;
}
namespace playerfailover {
class PlayerFailoverController;
}
namespace WatchDogTimer {
class WatchDogTimerController;
}
namespace WmiC {
class WmiController;
}
namespace heartbeat {
class HeartbeatPort;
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
    // The number under which the bounded backlog hands configuration-tool commands on.
    static constexpr int configToolBacklogConnection = 53;
    // The number under which the answer to a player-failover change goes to the application.
    static constexpr int playerFailoverAnswerConnection = 54;
    // The numbers under which the tools' commands reach the tool presence, its quiet run ends
    // the tool-running state, and its record reaches the announcements.
    static constexpr int configToolPresenceConnection = 55;
    static constexpr int toolQuietConnection = 56;
    static constexpr int toolRecordConnection = 57;

    // Builds the whole service on first use.
    static WDTMain *getInst();
    // The main controller if it has been built; never builds it.
    static WDTMain *existingInst();
    ~WDTMain() override;

    bool getDriverAvailability() const;
    bool getPlatformCapability() const;
    // Null unless the platform is failover-capable.
    HDMIPortManager *getHdmiPortManager() const;

    // Disarms the hardware watchdog without touching Advanced.settings.xml (SIGTERM).
    void pubDisableWDT();
    void makeConnection(bool failoverCapable);
    void firewallSettings();

    // The signal connections that makeConnection made, by number, with their types.
    QMap<int, Qt::ConnectionType> madeConnections() const;

Q_SIGNALS:
    // setting: the store's always-show flag, watchdog enabled and time-out.
    void notifyDisable_watchdog_timer(int *setting, QString applicationPath, AdvancedSettingsStatus &status);

private:
    WDTMain();

    static WDTMain *s_instance;

    void startConfigToolEndpoint();
    // A restart is no death of the player: heartbeats go on from what the stopped service
    // recorded (heartbeat::HeartbeatResumeRecord), until the first port survey says more.
    void resumeHeartbeatsAfterRestart();
    void checkResumedHeartbeatsAgainstSurvey();
    void recordHeartbeatsForRestart();
    std::unique_ptr<HDMIPortManager> makeHdmiPortManager() const;

    ipc::UDPSocket m_socket; // binds 127.0.0.1:9080 before anything else is built
    // Failover-capable platforms only. The endpoint lives in its thread and is deleted
    // there when the thread finishes; its destruction clears this pointer.
    ipc::ConfigToolSocket *m_configToolSocket = nullptr;
    QThread *m_configToolThread = nullptr;
    // Between the endpoint's thread and this one: a LAN flood cannot stall the watchdog's re-arm.
    ipc::ConfigCommandBacklog m_configToolBacklog;
    // Which tools command this player, and the end of a run whose tool fell silent.
    ipc::ConfigToolPresence m_configToolPresence;
    ipc::IPCMessageReceiver m_receiver;
    ipc::IPCSocketSender m_sender;
    std::shared_ptr<WatchDogTimer::WatchDogTimerController> m_watchdog;
    playerfailover::PlayerFailoverController *m_playerFailover = nullptr; // the singleton, not owned
    std::unique_ptr<HDMIPortManager> m_hdmiPortManager;                   // failover-capable platforms only
    // Failover-capable platforms only: the heartbeat port held for every address, from before
    // the first receiver binds until after the last has gone.
    std::unique_ptr<heartbeat::HeartbeatPort> m_heartbeatPort;
    std::shared_ptr<WmiC::WmiController> m_wmi;
    std::shared_ptr<serviceheartbeat::serviceheartbeatController> m_serviceHeartbeat;
    std::shared_ptr<networkMonitor::networkMonitorController> m_networkMonitor;
    bool m_driverAvailability = true;
    bool m_platformCapability = false;
    std::optional<int> m_resumedPorts; // the recorded port bits heartbeats resumed with, until the first survey
    ConnectionTable m_connections;
};

} // namespace src
