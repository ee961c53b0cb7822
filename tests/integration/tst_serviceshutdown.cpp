// How the service process ends: SIGTERM (SIGHUP, SIGINT) disarms the watchdog, leaves the
// event loop and takes the whole service down, as the framework's stop command does.

#include "applicationpeer.h"
#include "serviceprocess.h"
#include "simdevice.h"
#include "wirebytes.h"

#include "protocol/ipcmessageid.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/stat.h>

using wirebytes::le;

namespace {

// Prefix of lines that carry a file path under the test's program directory. That path differs
// from run to run, so exact comparisons drop these lines.
const QString storePathLine = QStringLiteral("Path : ");

// The main thread's lines after the start-up, without the store's file names.
QStringList linesAfterEnd(const ServiceProcess &service)
{
    QStringList messages = service.mainThreadMessages();
    messages.removeIf([](const QString &message) { return message.startsWith(storePathLine); });
    // indexOf is case-sensitive and finds the first "End", so the later "END" does not count. When
    // "End" is missing it returns -1, and mid(0) keeps the whole list.
    return messages.mid(messages.indexOf(QStringLiteral("End")) + 1);
}

QStringList watchdogCalls(const SimDevice &sim)
{
    // Watchdog functions are recorded without underscores and firmware ones such as
    // open_wmi_device with them. The recorded order is kept, so constLast is the last watchdog
    // call.
    QStringList calls = sim.calledFunctions();
    calls.removeIf([](const QString &function) { return function.contains(QLatin1Char('_')); }); // WMI calls
    return calls;
}

} // namespace

