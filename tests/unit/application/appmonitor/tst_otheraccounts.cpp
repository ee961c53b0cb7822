// Processes of another account that bear a monitored program's name: the monitor leaves
// them out, so they neither hang a program nor keep it alive, and it never signals them.
// Running a process as another account needs root; without it the tests are skipped.
// The monitor runs as root here, so root's processes are its own user's; root could
// signal the other account's processes, so only the monitor's own check spares them.

#include "appmonitor/processprobe.h"
#include "appmonitor/processterminator.h"
#include "appmonitor/statustablemodel.h"
#include "appmonitortesting.h"
#include "commandrecord.h"
#include "messagecapture.h"
#include "patience.h"
#include "processstatus.h"
#include "protocol/ledrecords.h"
#include "protocol/wmirecords.h"

#include <QSignalSpy>
#include <QTest>

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

using namespace appmonitortesting;
using appMonitor::ProcessProbe;

namespace {

// A user and group id no account has: another account's processes without making one.
uid_t unusedAccount()
{
    uid_t id = 60000;
    while (::getpwuid(id) != nullptr || ::getgrgid(id) != nullptr)
        ++id;
    return id;
}

QString leftOutLine(const MonitoredProgram &program, int count)
{
    return QStringLiteral("Application [%1]: processes of that name run by other accounts, left out: %2")
        .arg(program.name())
        .arg(count);
}

} // namespace

class TestOtherAccounts : public QObject
{
    Q_OBJECT

private:
    ProgramDirectory programDirectory;
    uid_t otherAccount = 0;

    // A copy of the program run by the other account; 0 unless it runs, as that account.
    qint64 startOthers(MonitoredProgram &program, const QString &mode)
    {
        const qint64 pid = program.startAs(otherAccount, mode);
        return MonitoredProgram::isAlive(pid) && processstatus::realUser(pid) == otherAccount ? pid : 0;
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (::geteuid() != 0)
            QSKIP("running processes as another account needs root");
        otherAccount = unusedAccount();
        useStoreIn(programDirectory);
    }

    void init() { CommandRecord::clear(); }

    void lookUpListsOnlyThisUsersProcesses()
    {
        MonitoredProgram program(MonitoredProgram::unique());
        const qint64 own = program.start(QStringLiteral("sleep"));
        const qint64 others[] = {startOthers(program, QStringLiteral("sleep")),
                                 startOthers(program, QStringLiteral("deadlock"))};
        QVERIFY(own > 0 && others[0] > 0 && others[1] > 0);
        const QByteArray name = program.name().toUtf8();

        QCOMPARE(ProcessProbe::GetProcessID(name), QList<qint64>{own});
        const ProcessProbe::ProgramProcesses processes = ProcessProbe::processesOf(name,
                                                                                   ProcessProbe::readProgramTable());
        QCOMPARE(processes.own, QList<qint64>{own});
        QCOMPARE(processes.othersLeftOut, 2);
    }

    void anotherAccountsProcessIsNeverSignalled()
    {
        MonitoredProgram program(MonitoredProgram::unique());
        const qint64 own = program.start(QStringLiteral("sleep"));
        const qint64 others = startOthers(program, QStringLiteral("sleep"));
        QVERIFY(own > 0 && others > 0);

        // Handed both ids, as a look-up that raced with a change of the process behind an id would be.
        QCOMPARE(appMonitor::ProcessTerminator::terminate(program.name().toUtf8(), {own, others},
                                                          std::chrono::milliseconds(patience::busyMachineMs)),
                 1);
        QTRY_VERIFY_WITH_TIMEOUT(!MonitoredProgram::isAlive(own), patience::busyMachineMs);
        QVERIFY(MonitoredProgram::isAlive(others));
    }

