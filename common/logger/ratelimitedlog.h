#pragma once

#include <QHash>
#include <QMutex>
#include <QString>

#include <chrono>
#include <functional>

// Bounds what a flood of refused datagrams (or any other line a LAN host can cause
// at will) can write to the log. The first drop from a sender is logged in full by
// the caller; later ones from it are counted, and one summary line with the count
// is logged per sender and interval. Senders
// are kept up to a fixed number (beyond it they share one entry), so neither the
// log nor the memory grows with what a LAN host sends. Usable from any thread.
class RateLimitedLog
{
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    static constexpr std::chrono::milliseconds defaultInterval{10000};
    // For a line that repeats by design for as long as a state lasts (a partner that stays
    // down): a summary every 10 minutes.
    static constexpr std::chrono::milliseconds repeatedLineInterval{600000};
    static constexpr int maxSenders = 256;

    // The summary of datagrams that were dropped.
    static constexpr char droppedDatagrams[] = "Dropped %1 more datagrams from [%2] in the last %3 s";
    // The summary of sends that failed.
    static constexpr char failedSends[] = "Left out %1 more send errors to [%2] in the last %3 s";

    // summary: the summary line, with %1 the count, %2 the sender and %3 the seconds.
    // burst: how many lines of one sender an interval logs in full before it counts them
    // (a peer's real changes can come a few at a time: down, up and down again).
    explicit RateLimitedLog(std::chrono::milliseconds interval = defaultInterval,
                            Clock clock = &std::chrono::steady_clock::now,
                            QString summary = QString::fromLatin1(droppedDatagrams), int burst = 1);

    // Counts one drop from the sender. True when the caller is to log it in full;
    // false when it was only counted (the summary, when due, is logged here).
    bool admit(const QString &sender);
    // The sender's repeated line has stopped (the state that caused it ended): what was
    // counted is logged now, and the sender's next line is logged in full.
    void settle(const QString &sender);

private:
    struct Window {
        std::chrono::steady_clock::time_point start;
        int logged = 1;     // lines logged in full since the start
        qint64 counted = 0; // drops since the start that were not logged
    };

    void logSummary(const QString &sender, const Window &window, std::chrono::steady_clock::time_point now) const;
    // Ends every window that is over: a sender with drops counted gets its summary and
    // a new window, a quiet one is forgotten. Run once per interval.
    void sweep(std::chrono::steady_clock::time_point now);

    const std::chrono::milliseconds interval;
    const Clock clock;
    const QString summary;
    const int burst;

    QMutex mutex; // guards everything below
    QHash<QString, Window> windows;
    std::chrono::steady_clock::time_point lastSweep;
};
