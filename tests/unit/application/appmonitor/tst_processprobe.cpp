// Reading what processes do from /proc: the pid lookup against real processes,
// the stat parser and the hang rule.

#include "appmonitor/processprobe.h"
#include "appmonitor/programnamecache.h"
#include "monitoredprogram.h"
#include "patience.h"

#include <QProcess>
#include <QTest>

#include <algorithm>
#include <csignal>

using appMonitor::ProcessProbe;
using Verdict = appMonitor::ProcessProbe::Verdict;

namespace {

// Sorts a copy, so lists of process ids compare equal whatever order the lookup returns them in.
QList<qint64> sorted(QList<qint64> pids)
{
    std::sort(pids.begin(), pids.end());
    return pids;
}

// True once the parent's only child shows state Z in its stat line. False if the children file
// can't be opened or lists no child.
bool hasZombieChild(qint64 parent)
{
    QFile children(QStringLiteral("/proc/%1/task/%1/children").arg(parent));
    if (!children.open(QIODevice::ReadOnly))
        return false;
    // The children file of the main thread lists the ids of its children separated by blanks. With
    // the single child the zombie mode makes, the trimmed text is exactly that child's id.
    const QByteArray child = children.readAll().trimmed();
    QFile stat("/proc/" + child + "/stat");
    // The emptiness check runs first, so a path built from an empty id ("/proc//stat") is never
    // opened. ") Z " is the state field right after the name's closing parenthesis.
    return !child.isEmpty() && stat.open(QIODevice::ReadOnly) && stat.readAll().contains(") Z ");
}

} // namespace

