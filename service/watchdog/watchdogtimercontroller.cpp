/*
 * Keeps the hardware watchdog armed from the stored advanced setting. init checks the driver and
 * applies the setting; WdtTickTimerHandler then configures the manager on each tick of a precise
 * timer. It reschedules itself at two fifths of the time-out after a success, or within a second
 * after a failure. Changes from the application are range-checked and written to the store before
 * they reach the manager. The immediate disable reaches the manager without being stored.
 */
#include "watchdogtimercontroller.h"

#include "settings/settingslayout.h"
#include "settings/xmlreadwritecontrollerbase.h"
#include "veskecmgrlinux.h"
#include "watchdogtimermgrlinux.h"

#include <QDebug>

#include <algorithm>
#include <limits>

namespace WatchDogTimer {

namespace {

dataB::XMLReadWriteControllerbase *store()
{
    return dataB::XMLReadWriteControllerbase::Inst();
}

// Failed re-arms: the first few in full, then one line a minute with their count.
constexpr std::chrono::milliseconds failureLogInterval{60000};
constexpr int failuresInFull = 3;
const QString failureLogKey = QStringLiteral("watchdog");

std::unique_ptr<iWatchdogTimerMgr> makeManager(WdtDrvierType driverType, QObject *parent)
{
    // Any driver type other than VESK_EC_DRIVER gets WatchdogTimerMgrLinux.
    if (driverType == VESK_EC_DRIVER)
        return std::make_unique<VeskEcMgrLinux>(parent);
    return std::make_unique<WatchdogTimerMgrLinux>(parent);
}

} // namespace

WatchDogTimerController::WatchDogTimerController(WdtDrvierType driverType, QObject *parent)
    : QObject(parent),
      m_manager(makeManager(driverType, this)),
      m_failureLog(failureLogInterval, &std::chrono::steady_clock::now,
                   QStringLiteral("Left out %1 more failed re-arms of the %2 in the last %3 s"), failuresInFull)
{
    m_rearmTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_rearmTimer, &QTimer::timeout, this, &WatchDogTimerController::WdtTickTimerHandler);
}

WatchDogTimerController::~WatchDogTimerController()
{
    // The timer stops first so that no tick re-arms the watchdog after the stop below.
    m_rearmTimer.stop();
    m_manager->StopWdtDriverDevice();
    m_manager->CloseWdtDriverDevice();
}

int WatchDogTimerController::rearmIntervalMs(int timeoutSeconds)
{
    // In milliseconds, so that small time-outs are re-armed before they run out. A manager
    // that cannot tell its time-out (0) is re-armed as if it had the shortest one.
    const qint64 seconds = std::max(timeoutSeconds, 1);
    // For example 60 s gives 24000 ms, so each re-arm comes with three fifths of the time-out
    // still left; 0 s gives 400 ms.
    const qint64 interval = seconds * 1000 * 2 / 5;
    return int(std::min<qint64>(interval, std::numeric_limits<int>::max()));
}

int WatchDogTimerController::retryIntervalMs(int timeoutSeconds)
{
    // A 60 s time-out retries after 1000 ms and a 1 s one after 400 ms, never later than a normal
    // re-arm.
    return std::min(1000, rearmIntervalMs(timeoutSeconds));
}

int WatchDogTimerController::currentRearmIntervalMs() const
{
    // 0 while no re-arm is scheduled, as when the setting has the watchdog disabled.
    return m_rearmTimer.isActive() ? m_rearmTimer.interval() : 0;
}

bool WatchDogTimerController::CheckDriverAvailibility()
{
    return m_manager->IsWdtDriverDeviceOpen();
}

bool WatchDogTimerController::DriverAvailibility()
{
    // Once the device has answered, m_driverFlag skips the check on later calls.
    if (m_driverFlag == 0) {
        if (!m_manager->IsWdtDriverDeviceOpen()) {
            store()->setDrvDependencySetting(0);
            qInfo("Driver Not Present");
            return false;
        }
        m_driverFlag = 1;
    }
    // Only stored: the service writes the capability record once, with its final values,
    // so the application never reads a half-filled one.
    store()->setDrvDependencySetting(1);
    return true;
}

bool WatchDogTimerController::init()
{
    // Without a driver the setting is not applied and the timer never starts.
    if (!DriverAvailibility())
        return false;
    applyStoredSetting();
    return true;
}

void WatchDogTimerController::applyStoredSetting()
{
    const dataB::AdvancedSettingValues setting = store()->getAdvanceSettingCopy();
    setManagerSettings(setting.alwaysShow != 0, setting.enableWdt != 0, setting.timeout, store()->getAppPath());
    // Configures at once rather than after a first timer period.
    WdtTickTimerHandler();
}

bool WatchDogTimerController::setManagerSettings(bool showAtStartUp, bool enabled, int timeoutSeconds,
                                                 const QString &applicationPath)
{
    // Remembered for WdtTickTimerHandler, which schedules re-arms only while the setting enables
    // the watchdog.
    m_armedBySetting = enabled;
    // The UTF-8 buffer lives until the end of this statement, so a manager that keeps the path
    // must copy it.
    return m_manager->SetAdvancedSettings(showAtStartUp, enabled, timeoutSeconds, applicationPath.toUtf8().constData());
}

