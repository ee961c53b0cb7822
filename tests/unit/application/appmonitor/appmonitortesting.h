#pragma once

// Building blocks shared by the application monitor's tests.

#include "applicationstorefiles.h"
#include "appmonitor/appmonitorlinux.h"
#include "appmonitor/wdtapplicationdata.h"
#include "appmonitor/wdtapplicationmanager.h"
#include "monitoredprogram.h"
#include "programdirectory.h"
#include "settings/xmlreadwritecontroller.h"

#include <QList>

#include <memory>

namespace appmonitortesting {

using namespace std::chrono_literals;

// Fast enough for tests: 200 ms between probe cycles, restarts checked every 100 ms.
inline const appMonitor::MonitorTiming fastTiming{200ms, 100ms};

inline Wdt_Application record(const QString &name, const QString &path, int timeout = 300, int failureMax = 0)
{
    appMonitor::WDTApplicationData application(name, path);
    application.TimeOutValue = timeout;
    application.FailureMax = failureMax;
    application.MonitoringEnabled = true;
    application.LedMonitoringEnabled = true;
    return application.getApp();
}

inline Wdt_Application record(const MonitoredProgram &program, int timeout = 300, int failureMax = 0)
{
    return record(program.name(), program.directory(), timeout, failureMax);
}

inline std::unique_ptr<appMonitor::AppMonitorLinux> startMonitor(QList<Wdt_Application> records)
{
    return std::make_unique<appMonitor::AppMonitorLinux>(records.data(), int(records.size()), nullptr, nullptr,
                                                         fastTiming);
}

// The monitor reports to the application manager, which is built on the settings
// store: the store reads its files from this directory.
inline void useStoreIn(const ProgramDirectory &dir)
{
    installApplicationStoreFiles(dir);
    data::XMLReadWriteController::setProgramDirectory(dir.path());
}

// A monitor the application manager works on, as the main controller sets it up;
// detached before it goes, since nothing may reach it afterwards.
class AttachedMonitor
{
public:
    explicit AttachedMonitor(const QList<Wdt_Application> &records) : monitor_(startMonitor(records))
    {
        appMonitor::WDTApplicationManager::Inst()->setAppMonitor(monitor_.get());
    }
    ~AttachedMonitor() { appMonitor::WDTApplicationManager::Inst()->setAppMonitor(nullptr); }

    appMonitor::AppMonitorLinux &get() const { return *monitor_; }

private:
    std::unique_ptr<appMonitor::AppMonitorLinux> monitor_;
};

// The monitor's record of application i, as the manager would read it.
inline appMonitor::WDTApplicationData entry(appMonitor::AppMonitorLinux &monitor, int i)
{
    appMonitor::WDTApplicationData application{QString(), QString()};
    if (i < monitor.getCurrentNumApps())
        application.setApp(monitor.getAppsList()[i]);
    return application;
}

inline APPLICATION_STATE stateOf(appMonitor::AppMonitorLinux &monitor, int i)
{
    return entry(monitor, i).getState();
}

inline int failureCountOf(appMonitor::AppMonitorLinux &monitor, int i)
{
    return entry(monitor, i).getFailureCount();
}

} // namespace appmonitortesting
