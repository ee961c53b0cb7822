#pragma once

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

namespace src {

// The service's main controller: builds every service object in a fixed order at
// start, decides by the platform's capabilities which of them exist, connects them,
// and takes them down again when the service framework stops the service.
class WDTMain : public QObject
{
    Q_OBJECT

public:
    static constexpr int threadStopTimeoutMs = 3000;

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

Q_SIGNALS:
    // setting: the store's always-show flag, watchdog enabled and time-out.
    void notifyDisable_watchdog_timer(int *setting, QString applicationPath, AdvancedSettingsStatus &status);

private:
    WDTMain();

    static WDTMain *s_instance;

    // The local IPC socket (bound to 127.0.0.1:9080 first of all) is held here by value.
    // The configuration-tool endpoint (failover-capable platforms) is held here.
    QThread *m_configToolThread = nullptr;  // the endpoint's thread
    // The local IPC receiver and sender are held here by value.
    std::shared_ptr<WatchDogTimer::WatchDogTimerController> m_watchdog;
    // The failover controller and the HDMI port manager (failover-capable platforms) are held here.
    std::shared_ptr<WmiC::WmiController> m_wmi;
    // The service-alive heartbeat and the IP-address watch are held here.
    bool m_driverAvailability = true;
    bool m_platformCapability = false;
};

} // namespace src
