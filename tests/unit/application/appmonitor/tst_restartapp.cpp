// A pending restart: when its time-out has passed, and what it keeps of the record.

#include "patience.h"

#include "appmonitor/restartapp.h"
#include "appmonitor/wdtapplicationdata.h"

#include <QElapsedTimer>
#include <QTest>

using appMonitor::RestartApp;
using appMonitor::WDTApplicationData;

namespace {

// Builds the raw record through WDTApplicationData so each restart starts from a known time-out
// and a failure count of 3, which keepsTheRecordAsItWas later reads back.
Wdt_Application application(const QString &name, int timeout)
{
    WDTApplicationData record(name, QStringLiteral("/opt/player"));
    record.TimeOutValue = timeout;
    record.FailureCount = 3;
    return record.getApp();
}

} // namespace

class TestRestartApp : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void isDueOnlyOnceTheTimeOutHasPassed()
    {
        QElapsedTimer clock;
        clock.start();
        // The clock starts before the restart exists, so an elapsed time of at least 1000 ms at
        // the end proves that the one-second time-out did not end early.
        const RestartApp restart(application(QStringLiteral("player"), 1));
        QVERIFY(restart.GetTimeDifference());
        // Polls until GetTimeDifference turns false, failing if patience::busyMachineMs passes
        // first.
        QTRY_VERIFY_WITH_TIMEOUT(!restart.GetTimeDifference(), patience::busyMachineMs);
        QVERIFY(clock.elapsed() >= 1000);
    }

    void timeOutsThatLeaveNoTime_data()
    {
        QTest::addColumn<int>("timeout");
        QTest::newRow("zero") << 0;
        QTest::newRow("negative") << -5;
    }

    void timeOutsThatLeaveNoTime()
    {
        QFETCH(int, timeout);
        // A zero or negative time-out leaves nothing to wait for, so a freshly built restart is
        // already due.
        QVERIFY(!RestartApp(application(QStringLiteral("player"), timeout)).GetTimeDifference());
    }

    void keepsTheRecordAsItWas()
    {
        // The non-ASCII name checks that the record's text field gives back the same characters.
        RestartApp restart(application(QStringLiteral("Plâyer"), 60));
        QCOMPARE(restart.getName(), QStringLiteral("Plâyer"));
        QCOMPARE(restart.getWdtApp().FailureCount, 3);
        QCOMPARE(restart.getRestartCompleted(), false);
        restart.setRestartCompleted(true);
        QCOMPARE(restart.getRestartCompleted(), true);
        // Equality follows the name alone: a 300-second time-out still matches, while a name that
        // differs only in letter case does not.
        QVERIFY(restart == RestartApp(application(QStringLiteral("Plâyer"), 300)));
        QVERIFY(!(restart == RestartApp(application(QStringLiteral("plâyer"), 60))));
    }
};

QTEST_GUILESS_MAIN(TestRestartApp)
#include "tst_restartapp.moc"
