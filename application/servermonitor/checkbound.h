#pragma once

#include <QDeadlineTimer>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <limits>
#include <mutex>

class QEventLoop;

namespace serverMonitor {

// How long the check of one server may still take: a deadline for the whole check
// (connections, redirects, answers, lookups, pings), and the monitor's keep-running
// flag, whose stop ends a check under way within a moment. A value: each step of a
// check, in the check's own thread, asks its copy.
class CheckBound
{
public:
    // keepRunning may be null: only the deadline ends the check then.
    CheckBound(int wholeCheckMs, const std::atomic_bool *keepRunning);

    // True once the deadline has passed or the monitor is stopping.
    bool isOver() const;
    // What a step bounded by stepMs may wait: stepMs, cut to what is left of the check; 0 once it is over.
    int waitMs(int stepMs) const;
    // Runs the loop until it quits, or until stepMs have passed or the check is over;
    // false in the latter cases (the loop was left by this bound).
    bool run(QEventLoop &loop, int stepMs = std::numeric_limits<int>::max()) const;
    // Waits on the condition, its mutex held by lock, until done() holds, or until stepMs
    // have passed or the check is over; done()'s last value.
    bool wait(std::condition_variable &condition, std::unique_lock<std::mutex> &lock, int stepMs,
              const std::function<bool()> &done) const;

private:
    QDeadlineTimer deadline;
    const std::atomic_bool *keepRunning;
};

} // namespace serverMonitor
