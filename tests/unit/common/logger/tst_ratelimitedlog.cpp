// The bounded logging of dropped datagrams, on an injected clock.

#include "messagecapture.h"

#include "logger/ratelimitedlog.h"

#include <QTest>

#include <chrono>
#include <memory>

using namespace std::chrono_literals;

namespace {

// A steady clock the test moves by hand.
struct ManualClock {
    std::shared_ptr<std::chrono::steady_clock::time_point> now =
        std::make_shared<std::chrono::steady_clock::time_point>();
    RateLimitedLog::Clock clock() const
    {
        return [now = now] { return *now; };
    }
    void advance(std::chrono::milliseconds step) { *now += step; }
};

// How many of count drops from the sender the caller was told to log.
int admitted(RateLimitedLog &log, const QString &sender, int count)
{
    int logged = 0;
    for (int i = 0; i < count; ++i)
        logged += log.admit(sender) ? 1 : 0;
    return logged;
}

} // namespace

class TestRateLimitedLog : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void floodGivesOneLineAndOneSummaryPerInterval()
    {
        ManualClock clock;
        RateLimitedLog drops(10s, clock.clock());
        MessageCapture log;

        // 1,500 a second from one host for 25 s: the first logged, then one count per 10 s.
        int logged = 0;
        for (int second = 0; second < 25; ++second) {
            logged += admitted(drops, QStringLiteral("10.0.0.9"), 1500);
            clock.advance(1s);
        }
        QCOMPARE(logged, 1);
        QCOMPARE(log.messages(QtWarningMsg),
                 (QStringList{"Dropped 14999 more datagrams from [10.0.0.9] in the last 10 s",
                              "Dropped 15000 more datagrams from [10.0.0.9] in the last 10 s"}));
    }

    // A burst lets a peer's few real changes through in full; a flood still gets the burst
    // and then one summary per interval.
    void aBurstIsLoggedInFullThenCounted()
    {
        ManualClock clock;
        RateLimitedLog lines(10s, clock.clock(), QStringLiteral("Left out %1 lines of [%2] in %3 s"), 3);
        MessageCapture log;

        QCOMPARE(admitted(lines, QStringLiteral("10.0.0.7"), 3), 3);
        clock.advance(11s);
        QCOMPARE(admitted(lines, QStringLiteral("10.0.0.7"), 2), 2);
        QCOMPARE(admitted(lines, QStringLiteral("10.0.0.9"), 1000), 3);
        clock.advance(10s);
        QCOMPARE(admitted(lines, QStringLiteral("10.0.0.9"), 1), 0);
        QCOMPARE(log.messages(QtWarningMsg), QStringList{"Left out 997 lines of [10.0.0.9] in 10 s"});
    }

    void eachSenderIsLoggedOnItsOwn()
    {
        ManualClock clock;
        RateLimitedLog drops(10s, clock.clock());
        MessageCapture log;
        QVERIFY(drops.admit(QStringLiteral("10.0.0.1")));
        QVERIFY(drops.admit(QStringLiteral("10.0.0.2")));
        QCOMPARE(admitted(drops, QStringLiteral("10.0.0.1"), 4), 0);

        // Once the interval is over, the pending count is logged at the next drop of any
        // sender, and that sender's next drops count towards its next summary; a sender
        // quiet since its first drop is forgotten, so its next drop is a first again.
        clock.advance(11s);
        QVERIFY(drops.admit(QStringLiteral("10.0.0.3")));
        QCOMPARE(log.messages(QtWarningMsg), QStringList{"Dropped 4 more datagrams from [10.0.0.1] in the last 11 s"});
        QVERIFY(!drops.admit(QStringLiteral("10.0.0.1")));
        QVERIFY(drops.admit(QStringLiteral("10.0.0.2")));
        QVERIFY(!drops.admit(QStringLiteral("10.0.0.2")));

        // A drop long after the sweep, from a sender with a count: its summary, then counting on.
        clock.advance(25s);
        QVERIFY(!drops.admit(QStringLiteral("10.0.0.1")));
        QVERIFY(log.messages(QtWarningMsg)
                    .contains(QStringLiteral("Dropped 1 more datagrams from [10.0.0.1] in the last 25 s")));
    }

    // A line that repeats while a state lasts: the first, a summary per interval, the rest of
    // the count when the state ends, and the next time it begins its first line in full.
    void aSettledSenderGetsItsCountAndStartsAfresh()
    {
        ManualClock clock;
        RateLimitedLog lines(600s, clock.clock(), QStringLiteral("Left out %1 more lines of [%2] in the last %3 s"));
        MessageCapture log;
        const QString partner = QStringLiteral("0123456789abcdef0123456789abcdef");
        int logged = 0;
        for (int check = 0; check < 450; ++check) { // 15 minutes of a verdict every 2 s
            logged += lines.admit(partner) ? 1 : 0;
            clock.advance(2s);
        }
        QCOMPARE(logged, 1);
        lines.settle(partner);
        lines.settle(partner); // nothing left to log
        lines.settle(QStringLiteral("never seen"));
        QCOMPARE(log.messages(QtWarningMsg),
                 (QStringList{"Left out 299 more lines of [0123456789abcdef0123456789abcdef] in the last 600 s",
                              "Left out 150 more lines of [0123456789abcdef0123456789abcdef] in the last 300 s"}));
        QVERIFY(lines.admit(partner));
        QVERIFY(!lines.admit(partner));
    }

    void sendersBeyondTheBoundShareOneEntry()
    {
        ManualClock clock;
        RateLimitedLog drops(10s, clock.clock());
        MessageCapture log;
        int logged = 0;
        for (int i = 0; i < 5000; ++i)
            logged += admitted(drops, QStringLiteral("10.1.%1.%2").arg(i / 250).arg(i % 250), 3);
        QCOMPARE(logged, RateLimitedLog::maxSenders + 1); // the last one for all the others

        clock.advance(10s);
        drops.admit(QStringLiteral("10.9.9.9"));
        const QStringList summaries = log.messages(QtWarningMsg);
        QCOMPARE(summaries.size(), RateLimitedLog::maxSenders + 1);
        QVERIFY(summaries.contains(QStringLiteral("Dropped %1 more datagrams from [other senders] in the last 10 s")
                                       .arg((5000 - RateLimitedLog::maxSenders) * 3 - 1)));
    }
};

QTEST_GUILESS_MAIN(TestRateLimitedLog)
#include "tst_ratelimitedlog.moc"
