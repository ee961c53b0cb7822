#pragma once

#include "logger/ratelimitedlog.h"

#include <QObject>
#include <QSocketNotifier>

#include <memory>

class SingleInstanceLock;

// Hears the second starts of this program by its account on the single-instance lock's
// socket: each connection of the account is one, and secondStart() is emitted so the
// window can show itself. Connections of other accounts are closed and logged, at a
// bounded rate. Nothing while the lock is not held. GUI thread.
class SecondStartListener : public QObject
{
    Q_OBJECT

public:
    explicit SecondStartListener(const SingleInstanceLock &lock, QObject *parent = nullptr);

Q_SIGNALS:
    void secondStart();

private:
    void acceptPending();

    int listening;
    std::unique_ptr<QSocketNotifier> notifier;
    RateLimitedLog refusalLog;
};
