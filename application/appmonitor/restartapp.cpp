/*
 * Keeps a copy of the hung application's record with two monotonic timers: one runs from
 * construction for the time-out, the other from the hand-over for the new-copy grace.
 */
#include "restartapp.h"

#include "protocol/fixedfield.h"

namespace appMonitor {

RestartApp::RestartApp(const Wdt_Application &application) : application_(application)
{
    start_.start();
}

Wdt_Application RestartApp::getWdtApp() const
{
    return application_;
}

QString RestartApp::getName() const
{
    return QString::fromUtf8(fixedfield::text(application_.Name));
}

bool RestartApp::getRestartCompleted() const
{
    return restartCompleted_;
}

void RestartApp::setRestartCompleted(bool completed)
{
    restartCompleted_ = completed;
    if (completed)
        handedOver_.start();
}

bool RestartApp::awaitsNewCopy() const
{
    // The flag is tested first, so the hand-over timer is read only after
    // setRestartCompleted(true) has started it.
    return restartCompleted_ && handedOver_.elapsed() < std::chrono::milliseconds(newCopyGrace).count();
}

bool RestartApp::GetTimeDifference() const
{
    // Seconds are truncated: with TimeOutValue 60, 59.9 s elapsed leaves 1 and still counts as
    // time remaining.
    const qint64 remaining = qint64(application_.TimeOutValue) - start_.elapsed() / 1000;
    return remaining > 0;
}

bool RestartApp::operator==(const RestartApp &other) const
{
    return getName() == other.getName();
}

} // namespace appMonitor
