// The application monitor against real processes of the hang helper: the state it
// finds, hangs that come and go, list edits and shutdown.

#include "appmonitortesting.h"
#include "patience.h"

#include <QDeadlineTimer>
#include <QTest>

using namespace appmonitortesting;

namespace {

// Seconds; tests that cancel a pending restart do so well within it.
constexpr int shortTimeOut = 3;

} // namespace

class TestAppMonitorLinux : public QObject
{
    Q_OBJECT

private:
    ProgramDirectory programDirectory;

private Q_SLOTS:
    void initTestCase() { useStoreIn(programDirectory); }

    void findsTheStateOfAnApplication_data()
    {
        QTest::addColumn<QStringList>("modes");
        QTest::addColumn<bool>("monitoring");
        QTest::addColumn<int>("state");

        QTest::newRow("running") << QStringList{"run"} << true << int(RUNNING);
        QTest::newRow("sleeping") << QStringList{"sleep"} << true << int(RUNNING);
        QTest::newRow("deadlocked") << QStringList{"deadlock"} << true << int(NOT_RESPONDING);
        QTest::newRow("spinning") << QStringList{"spin"} << true << int(NOT_RESPONDING);
        QTest::newRow("absent") << QStringList{} << true << int(NOT_RUNNING);
        QTest::newRow("ended") << QStringList{"exit"} << true << int(NOT_RUNNING);
        QTest::newRow("monitoring off") << QStringList{"deadlock"} << false << int(NOT_MONITORING);
        QTest::newRow("one of two hung") << QStringList{"deadlock", "sleep"} << true << int(RUNNING);
        QTest::newRow("both hung") << QStringList{"deadlock", "spin"} << true << int(NOT_RESPONDING);
    }

    void findsTheStateOfAnApplication()
    {
        QFETCH(QStringList, modes);
        QFETCH(bool, monitoring);
        QFETCH(int, state);
        MonitoredProgram program(MonitoredProgram::unique());
        QVERIFY(program.isValid());
        for (const QString &mode : modes)
            QVERIFY(program.start(mode) > 0);

        Wdt_Application application = record(program);
        application.MonitoringEnabled = monitoring;
        // Starts from another state, so the expected one is a finding, not the default.
        application.State = application.PreviousState = state == NOT_MONITORING ? RUNNING : NOT_MONITORING;
        const auto monitor = startMonitor({application});

        // A spinner may read alive now and then on a busy machine: the state is found once.
        QTRY_COMPARE_WITH_TIMEOUT(int(stateOf(*monitor, 0)), state, 10000);
        // Only a restart carried out counts; finding a hang, however long, does not.
        QTest::qWait(1000);
        QCOMPARE(failureCountOf(*monitor, 0), 0);
    }

    void flapsWithinTheTimeOutRestartTheWaitNotTheCount()
    {
        // Hung and alive by turns, a second each: no hang lasts the time-out.
        MonitoredProgram program(MonitoredProgram::unique());
        const qint64 pid = program.start(QStringLiteral("flap"));
        const auto monitor = startMonitor({record(program, shortTimeOut, 2)});

        for (int flip = 0; flip < 3; ++flip) {
            QTRY_COMPARE_WITH_TIMEOUT(stateOf(*monitor, 0), NOT_RESPONDING, 20000);
            QTRY_COMPARE_WITH_TIMEOUT(stateOf(*monitor, 0), RUNNING, 20000);
        }
        QCOMPARE(failureCountOf(*monitor, 0), 0);
        QCOMPARE(program.pids(), QList<qint64>{pid});
    }

    void editsCancelThePendingRestart()
    {
        MonitoredProgram program(MonitoredProgram::unique());
        const qint64 hung = program.start(QStringLiteral("deadlock"));
        // Its restart would be due 3 s after the hang is found.
        const auto monitor = startMonitor({record(program, shortTimeOut, 3)});
        QTRY_COMPARE_WITH_TIMEOUT(stateOf(*monitor, 0), NOT_RESPONDING, patience::busyMachineMs);

        monitor->addOrOverrideApplication(program.name().toStdString(), program.directory().toStdString(), 300, 3, true,
                                          false);
        QCOMPARE(stateOf(*monitor, 0), NOT_RESPONDING);
        QCOMPARE(entry(*monitor, 0).getLedMonitoringEnabled(), false);
        QCOMPARE(monitor->getCurrentNumApps(), 1);
        // The cancelled restart never came; the new wait is 300 s.
        QTest::qWait(shortTimeOut * 1000 + 1000);
        QVERIFY(MonitoredProgram::isAlive(hung));
        QCOMPARE(failureCountOf(*monitor, 0), 0);
    }

