#pragma once

#include "appmonitor/wdtapplication.h"

#include <QElapsedTimer>
#include <QString>

namespace appMonitor {

// A pending restart of a hung application: the record as it was when the hang was
// found (its FailureCount holds the earlier hangs) and when that was, on a
// monotonic clock, so a hang across midnight or a clock change times out like any other.
class RestartApp
{
public:
    explicit RestartApp(const Wdt_Application &application);

    Wdt_Application getWdtApp() const;
    QString getName() const;
    bool getRestartCompleted() const;
    void setRestartCompleted(bool completed);
    // True while time remains: TimeOutValue minus the whole seconds elapsed is above 0.
    bool GetTimeDifference() const;

    // Pending restarts are told apart by name.
    bool operator==(const RestartApp &other) const;

private:
    Wdt_Application application_;
    QElapsedTimer start_;
    bool restartCompleted_ = false;
};

} // namespace appMonitor
