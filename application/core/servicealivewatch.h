#pragma once

#include <QtGlobal>

#include <functional>

namespace wdt {

// Whether the service still shows signs of life: it counts as missing once more
// than 60 s have passed since its last notice (or since the watch began). The
// count runs on a monotonic clock, so setting the system clock neither raises
// nor hides a missing service.
class ServiceAliveWatch
{
public:
    static constexpr qint64 silenceLimitMs = 60 * 1000;

    // Milliseconds on a clock that never goes back.
    using Clock = std::function<qint64()>;
    static qint64 steadyMilliseconds();

    explicit ServiceAliveWatch(Clock clock = steadyMilliseconds);

    // The count starts again on the new clock.
    void setClock(Clock clock);
    void noticeReceived();
    bool isMissing() const;

private:
    Clock clock_;
    qint64 lastNoticeMs_;
};

} // namespace wdt
