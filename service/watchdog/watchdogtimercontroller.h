#pragma once

#include "logger/ratelimitedlog.h"
#include "protocol/ipcpayloads.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>

class iWatchdogTimerMgr;

namespace WatchDogTimer {

enum WdtDrvierType : int {
    VYX_WDT_DRIVER = 0, // the maker's watchdog library
    VESK_EC_DRIVER = 1, // the embedded controller's Linux watchdog device
};

// Keeps the hardware watchdog armed while the service runs: re-arms it from a timer
// well before it would expire, applies settings from the monitoring application and
// disarms it on request. A re-arm that fails (the library refuses the watchdog while
// another process holds it) is logged and tried again a second later, for as long as
// the watchdog is to be armed; the period leaves room for a whole tick lost besides.
// Lives in the service's event-loop thread.
class WatchDogTimerController : public QObject
{
    Q_OBJECT

public:
    WatchDogTimerController(WdtDrvierType driverType, QObject *parent);
    ~WatchDogTimerController() override;

    // Driver check, then the stored setting applied; false when there is no driver.
    bool init();
    bool DriverAvailibility();
    bool CheckDriverAvailibility();
    AdvancedSettingsStatus ReloadSetting(int *setting, QString applicationPath);

    // The period between two re-arms for a time-out: two fifths of it, never 0, so that
    // the re-arm after one that failed outright still comes before the time-out.
    static int rearmIntervalMs(int timeoutSeconds);
    // How soon a failed re-arm is tried again: a second, or the period when that is shorter.
    static int retryIntervalMs(int timeoutSeconds);
    // The period in force; 0 while the watchdog is not re-armed.
    int currentRearmIntervalMs() const;

public Q_SLOTS:
    // setting: always-show flag, watchdog enabled, time-out in seconds. A time-out that the
    // settings file could not hold (outside 1-65535 s) is refused: nothing changes, and the
    // status says so.
    void onAdvancedSettingChange(int *setting, const QString &applicationPath, AdvancedSettingsStatus &status);
    void disable_watchdog_timer(int *setting, const QString &applicationPath, AdvancedSettingsStatus &status);
    void WdtTickTimerHandler();
    // The setting the store holds, applied as at start (also after a reboot that failed
    // to start once the watchdog had been disarmed for it).
    void applyStoredSetting();

private:
    // The state the watchdog is in now, with the result of a change.
    AdvancedSettingsStatus statusNow(int result);
    // Hands the setting to the manager and keeps whether the watchdog is to be armed.
    bool setManagerSettings(bool showAtStartUp, bool enabled, int timeoutSeconds, const QString &applicationPath);
    void logFailedRearm(int timeoutSeconds, int retryMs);
    // False, and logged, for a time-out that the settings file could not hold.
    static bool timeoutAccepted(const char *request, int timeoutSeconds);

    std::unique_ptr<iWatchdogTimerMgr> m_manager;
    QTimer m_rearmTimer; // destroyed before the manager
    int m_driverFlag = 0;
    bool m_armedBySetting = false; // the setting in force arms the watchdog: ticks go on, failed or not
    int m_failedRearms = 0;        // in a row
    QElapsedTimer m_sinceRearm;    // since the last re-arm that reached the watchdog
    RateLimitedLog m_failureLog;
};

} // namespace WatchDogTimer
