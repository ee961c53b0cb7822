// Restarting hung applications: real hung processes of the hang helper, the time-out,
// what is killed and started, and the reboot at the failure threshold (recorded by
// the fake reboot).

#include "appmonitortesting.h"
#include "commandrecord.h"
#include "messagecapture.h"
#include "patience.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace appmonitortesting;

namespace {

const QString rebootLine = QStringLiteral("reboot");

int reboots()
{
    return int(CommandRecord::lines().count(rebootLine));
}

// Waits until a process of the program other than `old` runs; returns it, or 0.
qint64 waitForSuccessor(const MonitoredProgram &program, qint64 old, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        for (qint64 pid : program.pids()) {
            if (pid != old)
                return pid;
        }
        QTest::qWait(20);
    }
    return 0;
}

} // namespace

class TestAppRestart : public QObject
{
    Q_OBJECT

private:
    ProgramDirectory programDirectory;

private Q_SLOTS:
    void initTestCase() { useStoreIn(programDirectory); }

    void init() { CommandRecord::clear(); }

    void restartsOnlyTheHungApplicationAfterItsTimeOut()
    {
        // Longer than the kernel's 15-character process name, which pkill could not match.
        MonitoredProgram program(MonitoredProgram::unique(QStringLiteral("hung-signage-app-")));
        // A pattern match on the name would take this one too.
        MonitoredProgram bystander(program.name() + QStringLiteral("-helper"));
        const qint64 hung = program.start(QStringLiteral("deadlock"));
        const qint64 other = bystander.start(QStringLiteral("sleep"));
        QVERIFY(hung > 0 && other > 0);
        const auto monitor = startMonitor({record(program, 4)});

        QTRY_COMPARE_WITH_TIMEOUT(stateOf(*monitor, 0), NOT_RESPONDING, patience::busyMachineMs);
        // Not before the time-out, which began no later than now.
        QTest::qWait(1500);
        QVERIFY(MonitoredProgram::isAlive(hung));

        QTRY_VERIFY_WITH_TIMEOUT(!MonitoredProgram::isAlive(hung), patience::busyMachineMs);
        const qint64 successor = waitForSuccessor(program, hung, patience::busyMachineMs);
        QVERIFY(successor > 0);
        QTRY_COMPARE_WITH_TIMEOUT(stateOf(*monitor, 0), RUNNING, patience::busyMachineMs);
        QVERIFY(MonitoredProgram::isAlive(other));
        QCOMPARE(failureCountOf(*monitor, 0), 1);
        QCOMPARE(reboots(), 0);
    }

    void aHangThatSurvivesTheRestartIsNeitherRestartedNorCountedAgain()
    {
        MonitoredProgram program(MonitoredProgram::unique());
        // The new copy hangs at once, before the monitor may have seen its name.
        program.setRestartMode(QStringLiteral("deadlock"));
        const qint64 first = program.start(QStringLiteral("deadlock"));
        const auto monitor = startMonitor({record(program, 1, 3)});

        const qint64 second = waitForSuccessor(program, first, patience::busyMachineMs);
        QVERIFY(second > 0);
        QTRY_COMPARE_WITH_TIMEOUT(failureCountOf(*monitor, 0), 1, patience::busyMachineMs);
        QTRY_COMPARE_WITH_TIMEOUT(stateOf(*monitor, 0), NOT_RESPONDING, patience::busyMachineMs);
        // Several time-outs and restart checks later, still the same copy and one restart.
        QTest::qWait(4000);
        QCOMPARE(program.pids(), QList<qint64>{second});
        QCOMPARE(failureCountOf(*monitor, 0), 1);

        // An edit keeps the count at the same threshold and starts it again at another.
        const std::string name = program.name().toStdString();
        const std::string path = program.directory().toStdString();
        monitor->addOrOverrideApplication(name, path, 300, 3, true, true);
        QCOMPARE(failureCountOf(*monitor, 0), 1);
        monitor->addOrOverrideApplication(name, path, 300, 4, true, true);
        QCOMPARE(failureCountOf(*monitor, 0), 0);
        QCOMPARE(reboots(), 0);
    }