    void stopAndStartMonitoringAll()
    {
        MonitoredProgram hung(MonitoredProgram::unique());
        MonitoredProgram running(MonitoredProgram::unique());
        const qint64 hungPid = hung.start(QStringLiteral("deadlock"));
        running.start(QStringLiteral("sleep"));
        const auto monitor = startMonitor({record(hung, shortTimeOut), record(running, shortTimeOut)});
        QTRY_COMPARE_WITH_TIMEOUT(stateOf(*monitor, 0), NOT_RESPONDING, patience::busyMachineMs);
        QTRY_COMPARE_WITH_TIMEOUT(stateOf(*monitor, 1), RUNNING, patience::busyMachineMs);

        monitor->stopMonitorAll(0);
        QCOMPARE(stateOf(*monitor, 0), NOT_MONITORING);
        QCOMPARE(stateOf(*monitor, 1), NOT_MONITORING);
        QCOMPARE(entry(*monitor, 1).getMonitoringEnabled(), false);
        // The pending restart went with it: the hung process outlives its time-out.
        QTest::qWait(shortTimeOut * 1000 + 500);
        QVERIFY(MonitoredProgram::isAlive(hungPid));
        QCOMPARE(stateOf(*monitor, 0), NOT_MONITORING);

        monitor->stopMonitorAll(1);
        QCOMPARE(stateOf(*monitor, 0), NOT_MONITORING);
        QCOMPARE(entry(*monitor, 0).getMonitoringEnabled(), true);
        QTRY_COMPARE_WITH_TIMEOUT(stateOf(*monitor, 0), NOT_RESPONDING, patience::busyMachineMs);
        QTRY_COMPARE_WITH_TIMEOUT(stateOf(*monitor, 1), RUNNING, patience::busyMachineMs);
    }

    void removingAnApplicationCancelsItsRestart()
    {
        MonitoredProgram hung(MonitoredProgram::unique());
        const qint64 pid = hung.start(QStringLiteral("deadlock"));
        const auto monitor = startMonitor(
            {record(QStringLiteral("first"), QStringLiteral("/opt")), record(hung, shortTimeOut)});
        QTRY_COMPARE_WITH_TIMEOUT(stateOf(*monitor, 1), NOT_RESPONDING, patience::busyMachineMs);
        monitor->removeApplication(hung.name().toStdString());
        QCOMPARE(monitor->getCurrentNumApps(), 1);
        QCOMPARE(entry(*monitor, 0).getName(), QStringLiteral("first"));
        QTest::qWait(shortTimeOut * 1000 + 500);
        QVERIFY(MonitoredProgram::isAlive(pid));
    }

    void keepsTheListAsGiven()
    {
        QList<Wdt_Application> records;
        for (int i = 0; i < 6; ++i)
            records.append(record(QStringLiteral("app%1").arg(i), QStringLiteral("/opt/app")));
        records[2].FailureCount = 4;
        const auto monitor = startMonitor(records);
        QCOMPARE(monitor->getCurrentNumApps(), 6);
        QCOMPARE(monitor->getApplicationLimit(), 5);
        // The manager may be handed the monitor through its interface name.
        QCOMPARE(qobject_cast<appMonitor::iAppMonitor *>(monitor.get()),
                 static_cast<appMonitor::iAppMonitor *>(monitor.get()));
        QCOMPARE(monitor->qt_metacast("iAppMonitor"),
                 static_cast<void *>(static_cast<appMonitor::iAppMonitor *>(monitor.get())));
        QVERIFY(!monitor->containsApplication("app0"));
        for (int i = 0; i < 6; ++i)
            QCOMPARE(entry(*monitor, i).getName(), QStringLiteral("app%1").arg(i));
        // A new monitor counts from 0.
        QCOMPARE(failureCountOf(*monitor, 2), 0);

        monitor->addOrOverrideApplication("app6", "/opt/app", 20, 0, true, true);
        QCOMPARE(monitor->getCurrentNumApps(), 7);
        const appMonitor::WDTApplicationData added = entry(*monitor, 6);
        QCOMPARE(added.getTimeOutValue(), 20);
        QCOMPARE(added.getState(), NOT_RUNNING);
        QCOMPARE(added.getFirstFailure(), true);
        QTRY_COMPARE_WITH_TIMEOUT(stateOf(*monitor, 6), NOT_RUNNING, patience::busyMachineMs);
    }

    void shutdownWithAHandOverWaitingEnds()
    {
        MonitoredProgram program(MonitoredProgram::unique());
        const qint64 pid = program.start(QStringLiteral("deadlock"));
        auto monitor = startMonitor({record(program, 0)});
        // No events are processed: the due restart's hand-over waits for this thread.
        QThread::msleep(1500);
        const QDeadlineTimer judged(patience::busyMachineMs);
        while (stateOf(*monitor, 0) != NOT_RESPONDING && !judged.hasExpired())
            QThread::msleep(50);
        QCOMPARE(stateOf(*monitor, 0), NOT_RESPONDING);
        QElapsedTimer shutdown;
        shutdown.start();
        monitor.reset();
        // Ends rather than waiting for ever for a hand-over nobody delivers.
        QVERIFY2(shutdown.elapsed() < patience::busyMachineMs, qPrintable(QString::number(shutdown.elapsed())));
        // The hand-over was dropped, not carried out.
        QVERIFY(MonitoredProgram::isAlive(pid));
        QCOMPARE(program.pids(), QList<qint64>{pid});
    }
};

QTEST_GUILESS_MAIN(TestAppMonitorLinux)
#include "tst_appmonitorlinux.moc"
