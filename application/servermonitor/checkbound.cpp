/*
 * Bounds each step of one server check by the remaining whole-check deadline and by the monitor's
 * keep-running flag, checking both every 50 ms while a Qt event loop or a condition variable
 * waits.
 */
#include "checkbound.h"

#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <chrono>

namespace serverMonitor {

namespace {

// How soon a wait notices that the monitor stops.
constexpr int stopPollMs = 50;

} // namespace

CheckBound::CheckBound(int wholeCheckMs, const std::atomic_bool *running) : deadline(wholeCheckMs), keepRunning(running)
{
}

bool CheckBound::isOver() const
{
    // With a null flag, only the deadline counts.
    return deadline.hasExpired() || (keepRunning && !*keepRunning);
}

int CheckBound::waitMs(int stepMs) const
{
    if (isOver())
        return 0;
    // With 300 ms left and a step of 1000, the wait is 300; with 2000 ms left, it is 1000.
    return int(std::clamp<qint64>(deadline.remainingTime(), 0, stepMs));
}

bool CheckBound::run(QEventLoop &loop, int stepMs) const
{
    const QDeadlineTimer stepEnd(waitMs(stepMs));
    // A zero wait expires at once, so the loop is never entered and the step counts as cut short.
    if (stepEnd.hasExpired())
        return false;
    bool leftByBound = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (stepEnd.hasExpired() || isOver()) {
            leftByBound = true;
            loop.quit();
        }
    });
    poll.start(stopPollMs);
    loop.exec();
    return !leftByBound;
}

bool CheckBound::wait(std::condition_variable &condition, std::unique_lock<std::mutex> &lock, int stepMs,
                      const std::function<bool()> &done) const
{
    const QDeadlineTimer stepEnd(waitMs(stepMs));
    while (!done()) {
        if (stepEnd.hasExpired() || isOver())
            return false;
        // Slices of at most 50 ms let a stop or the end of the step be seen soon after it happens.
        condition.wait_for(lock, std::chrono::milliseconds(std::min<qint64>(stopPollMs, stepEnd.remainingTime())));
    }
    return true;
}

} // namespace serverMonitor
