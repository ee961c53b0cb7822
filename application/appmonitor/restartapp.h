#pragma once

#include "appmonitor/wdtapplication.h"

#include <QElapsedTimer>
#include <QString>

#include <chrono>

namespace appMonitor {

// A pending restart of a hung application: the record as it was when the hang was
// found and when that was, on a monotonic clock, so a hang across midnight or a
// clock change times out like any other.
class RestartApp
{
public:
    explicit RestartApp(const Wdt_Application &application);

    Wdt_Application getWdtApp() const;
    QString getName() const;
    // How long a restarted program may take to show its new process (a shell still
    // starting it, or a name not yet read again) before "no process" counts as its state.
    static constexpr std::chrono::seconds newCopyGrace{30};

    bool getRestartCompleted() const;
    // Marks the restart as handed over; the grace for the new copy starts now.
    void setRestartCompleted(bool completed);
    // True from the hand-over until the grace has passed.
    bool awaitsNewCopy() const;
    // True while time remains: TimeOutValue minus the whole seconds elapsed is above 0.
    bool GetTimeDifference() const;

    // Pending restarts are told apart by name.
    bool operator==(const RestartApp &other) const;

private:
    Wdt_Application application_;
    QElapsedTimer start_;
    QElapsedTimer handedOver_;
    bool restartCompleted_ = false;
};

} // namespace appMonitor