class TestProcessProbe : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Names that differ only by one trailing character must not match each other, so the lookup
    // compares whole names, not prefixes.
    void findsExactlyTheProgramsOfThatName()
    {
        const QString name = MonitoredProgram::unique();
        MonitoredProgram program(name);
        MonitoredProgram longer(name + QStringLiteral("x"));
        MonitoredProgram shorter(name.chopped(1));
        QVERIFY(program.isValid() && longer.isValid() && shorter.isValid());
        const qint64 first = program.start(QStringLiteral("sleep"));
        const qint64 second = program.start(QStringLiteral("sleep"));
        const qint64 third = longer.start(QStringLiteral("sleep"));
        const qint64 fourth = shorter.start(QStringLiteral("sleep"));
        QVERIFY(first > 0 && second > 0 && third > 0 && fourth > 0);

        QCOMPARE(sorted(ProcessProbe::GetProcessID(name.toUtf8())), sorted({first, second}));
        // The shorter name is a prefix of the program's name. It finds only its own process, not
        // the program's two.
        QCOMPARE(ProcessProbe::GetProcessID(shorter.name().toUtf8()), QList<qint64>{fourth});
        // An empty name matches no process at all.
        QVERIFY(ProcessProbe::GetProcessID(QByteArray()).isEmpty());
    }

    void matchesNamesLongerThanTheKernelsProcessName()
    {
        // The kernel keeps 15 characters of a process name; the lookup must still tell these apart.
        const QString name = MonitoredProgram::unique(QStringLiteral("signage-player-main-"));
        MonitoredProgram program(name);
        // The sibling shares the first 15 characters, so the kernel's short name is the same for
        // both processes. Only the full name can tell them apart.
        MonitoredProgram sibling(name.left(15) + QStringLiteral("-other"));
        const qint64 pid = program.start(QStringLiteral("sleep"));
        QVERIFY(sibling.start(QStringLiteral("sleep")) > 0);
        QVERIFY(pid > 0);
        QCOMPARE(ProcessProbe::GetProcessID(name.toUtf8()), QList<qint64>{pid});
        // The truncated name is neither program's real name, so it finds nothing.
        QVERIFY(ProcessProbe::GetProcessID(name.left(15).toUtf8()).isEmpty());
    }

    // refresh() returns a map from program name to process ids. A process started after a refresh
    // must appear at the next one. A process that replaces its program under the same id may take
    // a few refreshes to appear.
    void cacheSeesNewProcessesAtOnceAndReplacedProgramsSoon()
    {
        MonitoredProgram program(MonitoredProgram::unique());
        const QByteArray name = program.name().toUtf8();
        appMonitor::ProgramNameCache cache;
        QVERIFY(!cache.refresh().contains(name));

        const qint64 direct = program.start(QStringLiteral("sleep"));
        QCOMPARE(cache.refresh().values(name), QList<qint64>{direct});

        // A launcher that becomes the program under the same process id, after the cache has seen it.
        QProcess launcher;
        // The shell waits for a line on its input and then execs the program ($0) in sleep mode.
        // The id is first seen as "sh" and keeps that id after the exec.
        launcher.start(QStringLiteral("sh"),
                       {QStringLiteral("-c"), QStringLiteral("read go; exec \"$0\" sleep"), program.filePath()});
        QVERIFY(launcher.waitForStarted());
        // The cache must already hold this id under "sh" before the exec. This checks that an
        // entry it has seen gets replaced, not just that a new id gets added.
        QTRY_VERIFY_WITH_TIMEOUT(cache.refresh().contains("sh", launcher.processId()), patience::busyMachineMs);
        launcher.write("go\n");
        // The exe link points at the program only once the exec has happened.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(QStringLiteral("/proc/%1/exe").arg(launcher.processId())).symLinkTarget()
                                     == program.filePath(),
                                 patience::busyMachineMs);
        // Trace with refreshCycles 3: misses on refreshes 1 and 2 pass, and a miss on refresh 3
        // makes 3 < 3 fail. So the new name must show within refreshCycles refreshes.
        int refreshes = 0;
        while (!cache.refresh().contains(name, launcher.processId()))
            QVERIFY(++refreshes < appMonitor::ProgramNameCache::refreshCycles);
        QCOMPARE(sorted(cache.refresh().values(name)), sorted({direct, launcher.processId()}));
        launcher.kill();
        launcher.waitForFinished();
    }

    // Only the parent counts. The exited, unreaped child must not be listed under the program's
    // name.
    void leavesZombiesOut()
    {
        MonitoredProgram program(MonitoredProgram::unique());
        const qint64 parent = program.start(QStringLiteral("zombie"));
        QVERIFY(parent > 0);
        // The child has exited and nobody reaps it: no longer a process of that program.
        QTRY_VERIFY_WITH_TIMEOUT(hasZombieChild(parent), patience::busyMachineMs);
        QCOMPARE(ProcessProbe::GetProcessID(program.name().toUtf8()), QList<qint64>{parent});
    }

    // The test waits until the /proc entry has vanished, so the verdict is judged on a process
    // that no longer exists at all.
    void aProcessThatEndedIsGoneNotHung()
    {
        MonitoredProgram program(MonitoredProgram::unique());
        const qint64 pid = program.start(QStringLiteral("exit"));
        QVERIFY(pid > 0);
        QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(QStringLiteral("/proc/%1").arg(pid)), patience::busyMachineMs);
        QCOMPARE(ProcessProbe::GetProcessHangStatus(pid), Verdict::Gone);
    }

    // The deadlock takes a moment to form, so the wait channel is polled until it reads as a futex
    // wait. Only then is the verdict taken.
    void readsTheWaitChannelOfADeadlock()
    {
        MonitoredProgram program(MonitoredProgram::unique());
        const qint64 pid = program.start(QStringLiteral("deadlock"));
        QVERIFY(pid > 0);
        QTRY_VERIFY_WITH_TIMEOUT(ProcessProbe::HaveFutexWait(ProcessProbe::waitChannel(pid).value_or(QByteArray())),
                                 patience::busyMachineMs);
        QCOMPARE(ProcessProbe::GetProcessHangStatus(pid), Verdict::Hung);
    }

    // One batch call judges all three ids and returns a verdict for each. The ids are passed out
    // of order, and a gone id must not change the others' verdicts.
    void processesSharingOneWindowKeepTheirOwnVerdicts()
    {
        MonitoredProgram hung(MonitoredProgram::unique());
        MonitoredProgram working(MonitoredProgram::unique());
        MonitoredProgram ended(MonitoredProgram::unique());
        const qint64 deadlocked = hung.start(QStringLiteral("deadlock"));
        const qint64 alive = working.start(QStringLiteral("run"));
        const qint64 gone = ended.start(QStringLiteral("exit"));
        QVERIFY(deadlocked > 0 && alive > 0 && gone > 0);
        QTRY_VERIFY_WITH_TIMEOUT(
            ProcessProbe::HaveFutexWait(ProcessProbe::waitChannel(deadlocked).value_or(QByteArray())),
            patience::busyMachineMs);
        QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(QStringLiteral("/proc/%1").arg(gone)), patience::busyMachineMs);

        const QHash<qint64, Verdict> expected{
            {deadlocked, Verdict::Hung}, {alive, Verdict::Alive}, {gone, Verdict::Gone}};
        QCOMPARE(ProcessProbe::GetProcessHangStatuses({gone, deadlocked, alive}), expected);
    }

    void parsesStat_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<char>("state");
        QTest::addColumn<quint64>("ticks");

        // Fields after the state: ppid 1, pgrp 1, session 1, tty 0, tpgid -1, flags, then four
        // fault counts, utime 250 and stime 17. The expected ticks are 250 + 17 = 267.
        const QByteArray tail = " 1 1 1 0 -1 4194304 100 0 0 0 250 17 0 0 20 0 1 0 300 4464640 752\n";
        QTest::newRow("plain") << QByteArray("42 (player) S" + tail) << true << 'S' << quint64(267);
        // The name runs to the last ')', so here it is "a) R 9 (b c" and the state is the R after
        // it.
        QTest::newRow("name with blanks and parentheses")
            << QByteArray("42 (a) R 9 (b c) R" + tail) << true << 'R' << quint64(267);
        // utime and stime are both 0: a valid line with 0 ticks, not a failure.
        QTest::newRow("running, no ticks")
            << QByteArray("7 (x) R 1 1 1 0 -1 0 0 0 0 0 0 0 0 0 20 0 1 0 3 4 5\n") << true << 'R' << quint64(0);
        // The line ends before the utime and stime fields, so there is nothing to add up.
        QTest::newRow("cut short") << QByteArray("42 (player) S 1 1 1") << false << '?' << quint64(0);
        QTest::newRow("no name") << QByteArray("42 player S" + tail) << false << '?' << quint64(0);
        // The utime field reads "x1", and a non-numeric field rejects the whole line.
        QTest::newRow("ticks not a number")
            << QByteArray("42 (p) S 1 1 1 0 -1 0 0 0 0 0 x1 2 0 0 20 0 1 0 3 4 5") << false << '?' << quint64(0);
        QTest::newRow("empty") << QByteArray() << false << '?' << quint64(0);
    }

    void parsesStat()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, valid);
        const std::optional<ProcessProbe::ProcessStat> stat = ProcessProbe::parseStat(content);
        QCOMPARE(stat.has_value(), valid);
        if (!valid)
            return;
        QTEST(stat->state, "state");
        QTEST(stat->cpuTicks, "ticks");
    }

    // SIGSTOP leaves a sleeping process in state T, which must map to STOPPED_STAT.
    void readsTheSchedulerStateOfRealProcesses_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("stop");
        QTest::addColumn<int>("state");

        QTest::newRow("sleeping") << QStringLiteral("sleep") << false << int(appMonitor::SLEEPING_STAT);
        QTest::newRow("spinning") << QStringLiteral("spin") << false << int(appMonitor::RUNNING_STAT);
        QTest::newRow("stopped by SIGSTOP") << QStringLiteral("sleep") << true << int(appMonitor::STOPPED_STAT);
    }

    void readsTheSchedulerStateOfRealProcesses()
    {
        QFETCH(QString, mode);
        QFETCH(bool, stop);
        QFETCH(int, state);
        MonitoredProgram program(MonitoredProgram::unique());
        const qint64 pid = program.start(mode);
        QVERIFY(pid > 0);
        if (stop)
            QCOMPARE(::kill(pid_t(pid), SIGSTOP), 0);
        // What the kernel shows, turned into the monitor's state; a spinner is
        // sometimes caught between time slices, so the reading is repeated.
        const auto stateNow = [pid] {
            const std::optional<ProcessProbe::ProcessStat> stat = ProcessProbe::readStat(pid);
            appMonitor::PROCESS_STAT read;
            // -1 stands for an unreadable stat or a letter with no mapped state. The retrying
            // compare then keeps polling.
            return stat && ProcessProbe::GetProcessState(stat->state, read) ? int(read) : -1;
        };
        QTRY_COMPARE_WITH_TIMEOUT(stateNow(), state, 10000);
    }

    void idleKernelThreadsAndUnknownLettersAreNoState()
    {
        appMonitor::PROCESS_STAT state;
        // 'I', the state letter of idle kernel threads, and unknown letters give no state and
        // return false.
        QVERIFY(!ProcessProbe::GetProcessState('I', state));
        QVERIFY(!ProcessProbe::GetProcessState('?', state));
    }

    // These rows pin the hang rule's bounds. A sleeper is hung only below 1 % CPU while in a futex
    // wait: 0.5 is hung, exactly 1.0 is not. A running process is hung only above 90 %: exactly 90
    // is not. CPU is summed over threads, so 199 % is possible. Every other state is never hung,
    // futex or not.
    void hangRule_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<float>("cpu");
        QTest::addColumn<bool>("futexWait");
        QTest::addColumn<bool>("hung");

        QTest::newRow("sleeping idle in a futex") << int(appMonitor::SLEEPING_STAT) << 0.5f << true << true;
        QTest::newRow("sleeping idle elsewhere") << int(appMonitor::SLEEPING_STAT) << 0.5f << false << false;
        QTest::newRow("exactly 1 % in a futex") << int(appMonitor::SLEEPING_STAT) << 1.0f << true << false;
        QTest::newRow("running at 95 %") << int(appMonitor::RUNNING_STAT) << 95.0f << false << true;
        QTest::newRow("running at exactly 90 %") << int(appMonitor::RUNNING_STAT) << 90.0f << false << false;
        QTest::newRow("two threads spinning") << int(appMonitor::RUNNING_STAT) << 199.0f << false << true;
        QTest::newRow("working at 30 %") << int(appMonitor::RUNNING_STAT) << 30.0f << false << false;
        QTest::newRow("disk wait in a futex") << int(appMonitor::UNINTERRUPTIBLE_STAT) << 0.0f << true << false;
        QTest::newRow("zombie") << int(appMonitor::ZOMBIE_STAT) << 0.0f << true << false;
        QTest::newRow("stopped") << int(appMonitor::STOPPED_STAT) << 0.0f << true << false;
    }

    void hangRule()
    {
        QFETCH(int, state);
        QFETCH(float, cpu);
        QFETCH(bool, futexWait);
        QTEST(ProcessProbe::isHung(appMonitor::PROCESS_STAT(state), cpu, futexWait), "hung");
    }

    // A futex wait is a channel starting with "futex_". "futexwait" lacks the underscore, and "0"
    // is what the kernel shows for a task that is running.
    void futexWaitIsTheSixCharacterPrefix_data()
    {
        QTest::addColumn<QByteArray>("channel");
        QTest::addColumn<bool>("futex");
        QTest::newRow("futex_do_wait") << QByteArray("futex_do_wait") << true;
        QTest::newRow("futex_wait_queue") << QByteArray("futex_wait_queue") << true;
        QTest::newRow("nanosleep") << QByteArray("hrtimer_nanosleep") << false;
        QTest::newRow("running") << QByteArray("0") << false;
        QTest::newRow("futex without underscore") << QByteArray("futexwait") << false;
        QTest::newRow("empty") << QByteArray() << false;
    }

    void futexWaitIsTheSixCharacterPrefix()
    {
        QFETCH(QByteArray, channel);
        QTEST(ProcessProbe::HaveFutexWait(channel), "futex");
    }
};

QTEST_GUILESS_MAIN(TestProcessProbe)
#include "tst_processprobe.moc"
