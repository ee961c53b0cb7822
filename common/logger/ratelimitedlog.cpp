/*
 * Keeps one Window per sender in a hash under a mutex. admit() decides for each line whether it is
 * logged in full or only counted, and ends a sender's window once its interval is over. It also
 * runs sweep() at most once per interval, so a sender that fell silent while counted still gets
 * its summary.
 */
#include "ratelimitedlog.h"

#include <QDebug>

namespace {

const QString otherSenders = QStringLiteral("other senders");

} // namespace

RateLimitedLog::RateLimitedLog(std::chrono::milliseconds interval, Clock clock, QString summary, int burst)
    : interval(interval), clock(std::move(clock)), summary(std::move(summary)), burst(burst), lastSweep(this->clock())
{
}

bool RateLimitedLog::admit(const QString &sender)
{
    QMutexLocker lock(&mutex);
    const std::chrono::steady_clock::time_point now = clock();
    if (now - lastSweep >= interval)
        sweep(now);

    QString key = sender;
    // Once maxSenders entries exist, every new name shares the entry under otherSenders, so new
    // senders add at most that one entry.
    if (!windows.contains(key) && windows.size() >= maxSenders)
        key = otherSenders;
    const auto found = windows.find(key);
    if (found == windows.end()) {
        windows.insert(key, {now, 1, 0});
        return true;
    }
    Window &window = *found;
    if (now - window.start < interval) {
        // With burst 3, a sender's first line opens the window and the next two are logged as
        // well. The fourth and later are counted, and once one is counted no later line of that
        // window is logged in full.
        if (window.logged < burst && window.counted == 0) {
            ++window.logged;
            return true;
        }
        ++window.counted;
        return false;
    }
    if (window.counted == 0) { // quiet for a whole interval: logged as a first drop
        window = {now, 1, 0};
        return true;
    }
    ++window.counted;
    logSummary(key, window, now);
    // Setting logged to burst makes the new window count from its first line instead of logging
    // more lines in full.
    window = {now, burst, 0}; // a flood goes on: counted only
    return false;
}

void RateLimitedLog::settle(const QString &sender)
{
    QMutexLocker lock(&mutex);
    const auto found = windows.find(sender);
    if (found == windows.end())
        return;
    if (found->counted != 0)
        logSummary(sender, *found, clock());
    windows.erase(found);
}

void RateLimitedLog::logSummary(const QString &sender, const Window &window,
                                std::chrono::steady_clock::time_point now) const
{
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(now - window.start).count();
    qWarning("%s", qUtf8Printable(summary.arg(qlonglong(window.counted)).arg(sender).arg(qlonglong(seconds))));
}

void RateLimitedLog::sweep(std::chrono::steady_clock::time_point now)
{
    lastSweep = now;
    for (auto it = windows.begin(); it != windows.end();) {
        if (now - it->start < interval) {
            ++it;
            continue;
        }
        if (it->counted == 0) { // quiet since its last line: forgotten
            it = windows.erase(it);
            continue;
        }
        logSummary(it.key(), *it, now);
        *it = {now, burst, 0};
        ++it;
    }
}
