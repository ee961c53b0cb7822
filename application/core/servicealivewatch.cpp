/*
 * Decides whether the service has gone silent by comparing an injectable millisecond clock with
 * the time of its last notice.
 */
#include "servicealivewatch.h"

#include <chrono>
#include <utility>

namespace wdt {

qint64 ServiceAliveWatch::steadyMilliseconds()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

ServiceAliveWatch::ServiceAliveWatch(Clock clock) : clock_(std::move(clock)), lastNoticeMs_(clock_()) {}

void ServiceAliveWatch::setClock(Clock clock)
{
    clock_ = std::move(clock);
    noticeReceived();
}

void ServiceAliveWatch::noticeReceived()
{
    lastNoticeMs_ = clock_();
}

bool ServiceAliveWatch::isMissing() const
{
    // The limit is strictly more than 60000 ms: after a notice at 1000, the service counts as
    // missing from 61001 on.
    return clock_() - lastNoticeMs_ > silenceLimitMs;
}

} // namespace wdt
