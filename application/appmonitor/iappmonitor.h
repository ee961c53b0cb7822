#pragma once

#include "appmonitor/wdtapplication.h"

#include <QtPlugin>

#include <string>

namespace appMonitor {

// What the application manager needs of an application monitor.
class iAppMonitor
{
public:
    // The records in list order, getCurrentNumApps() of them; valid until the next call.
    virtual Wdt_Application *getAppsList() = 0;
    virtual ~iAppMonitor() = default;
    virtual int getApplicationLimit() = 0;
    // Adds the application, or replaces the one with that name.
    virtual void addOrOverrideApplication(std::string name, std::string path, int timeout, int failureMax,
                                          bool monitoring, bool ledMonitoring) = 0;
    virtual void removeApplication(std::string name) = 0;
    virtual bool containsApplication(std::string name) = 0;
    virtual int getCurrentNumApps() = 0;
    // 0 all off, 1 all on, 2 stop the probes.
    virtual void stopMonitorAll(int mode) = 0;
    // Releases what getAppsList() handed out.
    virtual void freeApplist() {}
};

} // namespace appMonitor

Q_DECLARE_INTERFACE(appMonitor::iAppMonitor, "iAppMonitor")
