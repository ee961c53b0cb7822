#include "pacedcall.h"

PacedCall::PacedCall(std::chrono::milliseconds length, std::function<void()> action) : action(std::move(action))
{
    interval.setSingleShot(true);
    interval.setInterval(length);
    QObject::connect(
        &interval, &QTimer::timeout, &interval,
        [this] {
            if (pending)
                run();
        },
        Qt::DirectConnection);
}

void PacedCall::request()
{
    if (interval.isActive())
        pending = true;
    else
        run();
}

void PacedCall::run()
{
    pending = false;
    // Started first: a request made by the action itself waits for the next interval.
    interval.start();
    action();
}
