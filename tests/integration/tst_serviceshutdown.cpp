// How the service process ends: SIGTERM disarms the watchdog and leaves the event
// loop; the framework's stop command takes the whole service down.

#include "serviceprocess.h"
#include "simdevice.h"

#include <QFile>
#include <QtTest>

#include <csignal>
#include <sys/stat.h>

namespace {

const QString storePathLine = QStringLiteral("Path : ");

// The main thread's lines after the start-up, without the store's file names.
QStringList linesAfterEnd(const ServiceProcess &service)
{
    QStringList messages = service.mainThreadMessages();
    messages.removeIf([](const QString &message) { return message.startsWith(storePathLine); });
    return messages.mid(messages.indexOf(QStringLiteral("End")) + 1);
}

QStringList watchdogCalls(const SimDevice &sim)
{
    QStringList calls = sim.calledFunctions();
    calls.removeIf([](const QString &function) { return function.contains(QLatin1Char('_')); });  // WMI calls
    return calls;
}

} // namespace

class TestServiceShutdown : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void sigtermDisarmsTheWatchdogAndEnds()
    {
        SimDevice sim;
        ServiceProcess service(sim);
        const QByteArray settings = service.programDirectory().read(QStringLiteral("Advanced.settings.xml"));
        service.start();
        QVERIFY(service.waitForLogMessage(QStringLiteral("End")));
        QCOMPARE(sim.state().value(QStringLiteral("wdt.armed")), QStringLiteral("1"));
        sim.clearCalls();

        service.sendSignal(SIGTERM);
        QVERIFY(service.waitForExit());
        QCOMPARE(service.exitStatus(), QProcess::NormalExit);
        QCOMPARE(service.exitCode(), 0);
        QCOMPARE(linesAfterEnd(service),
                 QStringList({QStringLiteral("Start"), QStringLiteral("**********Drive Available**************"),
                              QStringLiteral("Disable watchdog timer immediately WdtEnabled 0 timeoutvalue 300"),
                              QStringLiteral("Status of Advance Setting [1] WDT Enable [1] ShowStartUp[1]"),
                              QStringLiteral("END"),
                              // The multicast controller, which ends with the process.
                              QStringLiteral("END")}));
        QCOMPARE(sim.state().value(QStringLiteral("wdt.armed")), QStringLiteral("0"));
        QCOMPARE(sim.state().value(QStringLiteral("wdt.stopped")), QStringLiteral("1"));
        // Disarmed, not torn down: the framework's stop hook does not run.
        QVERIFY(watchdogCalls(sim).contains(QStringLiteral("StopWdt")));
        QVERIFY(!watchdogCalls(sim).contains(QStringLiteral("CloseWdtDevice")));
        QCOMPARE(service.programDirectory().read(QStringLiteral("Advanced.settings.xml")), settings);
    }

    void sigtermDuringStartUpIsHandledOnceTheServiceIsBuilt()
    {
        SimDevice sim;
        ServiceProcess service(sim);
        ProgramDirectory &dir = service.programDirectory();
        dir.write(QStringLiteral("firewall.sh"), "#!/bin/sh\nsleep 1\necho slow rules\n");
        QCOMPARE(::chmod(QFile::encodeName(dir.filePath(QStringLiteral("firewall.sh"))).constData(), 0755), 0);
        service.start();
        QVERIFY(service.waitForLogMessage(QStringLiteral("Start")));
        service.sendSignal(SIGTERM);
        QVERIFY(service.waitForExit());
        QCOMPARE(service.exitCode(), 0);
        QVERIFY(service.logMessages().contains(QStringLiteral("Firewall slow rules")));
        QCOMPARE(linesAfterEnd(service).constFirst(), QStringLiteral("Start"));
        QCOMPARE(linesAfterEnd(service).constLast(), QStringLiteral("END"));
        QCOMPARE(sim.state().value(QStringLiteral("wdt.armed")), QStringLiteral("0"));
    }

    void frameworkStopTakesTheServiceDown()
    {
        SimDevice sim;
        ServiceProcess service(sim);
        service.start();
        QVERIFY(service.waitForLogMessage(QStringLiteral("End")));
        QCOMPARE(service.control(QStringLiteral("-p")), 0);
        QCOMPARE(service.control(QStringLiteral("-r")), 0);
        QVERIFY(service.isRunning());
        QCOMPARE(sim.state().value(QStringLiteral("wdt.armed")), QStringLiteral("1"));
        sim.clearCalls();

        QCOMPARE(service.control(QStringLiteral("-t")), 0);
        QVERIFY(service.waitForExit());
        QCOMPARE(service.exitStatus(), QProcess::NormalExit);
        QCOMPARE(service.exitCode(), 0);
        QCOMPARE(linesAfterEnd(service),
                 QStringList({QStringLiteral("Stopping HPD_IN/OUT Status Thread"),
                              QStringLiteral("HPD_IN/OUT Status Thread stopped Successfully"),
                              QStringLiteral("Service stopped")}));
        QCOMPARE(watchdogCalls(sim), QStringList({QStringLiteral("AcquireWdt"), QStringLiteral("StopWdt"),
                                                  QStringLiteral("ReleaseWdt"), QStringLiteral("CloseWdtDevice")}));
        QCOMPARE(sim.state().value(QStringLiteral("wdt.armed")), QStringLiteral("0"));
        QCOMPARE(sim.state().value(QStringLiteral("wdt.open")), QStringLiteral("0"));

        QCOMPARE(service.control(QStringLiteral("-t")), 1);
    }
};

QTEST_GUILESS_MAIN(TestServiceShutdown)
#include "tst_serviceshutdown.moc"
