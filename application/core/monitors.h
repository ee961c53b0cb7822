#pragma once

#include "appmonitor/appmonitorlinux.h"
#include "servermonitor/servermonitor.h"

#include <memory>
#include <optional>

namespace wdt {

// The application and server monitors as the main window owns them: built from the
// stored lists, handed to the main controller once, and stopped and deleted when the
// owner goes, so the managers never keep a monitor that is gone. GUI thread only.
class Monitors
{
public:
    Monitors() = default;
    Monitors(const Monitors &) = delete;
    Monitors &operator=(const Monitors &) = delete;
    ~Monitors();

    // The application monitor from the stored applications; with a timing (a platform
    // with server monitoring) also the port table and the server monitor. Then the
    // main controller's init, which sends the start-up requests.
    void start(const std::optional<serverMonitor::ServerMonitorTiming> &serverTiming);

private:
    std::unique_ptr<appMonitor::AppMonitorLinux> appMonitor_;
    std::unique_ptr<serverMonitor::ServerMonitor> serverMonitor_;
};

} // namespace wdt
