/*
 * Counts left-out addresses with the time each was last heard, plus the set heard since the log
 * interval began. leftOut, listed, clear and review each end in tellCount, which emits
 * countChanged only when the count differs from the one last told. The timer runs only while
 * something is counted or waits to be logged.
 */
#include "unlistedplayers.h"

UnlistedPlayers::UnlistedPlayers(int rows, Clock clock, QObject *parent)
    : QObject(parent), rows(rows), clock(std::move(clock))
{
    timer.setInterval(1000);
    connect(&timer, &QTimer::timeout, this, &UnlistedPlayers::review);
}

void UnlistedPlayers::leftOut(quint32 address)
{
    const TimePoint now = clock();
    // A new address beyond maxCounted is dropped, but one already counted is still refreshed.
    if (!lastHeard.contains(address) && lastHeard.size() >= maxCounted)
        return;
    // The interval starts at the first address after the last summary, so a quiet spell does not
    // count toward logInterval.
    if (heardThisInterval.isEmpty())
        intervalStart = now;
    lastHeard.insert(address, now);
    heardThisInterval.insert(address);
    if (!timer.isActive())
        timer.start();
    tellCount();
}

void UnlistedPlayers::listed(quint32 address)
{
    if (lastHeard.remove(address) > 0)
        tellCount();
}

void UnlistedPlayers::clear()
{
    lastHeard.clear();
    heardThisInterval.clear();
    timer.stop();
    tellCount();
}

void UnlistedPlayers::review()
{
    const TimePoint now = clock();
    for (auto heard = lastHeard.begin(); heard != lastHeard.end();) {
        if (now - heard.value() >= forgetAfter)
            heard = lastHeard.erase(heard);
        else
            ++heard;
    }
    if (!heardThisInterval.isEmpty() && now - intervalStart >= logInterval) {
        qWarning("%lld VYXs heard in the last %lld s are not listed: the table holds at most %d players",
                 qlonglong(heardThisInterval.size()),
                 qlonglong(std::chrono::duration_cast<std::chrono::seconds>(now - intervalStart).count()), rows);
        heardThisInterval.clear();
    }
    if (lastHeard.isEmpty() && heardThisInterval.isEmpty())
        timer.stop();
    tellCount();
}

void UnlistedPlayers::tellCount()
{
    if (count() == toldCount)
        return;
    toldCount = count();
    Q_EMIT countChanged(toldCount);
}
