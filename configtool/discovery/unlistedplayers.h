#pragma once

#include <QHash>
#include <QObject>
#include <QSet>
#include <QTimer>

#include <chrono>
#include <functional>

// The players the discovery table has no row for because every row is taken, counted by the
// address they announce from (one host announcing key after key is one): the window says how
// many are heard, and the log says it once per interval rather than a line for each. A player
// counts until it has been silent for forgetAfter or gets a row. At most maxCounted addresses
// are kept, so a host announcing from forged addresses cannot grow it without end. GUI thread.
class UnlistedPlayers : public QObject
{
    Q_OBJECT

public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    // Players announce themselves every 1 to 1.5 s: a few lost announcements do not end one.
    static constexpr std::chrono::seconds forgetAfter{10};
    static constexpr std::chrono::seconds logInterval{10};
    static constexpr int maxCounted = 1024;

    explicit UnlistedPlayers(int rows, Clock clock = &std::chrono::steady_clock::now, QObject *parent = nullptr);

    // A player announcing from the address was left out.
    void leftOut(quint32 address);
    // The address has a row now.
    void listed(quint32 address);
    void clear();
    // Players left out and heard within forgetAfter.
    int count() const { return int(lastHeard.size()); }

Q_SIGNALS:
    void countChanged(int count);

private:
    using TimePoint = std::chrono::steady_clock::time_point;
    // Once a second while any is counted: forgets the silent, logs the interval's summary.
    void review();
    void tellCount();

    const int rows;
    const Clock clock;
    QTimer timer;
    QHash<quint32, TimePoint> lastHeard;
    QSet<quint32> heardThisInterval; // for the log's summary
    TimePoint intervalStart;
    int toldCount = 0;
};
