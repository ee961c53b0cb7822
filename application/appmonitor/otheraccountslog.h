#pragma once

#include "logger/ratelimitedlog.h"

#include <QByteArray>
#include <QHash>

#include <chrono>

namespace appMonitor {

// Tells the log how many processes of other accounts were left out of each monitored
// program: a line when that number changes, at most one per program and interval
// (another account decides how often it changes), and the latest number always reaches
// the log within an interval. Used by the probe thread only.
class OtherAccountsLog
{
public:
    static constexpr std::chrono::milliseconds interval = RateLimitedLog::defaultInterval;

    // The number left out of every monitored program in one probe cycle, 0 included;
    // programs no longer named are forgotten.
    void report(const QHash<QByteArray, int> &leftOut);

private:
    struct Line {
        int count = 0;
        std::chrono::steady_clock::time_point written;
    };

    QHash<QByteArray, Line> lines_; // the last line of each program
};

} // namespace appMonitor