    void anotherAccountsProcessesChangeNothingTheMonitorActsOn()
    {
        const MessageCapture log;
        // Named like four monitored programs: the other account's spinner, deadlock and idle
        // process alone, and its idle process beside this user's deadlock.
        MonitoredProgram spinner(MonitoredProgram::unique());
        MonitoredProgram deadlock(MonitoredProgram::unique());
        MonitoredProgram idle(MonitoredProgram::unique());
        MonitoredProgram hung(MonitoredProgram::unique());
        const QList<qint64> others{
            startOthers(spinner, QStringLiteral("spin")), startOthers(deadlock, QStringLiteral("deadlock")),
            startOthers(idle, QStringLiteral("sleep")), startOthers(hung, QStringLiteral("sleep"))};
        QVERIFY(!others.contains(0));
        hung.setRestartMode(QStringLiteral("run"));
        const qint64 ownHung = hung.start(QStringLiteral("deadlock"));
        QVERIFY(ownHung > 0);

        // Time-out 1 s everywhere; a failure counted for any of the first three reboots at once.
        QList<Wdt_Application> records{record(spinner, 1, 1), record(deadlock, 1, 1), record(idle, 1, 1),
                                       record(hung, 1, 0)};
        // Their states start elsewhere, so the state they end in is a finding.
        for (Wdt_Application &application : records)
            application.State = application.PreviousState = NOT_MONITORING;
        // The LED then shows only what the first three are found to do.
        records[3].LedMonitoringEnabled = false;
        const AttachedMonitor monitor(records);
        wdtModel::StatusTableModel model(0, 5);
        connect(appMonitor::WDTApplicationManager::Inst(),
                &appMonitor::WDTApplicationManager::notifySetAppMonitorListData, &model,
                &wdtModel::StatusTableModel::updateAppList);
        QSignalSpy led(&model, &wdtModel::StatusTableModel::notifyNewInvokeLedWMICall);
        model.init();

        // This user's deadlock is found and restarted, beside the other account's idle process.
        QTRY_VERIFY_WITH_TIMEOUT(!MonitoredProgram::isAlive(ownHung), patience::busyMachineMs);
        QTRY_COMPARE_WITH_TIMEOUT(failureCountOf(monitor.get(), 3), 1, patience::busyMachineMs);
        QTRY_COMPARE_WITH_TIMEOUT(stateOf(monitor.get(), 3), RUNNING, patience::busyMachineMs);
        QVERIFY(log.contains(QStringLiteral("Restart %1 Application name [0] - ").arg(hung.name())));

        // The first three had the same time-out and the same restart checks meanwhile.
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(stateOf(monitor.get(), i), NOT_RUNNING);
            QCOMPARE(failureCountOf(monitor.get(), i), 0);
        }
        QVERIFY(!CommandRecord::recordedOnceDone(QStringLiteral("reboot")));
        for (qint64 pid : others)
            QVERIFY(MonitoredProgram::isAlive(pid));
        QCOMPARE(led.count(), 1);
        QCOMPARE(led.first(), (QVariantList{PowerLed::ALL_APPLICATIONS_WELL, LedByte::POWER_LED_A,
                                            int(SET_UPDATE_LED_GROUP_ATTRIBUTE)}));
        // One line per program, however many cycles saw the same processes.
        for (const MonitoredProgram *program : {&spinner, &deadlock, &idle, &hung})
            QCOMPARE(log.messages().count(leftOutLine(*program, 1)), 1);
    }

    void theLogFollowsTheNumberLeftOut()
    {
        const MessageCapture log;
        MonitoredProgram program(MonitoredProgram::unique());
        QVERIFY(startOthers(program, QStringLiteral("sleep")) > 0);
        const auto monitor = startMonitor({record(program)});
        QTRY_VERIFY_WITH_TIMEOUT(log.contains(leftOutLine(program, 1)), patience::busyMachineMs);

        // Once the interval since that line has passed.
        QVERIFY(startOthers(program, QStringLiteral("sleep")) > 0);
        QTRY_VERIFY_WITH_TIMEOUT(log.contains(leftOutLine(program, 2)), patience::busyMachineMs);
        QCOMPARE(log.messages().count(leftOutLine(program, 1)), 1);
        QCOMPARE(stateOf(*monitor, 0), NOT_RUNNING);
    }
};

QTEST_GUILESS_MAIN(TestOtherAccounts)
#include "tst_otheraccounts.moc"