void WatchDogTimerController::WdtTickTimerHandler()
{
    // Stopping first lets a call from a setting change restart the period from now.
    if (m_rearmTimer.isActive())
        m_rearmTimer.stop();
    const bool applied = m_manager->ConfigureWatchDogTimer();
    // Disabled by setting: the manager was asked to stop the watchdog, and nothing is rescheduled,
    // even when stopping failed.
    if (!m_armedBySetting)
        return;
    // Read after configuring, so a re-arm that restarted the countdown reports the time-out just
    // applied.
    const int timeout = m_manager->GetHwWDTTimeOutValue();
    if (!applied) {
        const int retryMs = retryIntervalMs(timeout);
        logFailedRearm(timeout, retryMs);
        m_rearmTimer.start(retryMs);
        return;
    }
    if (m_failedRearms > 0) {
        m_failureLog.settle(failureLogKey);
        qInfo("Watchdog re-armed after %d failed tries", m_failedRearms);
        m_failedRearms = 0;
    }
    // m_sinceRearm dates the last success for the failure log's "ms ago".
    m_sinceRearm.start();
    m_rearmTimer.start(rearmIntervalMs(timeout));
}

void WatchDogTimerController::logFailedRearm(int timeoutSeconds, int retryMs)
{
    // Counted even when the line is held back, so the count logged and the one reported on
    // recovery include suppressed failures.
    ++m_failedRearms;
    if (!m_failureLog.admit(failureLogKey))
        return;
    const QString since = m_sinceRearm.isValid() ? QStringLiteral("the last one %1 ms ago").arg(m_sinceRearm.elapsed())
                                                 : QStringLiteral("none since the service started");
    qCritical("Watchdog re-arm failed (%d in a row, %s, time-out %d s): trying again in %d ms", m_failedRearms,
              qUtf8Printable(since), timeoutSeconds, retryMs);
}

void WatchDogTimerController::onAdvancedSettingChange(int *setting, const QString &applicationPath,
                                                      AdvancedSettingsStatus &status)
{
    if (!setting)
        return;
    qInfo("Advanced Setting is Changed from Application");
    qInfo("Ready to change Advance Setting WdtEnabled %d timeoutvalue %d", setting[1], setting[2]);
    // setting[0] is always-show, [1] watchdog enabled and [2] the time-out; an out-of-range
    // time-out answers 0 with the watchdog's present state and changes nothing.
    status = timeoutAccepted("Advanced Setting change", setting[2]) ? ReloadSetting(setting, applicationPath)
                                                                    : statusNow(0);
}

bool WatchDogTimerController::timeoutAccepted(const char *request, int timeoutSeconds)
{
    // Both bounds are inclusive.
    if (timeoutSeconds >= settingslayout::minimumWatchdogTimeout
        && timeoutSeconds <= settingslayout::maximumWatchdogTimeout)
        return true;
    qWarning("%s refused: time-out %d s out of range %d-%d s, the watchdog keeps its setting", request, timeoutSeconds,
             settingslayout::minimumWatchdogTimeout, settingslayout::maximumWatchdogTimeout);
    return false;
}

AdvancedSettingsStatus WatchDogTimerController::statusNow(int result)
{
    AdvancedSettingsStatus status;
    status.result = result;
    // The manager's view of the device, not the requested setting.
    status.wdtEnabled = m_manager->GetHwWdtEnabled();
    status.restartEnabled = m_manager->GetRestartEnabled();
    return status;
}

AdvancedSettingsStatus WatchDogTimerController::ReloadSetting(int *setting, QString applicationPath)
{
    // Taken before the store changes, so the stored values can be put back if the file cannot be
    // written.
    const dataB::AdvancedSettingValues stored = store()->getAdvanceSettingCopy();
    const QString storedPath = store()->getAppPath();
    store()->setAppPath(applicationPath);
    store()->setAdvanceSetting(setting[1], setting[2]);

    if (!store()->writeXML(XMLFileType::ADVANCED_SETTINGS)) {
        // What the next start would read is what holds: memory and the watchdog keep the
        // stored setting, and the answer tells the application the change was not taken.
        store()->setAppPath(storedPath);
        store()->setAdvanceSetting(stored.enableWdt, stored.timeout);
        qCritical("Advanced Setting change not stored: the watchdog keeps WdtEnabled %d timeoutvalue %d",
                  stored.enableWdt, stored.timeout);
        return statusNow(0);
    }
    // The manager gets the new setting only once it is on disk.
    const bool result = setManagerSettings(setting[0] != 0, setting[1] != 0, setting[2], applicationPath);
    WdtTickTimerHandler();
    // Read once the setting is applied: the reply tells the state the watchdog is in now.
    const AdvancedSettingsStatus status = statusNow(result);
    qInfo("Status of Advance Setting change [%d] WDT Enable [%d] ShowStartUp[%d]", status.result, status.wdtEnabled,
          status.restartEnabled);
    return status;
}

void WatchDogTimerController::disable_watchdog_timer(int *setting, const QString &applicationPath,
                                                     AdvancedSettingsStatus &)
{
    if (!setting)
        return;
    qInfo("Disable watchdog timer immediately WdtEnabled %d timeoutvalue %d", setting[1], setting[2]);
    if (!timeoutAccepted("Disable watchdog timer", setting[2]))
        return;
    // Forces the watchdog off whatever setting[1] says and leaves the store and the status
    // argument untouched, so applyStoredSetting would bring the stored setting back.
    const bool result = setManagerSettings(setting[0] != 0, false, setting[2], applicationPath);
    // Read before the tick configures the manager, so the log shows the state from before the
    // stop.
    const bool wdtEnabled = m_manager->GetHwWdtEnabled();
    const bool restartEnabled = m_manager->GetRestartEnabled();
    WdtTickTimerHandler();
    qInfo("Status of Advance Setting [%d] WDT Enable [%d] ShowStartUp[%d]", result, wdtEnabled, restartEnabled);
}

} // namespace WatchDogTimer
