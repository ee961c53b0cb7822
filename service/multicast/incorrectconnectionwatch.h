#pragma once

#include "protocol/announcerbindings.h"

#include <chrono>
#include <optional>

namespace multicast {

// Whether players are cabled wrongly: another player shows a listed player's display at
// the same port position. Every announcement of such a player reports it again, so the
// condition holds while reports keep coming and has cleared once none came for a few
// announcement periods. The application is told when the condition begins, not at every
// report: a warning the person closed stays closed until the condition clears and comes
// back. A value type on a monotonic clock; its owner guards it.
class IncorrectConnectionWatch
{
public:
    using TimePoint = std::chrono::steady_clock::time_point;

    static constexpr std::chrono::seconds clearsAfter = announcement::AnnouncerBindings::moveAfter;

    // Notes an announcement heard at now that reports the condition; true when the
    // condition begins with it.
    bool reportedAt(TimePoint now)
    {
        const bool begins = !isActive(now);
        lastReported = now;
        return begins;
    }
    bool isActive(TimePoint now) const { return lastReported && now - *lastReported < clearsAfter; }

private:
    std::optional<TimePoint> lastReported;
};

} // namespace multicast