    void aHungCopyThatIgnoresSigtermIsKilledBeforeTheNewOneStarts()
    {
        const MessageCapture log;
        MonitoredProgram program(MonitoredProgram::unique());
        const qint64 stubborn = program.start(QStringLiteral("stubborn"));
        const auto monitor = startMonitor({record(program, 1)});

        const qint64 successor = waitForSuccessor(program, stubborn, patience::busyMachineMs);
        QVERIFY(successor > 0);
        QVERIFY(!MonitoredProgram::isAlive(stubborn));
        const QString killed = QStringLiteral("Application [%1] process %2 ignored SIGTERM for 2000 ms: killed")
                                   .arg(program.name())
                                   .arg(stubborn);
        QTRY_VERIFY_WITH_TIMEOUT(log.contains(killed), patience::busyMachineMs);
    }

    void nameWithShellCharactersIsOnlyAName()
    {
        QTemporaryDir workingDirectory;
        const QString previous = QDir::currentPath();
        QVERIFY(QDir::setCurrent(workingDirectory.path()));
        const QString name = MonitoredProgram::unique()
                             + QStringLiteral(" ;touch pwned1; $(touch pwned2) `touch pwned3` && touch 'pwned4\" | x");
        MonitoredProgram program(name);
        QVERIFY(program.isValid());
        const qint64 hung = program.start(QStringLiteral("deadlock"));
        const auto monitor = startMonitor({record(program, 0)});

        QTRY_COMPARE_WITH_TIMEOUT(stateOf(*monitor, 0), NOT_RESPONDING, patience::busyMachineMs);
        QTRY_VERIFY_WITH_TIMEOUT(!MonitoredProgram::isAlive(hung), patience::busyMachineMs);
        QVERIFY(waitForSuccessor(program, hung, patience::busyMachineMs) > 0);
        QTRY_COMPARE_WITH_TIMEOUT(stateOf(*monitor, 0), RUNNING, patience::busyMachineMs);

        const QStringList left = QDir(workingDirectory.path()).entryList(QDir::Files)
                                 + QDir(program.directory()).entryList({QStringLiteral("pwned*")}, QDir::Files);
        QDir::setCurrent(previous);
        QVERIFY2(left.isEmpty(), qPrintable(left.join(QLatin1Char(' '))));
    }

    void rebootsAtTheFailureThreshold_data()
    {
        QTest::addColumn<int>("failureMax");
        QTest::addColumn<int>("rebootsAfterFirst");
        QTest::addColumn<int>("rebootsAfterSecond");
        QTest::newRow("never") << 0 << 0 << 0;
        QTest::newRow("every 2 failures") << 2 << 0 << 1;
        QTest::newRow("threshold 1 from an edited file") << 1 << 1 << 2;
        QTest::newRow("negative threshold from an edited file") << -3 << 1 << 2;
    }

    void rebootsAtTheFailureThreshold()
    {
        QFETCH(int, failureMax);
        QFETCH(int, rebootsAfterFirst);
        QFETCH(int, rebootsAfterSecond);
        MonitoredProgram program(MonitoredProgram::unique());
        // Every restarted copy works long enough to be seen running, then hangs again.
        program.setRestartMode(QStringLiteral("deadlock"), 2000);
        const qint64 first = program.start(QStringLiteral("deadlock"));
        const auto monitor = startMonitor({record(program, 1, failureMax)});

        const qint64 second = waitForSuccessor(program, first, patience::busyMachineMs);
        QVERIFY(second > 0);
        // The application is started again even when the machine is about to reboot.
        QTRY_VERIFY_WITH_TIMEOUT(!MonitoredProgram::isAlive(first), patience::busyMachineMs);
        // The recording fake runs detached and may take a while on a busy machine.
        QTRY_COMPARE_WITH_TIMEOUT(reboots(), rebootsAfterFirst, patience::busyMachineMs);

        const qint64 third = waitForSuccessor(program, second, patience::busyMachineMs);
        QVERIFY(third > 0);
        QTRY_COMPARE_WITH_TIMEOUT(failureCountOf(*monitor, 0), 2, patience::busyMachineMs);
        QTRY_COMPARE_WITH_TIMEOUT(reboots(), rebootsAfterSecond, patience::busyMachineMs);
        QTest::qWait(500);
        QCOMPARE(reboots(), rebootsAfterSecond);
    }
};

QTEST_GUILESS_MAIN(TestAppRestart)
#include "tst_apprestart.moc"