class TestServiceShutdown : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // An admin's kill -HUP ("reload") or Ctrl-C ends the service as systemd's SIGTERM does.
    void aStopSignalDisarmsTheWatchdogAndEnds_data()
    {
        QTest::addColumn<int>("signalNumber");
        QTest::newRow("SIGTERM") << SIGTERM;
        QTest::newRow("SIGHUP") << SIGHUP;
        QTest::newRow("SIGINT") << SIGINT;
    }

    void aStopSignalDisarmsTheWatchdogAndEnds()
    {
        QFETCH(int, signalNumber);
        SimDevice sim;
        ServiceProcess service(sim);
        // Read before start so the end can prove that stopping leaves the settings file byte for
        // byte as it was.
        const QByteArray settings = service.programDirectory().read(QStringLiteral("Advanced.settings.xml"));
        service.start();
        // Once "End" is logged the start-up is over and the watchdog is armed, so the signal
        // reaches a fully running service.
        QVERIFY(service.waitForLogMessage(QStringLiteral("End")));
        QCOMPARE(sim.state().value(QStringLiteral("wdt.armed")), QStringLiteral("1"));
        // Cleared so the call checks below see only what the shutdown does.
        sim.clearCalls();

        service.sendSignal(signalNumber);
        QVERIFY(service.waitForExit());
        // NormalExit with code 0 shows the service caught the signal and returned. A process
        // killed by the signal would report CrashExit.
        QCOMPARE(service.exitStatus(), QProcess::NormalExit);
        QCOMPARE(service.exitCode(), 0);
        QCOMPARE(linesAfterEnd(service),
                 QStringList({QStringLiteral("Start"), QStringLiteral("**********Drive Available**************"),
                              QStringLiteral("Disable watchdog timer immediately WdtEnabled 0 timeoutvalue 300"),
                              QStringLiteral("Status of Advance Setting [1] WDT Enable [1] ShowStartUp[1]"),
                              QStringLiteral("END"),
                              // Then the service is taken down, its workers joined.
                              QStringLiteral("Stopping HPD_IN/OUT Status Thread"),
                              QStringLiteral("HPD_IN/OUT Status Thread stopped Successfully"),
                              QStringLiteral("Service stopped")}));
        // The armed, stopped and open flags together show the watchdog disarmed and its device
        // closed, not merely left without reloads.
        QCOMPARE(sim.state().value(QStringLiteral("wdt.armed")), QStringLiteral("0"));
        QCOMPARE(sim.state().value(QStringLiteral("wdt.stopped")), QStringLiteral("1"));
        QCOMPARE(sim.state().value(QStringLiteral("wdt.open")), QStringLiteral("0"));
        QVERIFY(watchdogCalls(sim).contains(QStringLiteral("StopWdt")));
        // No watchdog call may follow the device's close.
        QCOMPARE(watchdogCalls(sim).constLast(), QStringLiteral("CloseWdtDevice"));
        QCOMPARE(service.programDirectory().read(QStringLiteral("Advanced.settings.xml")), settings);
    }

    // SIGTERM while a worker thread is busy: the workers are stopped and joined before the
    // process's statics go, so the service ends with status 0 and, in a sanitizer build,
    // without a report (leaks included).
    void sigtermWhileWorkersRunEndsClean_data()
    {
        QTest::addColumn<QString>("logLine"); // logged by the busy worker
        QTest::newRow("firmware call") << "WMI Method Executed from Queue with Message ID - [203], Service Call - [1], "
                                          "arg0 - [1], arg1 - [0], arg2 - [0], arg3 - [0] to WMI Message Queue";
        QTest::newRow("hot-plug result") << "Emit signal to notify and setup Current VYX info in muticast message";
        // With no log line, the test waits instead for a SERVICE_HEARTBEAT message at the peer,
        // which shows the heartbeat exchange is under way.
        QTest::newRow("heartbeat exchange") << QString();
    }

    void sigtermWhileWorkersRunEndsClean()
    {
        QFETCH(QString, logLine);
        QTemporaryDir reports;
        // Kept so it can be restored. The appended options turn on leak detection and send any
        // sanitizer report to files in the temporary directory instead of stderr.
        const QByteArray sanitizerOptions = qgetenv("ASAN_OPTIONS");
        qputenv("ASAN_OPTIONS",
                sanitizerOptions + ":detect_leaks=1:log_path=" + QFile::encodeName(reports.filePath("report")));
        SimDevice sim;
        ApplicationPeer peer; // the application's end of the service heartbeat
        QVERIFY(peer.isValid());
        ServiceProcess service(sim);
        // The extended options are in place only while the ServiceProcess is built. Restoring them
        // here keeps later tests of this runner on the caller's options.
        qputenv("ASAN_OPTIONS", sanitizerOptions);
        // Player failover on: the heartbeat and announcement threads run too.
        service.programDirectory().write(QStringLiteral("Advanced.settings.xml"),
                                         "<AdvancedSetting AlwaysShow=\"1\" EnableWDT=\"1\" TimeOutValue=\"300\" "
                                         "ApplicationPath=\"\" PlayerFailOverValue=\"1\"/>\n");
        service.start();
        QVERIFY(service.waitForLogMessage(QStringLiteral("End"), 60000));
        // The signal is sent only after the chosen worker shows it is busy, by its log line or by
        // the heartbeat reaching the peer.
        if (logLine.isEmpty())
            QVERIFY(peer.nextStartingWith(le(quint32(SERVICE_HEARTBEAT)), 60000));
        else
            QVERIFY(service.waitForLogMessage(logLine, 60000));

        service.sendSignal(SIGTERM);
        QVERIFY(service.waitForExit(60000));
        QCOMPARE(service.exitStatus(), QProcess::NormalExit);
        QCOMPARE(service.exitCode(), 0);
        // ASan writes each report to a file named from the log_path prefix, so an empty directory
        // means no error or leak was reported.
        QCOMPARE(QDir(reports.path()).entryList(QDir::Files), QStringList());
        QCOMPARE(service.mainThreadMessages().constLast(), QStringLiteral("Service stopped"));
        QCOMPARE(sim.state().value(QStringLiteral("wdt.armed")), QStringLiteral("0"));
        QCOMPARE(sim.state().value(QStringLiteral("wdt.open")), QStringLiteral("0"));
    }

    void sigtermDuringStartUpIsHandledOnceTheServiceIsBuilt()
    {
        SimDevice sim;
        ServiceProcess service(sim);
        ProgramDirectory &dir = service.programDirectory();
        // The script sleeps 1 s before printing, so a SIGTERM sent right after "Start" arrives
        // while the script is still running. Its output is still logged afterwards.
        dir.write(QStringLiteral("firewall.sh"), "#!/bin/sh\nsleep 1\necho slow rules\n");
        QCOMPARE(::chmod(QFile::encodeName(dir.filePath(QStringLiteral("firewall.sh"))).constData(), 0755), 0);
        service.start();
        QVERIFY(service.waitForLogMessage(QStringLiteral("Start")));
        service.sendSignal(SIGTERM);
        QVERIFY(service.waitForExit());
        QCOMPARE(service.exitCode(), 0);
        QVERIFY(service.logMessages().contains(QStringLiteral("Firewall slow rules")));
        // Whether or not "End" was logged, the list must begin with "Start" and end with "Service
        // stopped". So the stop ran only after the start-up.
        QCOMPARE(linesAfterEnd(service).constFirst(), QStringLiteral("Start"));
        QCOMPARE(linesAfterEnd(service).constLast(), QStringLiteral("Service stopped"));
        QCOMPARE(sim.state().value(QStringLiteral("wdt.armed")), QStringLiteral("0"));
    }

    void frameworkStopTakesTheServiceDown()
    {
        SimDevice sim;
        ServiceProcess service(sim);
        service.start();
        QVERIFY(service.waitForLogMessage(QStringLiteral("End")));
        // -p and -r each return 0 and leave the service running with its watchdog armed; only -t
        // below ends it.
        QCOMPARE(service.control(QStringLiteral("-p")), 0);
        QCOMPARE(service.control(QStringLiteral("-r")), 0);
        QVERIFY(service.isRunning());
        QCOMPARE(sim.state().value(QStringLiteral("wdt.armed")), QStringLiteral("1"));
        sim.clearCalls();

        QCOMPARE(service.control(QStringLiteral("-t")), 0);
        QVERIFY(service.waitForExit());
        QCOMPARE(service.exitStatus(), QProcess::NormalExit);
        QCOMPARE(service.exitCode(), 0);
        QCOMPARE(linesAfterEnd(service), QStringList({QStringLiteral("Stopping HPD_IN/OUT Status Thread"),
                                                      QStringLiteral("HPD_IN/OUT Status Thread stopped Successfully"),
                                                      QStringLiteral("Service stopped")}));
        // The whole watchdog sequence of a stop, in order: acquired, stopped, released, device
        // closed, with no other watchdog call in between.
        QCOMPARE(watchdogCalls(sim), QStringList({QStringLiteral("AcquireWdt"), QStringLiteral("StopWdt"),
                                                  QStringLiteral("ReleaseWdt"), QStringLiteral("CloseWdtDevice")}));
        QCOMPARE(sim.state().value(QStringLiteral("wdt.armed")), QStringLiteral("0"));
        QCOMPARE(sim.state().value(QStringLiteral("wdt.open")), QStringLiteral("0"));

        // With the service gone, a second -t returns 1 instead of 0.
        QCOMPARE(service.control(QStringLiteral("-t")), 1);
    }
};

// Builds main() around a QCoreApplication, giving the tests an event loop without a GUI.
QTEST_GUILESS_MAIN(TestServiceShutdown)
#include "tst_serviceshutdown.moc"
