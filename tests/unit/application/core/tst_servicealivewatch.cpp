// The service-alive rule on a clock the test moves.

#include "core/servicealivewatch.h"

#include <QTest>

using wdt::ServiceAliveWatch;

class TestServiceAliveWatch : public QObject
{
    Q_OBJECT

private:
    // The test's clock reading in milliseconds; each test sets it before building a watch, because
    // the watch takes its starting reading when it is built or given a clock.
    qint64 nowMs = 0;
    ServiceAliveWatch::Clock clock()
    {
        // The lambda reads nowMs through this, so each later change to nowMs is what the watch
        // sees; the test object has to outlive every watch built on it.
        return [this] { return nowMs; };
    }

private Q_SLOTS:
    void missingAfterMoreThanSixtySeconds_data()
    {
        QTest::addColumn<qint64>("silenceMs");
        QTest::addColumn<bool>("missing");
        QTest::newRow("none") << qint64(0) << false;
        // The boundary case: a silence of exactly 60000 ms is not yet missing, so the rule is
        // strictly more than sixty seconds.
        QTest::newRow("exactly 60 s") << qint64(60000) << false;
        QTest::newRow("just over 60 s") << qint64(60001) << true;
        QTest::newRow("61 s") << qint64(61000) << true;
        QTest::newRow("a day") << qint64(86400000) << true;
    }

    void missingAfterMoreThanSixtySeconds()
    {
        QFETCH(qint64, silenceMs);
        // Starting at 7000 rather than 0 shows that the count runs from construction: with a
        // silence of 60000 the clock reads 67000, yet the watch is not missing.
        nowMs = 7000;
        const ServiceAliveWatch watch(clock());
        nowMs += silenceMs;
        QTEST(watch.isMissing(), "missing");
    }

    void eachNoticeStartsTheCountAgain()
    {
        nowMs = 0;
        ServiceAliveWatch watch(clock());
        for (int notice = 0; notice < 3; ++notice) {
            // Three steps of 50000 ms make 150000 ms in all, well past sixty seconds, and the
            // watch is never missing because each notice resets the count.
            nowMs += 50000;
            QVERIFY(!watch.isMissing());
            watch.noticeReceived();
        }
        // After the last notice the clock reads 150000, and this moves it to 210001, one
        // millisecond past the limit.
        nowMs += 60001;
        QVERIFY(watch.isMissing());
        watch.noticeReceived();
        QVERIFY(!watch.isMissing());
    }

    void anotherClockStartsTheCountOnIt()
    {
        nowMs = 0;
        ServiceAliveWatch watch;
        // setClock takes its starting reading from the new clock, which reads 0 here, so 60000 is
        // still within the limit and 60001 is not.
        watch.setClock(clock());
        nowMs = 60000;
        QVERIFY(!watch.isMissing());
        nowMs = 60001;
        QVERIFY(watch.isMissing());
    }
};

QTEST_GUILESS_MAIN(TestServiceAliveWatch)
#include "tst_servicealivewatch.moc"
