#pragma once

#include "patience.h"

#include <QEventLoop>
#include <QList>
#include <QObject>
#include <QTimer>

// How often an always-due timer of this thread had fired at each of the first `count`
// emissions of the sender's signal. The timer stands for one that comes due while the
// thread is busy (the watchdog's re-arm, a window's repaint). The thread's own event loop
// runs as a program's does (QEventLoop::exec), from the call until the last of those
// emissions or until patience runs out; what the signal answers to is queued beforehand.
template <typename Sender, typename Signal>
QList<int> dueTicksAtEmissions(const Sender *sender, Signal signal, int count)
{
    int ticks = 0;
    QTimer due;
    due.setInterval(0);
    QObject::connect(&due, &QTimer::timeout, &due, [&ticks] { ++ticks; });
    QEventLoop loop;
    QList<int> ticksAt;
    QObject::connect(sender, signal, &loop, [&] {
        ticksAt.append(ticks);
        if (ticksAt.size() == count)
            loop.quit();
    });
    QTimer::singleShot(patience::busyMachineMs, &loop, &QEventLoop::quit);
    due.start();
    loop.exec();
    return ticksAt;
}
