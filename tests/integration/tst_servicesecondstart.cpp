// A second start of the service from the program folder of one that runs (an admin who
// runs the program by hand beside the unit's): refused with a message that names the
// running one, before it touches anything: no log file, no firmware call, no port, no
// control socket. The running service goes on, armed, and its control socket still
// reaches it.

#include "patience.h"
#include "serviceprocess.h"
#include "simdevice.h"

#include <QDir>
#include <QTest>

namespace {

QStringList logFiles(const ServiceProcess &service)
{
    return QDir(service.programDirectory().filePath(QStringLiteral("logs"))).entryList(QDir::Files, QDir::Name);
}

QStringList callsOf(const SimDevice &sim, qint64 pid)
{
    QStringList functions;
    for (const SimCallRecord &call : sim.calls())
        if (call.pid == pid)
            functions.append(call.function);
    return functions;
}

} // namespace

class TestServiceSecondStart : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void aSecondStartIsRefusedAndTouchesNothing_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("no arguments (systemd, by hand)") << QStringList();
        QTest::newRow("-e") << QStringList{QStringLiteral("-e")};
    }

    void aSecondStartIsRefusedAndTouchesNothing()
    {
        QFETCH(QStringList, arguments);
        SimDevice sim;
        ServiceProcess first(sim);
        first.start();
        QVERIFY(first.waitForLogMessage(QStringLiteral("End")));
        QCOMPARE(sim.state().value(QStringLiteral("wdt.armed")), QStringLiteral("1"));
        const QStringList logsBefore = logFiles(first);

        const ServiceProcess::Run second = first.runAgain(arguments);
        QCOMPARE(second.exitCode, 3);
        QCOMPARE(second.standardError,
                 QStringLiteral("Vesk WDT is already running, pid %1, from %2: not started again\n")
                     .arg(first.pid())
                     .arg(QDir(first.programDirectory().path()).canonicalPath()));
        QCOMPARE(callsOf(sim, second.pid), QStringList());
        QCOMPARE(logFiles(first), logsBefore);
        QVERIFY(first.isRunning());
        QCOMPARE(sim.state().value(QStringLiteral("wdt.armed")), QStringLiteral("1"));
        QCOMPARE(sim.state().value(QStringLiteral("wdt.open")), QStringLiteral("1"));

        // The control socket is still the first one's: the stop command ends it.
        QCOMPARE(first.control(QStringLiteral("-t")), 0);
        QVERIFY(first.waitForExit());
        QCOMPARE(first.exitCode(), 0);
        QCOMPARE(sim.state().value(QStringLiteral("wdt.armed")), QStringLiteral("0"));

        // Once it has ended, the folder's service starts again.
        const QStringList logsAfterFirst = logFiles(first);
        first.start();
        QVERIFY(first.waitForLogMessage(QStringLiteral("End"), patience::busyMachineMs, 2));
        QCOMPARE(sim.state().value(QStringLiteral("wdt.armed")), QStringLiteral("1"));
        QCOMPARE(first.control(QStringLiteral("-t")), 0);
        QVERIFY(first.waitForExit());
        QVERIFY(logFiles(first).size() > logsAfterFirst.size());
    }
};

QTEST_GUILESS_MAIN(TestServiceSecondStart)
#include "tst_servicesecondstart.moc"
