// The monitoring application program against the real service on simulated
// firmware, both run from one program folder as a player has them: at start the
// application sends its watchdog settings and stores the service's answer, a second
// instance is refused, and SIGTERM or SIGINT (a logout, a display-manager restart)
// end it cleanly without the disable request that only the tray's Exit sends (that
// one is tested in tst_applicationtray): the watchdog stays armed. Offscreen: the
// window and the tray are shown on a real X server in tst_applicationtray.

#include "commandrecord.h"
#include "patience.h"
#include "processstatus.h"
#include "serviceprocess.h"
#include "simdevice.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include <csignal>

class TestApplicationProgram : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<SimDevice> sim;
    std::unique_ptr<ServiceProcess> service;
    QTemporaryDir lockFolder; // the single-instance lock lives in the temporary folder
    QProcess application;

    void prepare(QProcess &process) const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("TMPDIR"), lockFolder.path());
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), lockFolder.path());
        environment.insert(QStringLiteral("VESK_SIM_DIR"), sim->path());
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory(service->programDirectory().path());
        process.setProgram(service->programDirectory().filePath(QStringLiteral("VeskMavoApplication")));
    }

    QString simState(const QString &key) const { return sim->state().value(key); }

    QStringList logFiles() const
    {
        return QDir(service->programDirectory().filePath(QStringLiteral("logs")))
            .entryList({QStringLiteral("VeskMavoApplications_Phase3*")}, QDir::Files);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(lockFolder.isValid());
        sim = std::make_unique<SimDevice>();
        service = std::make_unique<ServiceProcess>(*sim);
        ProgramDirectory &folder = service->programDirectory();
        folder.writeAdvancedSettings(1, 60);
        folder.installFactoryCopies(
            {QStringLiteral("WatchDogTimer.data.xml"), QStringLiteral("WatchDogApplicationXMLFormat.xml"),
             QStringLiteral("ServerMontoringDataFile.xml"), QStringLiteral("ServerMonitoringDataFormatFile.xml")});
        QVERIFY(QFile::copy(QStringLiteral(VESK_BIN_DIR "/VeskMavoApplication"),
                            folder.filePath(QStringLiteral("VeskMavoApplication"))));
        service->start();
        // The application reads the capability file that the service writes at its start.
        QTRY_VERIFY_WITH_TIMEOUT(folder.exists(QStringLiteral("Dependency.settings.xml")), patience::busyMachineMs);
        QTRY_COMPARE_WITH_TIMEOUT(simState(QStringLiteral("wdt.armed")), QStringLiteral("1"), patience::busyMachineMs);
        CommandRecord::clear();
    }

    void cleanupTestCase()
    {
        if (application.state() != QProcess::NotRunning) {
            application.kill();
            application.waitForFinished(5000);
        }
        if (service) {
            QCOMPARE(service->control(QStringLiteral("-t")), 0);
            QVERIFY(service->waitForExit());
        }
    }

    void startSendsTheWatchdogSettings()
    {
        prepare(application);
        application.setProcessChannelMode(QProcess::ForwardedChannels);
        application.start();
        QVERIFY2(application.waitForStarted(patience::busyMachineMs), qPrintable(application.errorString()));

        // The service applied the settings, and the application took in its answer.
        QVERIFY(
            service->waitForLogMessage(QStringLiteral("Ready to change Advance Setting WdtEnabled 1 timeoutvalue 60")));
        QVERIFY(
            service->waitForLogMessage(QStringLiteral("Status from Service : 1, WDT Enabled: 1, timeoutValue : 60")));
        QCOMPARE(simState(QStringLiteral("wdt.armed")), QStringLiteral("1"));
        QCOMPARE(simState(QStringLiteral("wdt.timeout")), QStringLiteral("60"));
        QCOMPARE(application.state(), QProcess::Running);
        // The application path the service stored with the request survives the
        // application's own write of the file, made from its copy read at start.
        const QByteArray settings = service->programDirectory().read(QStringLiteral("Advanced.settings.xml"));
        QVERIFY2(settings.contains("ApplicationPath=\"" + QFile::encodeName(service->programDirectory().path()) + '"'),
                 settings.constData());
        // Every settings file was in place: nothing restored, no reboot asked for.
        QVERIFY(CommandRecord::lines().isEmpty());
    }

    void secondInstanceIsRefused()
    {
        // The second instance waits at its box (no X server here to answer it: the
        // boxes are answered in tst_applicationstartboxes); it logs nothing, and
        // SIGTERM ends it with the refusal's status.
        const QStringList logsBefore = logFiles();
        QProcess second;
        prepare(second);
        second.start();
        QVERIFY(second.waitForStarted(patience::busyMachineMs));
        // Until its handler is in place, SIGTERM ends any program; a slow start must not race it.
        QTRY_VERIFY_WITH_TIMEOUT(processstatus::catchesSignal(second.processId(), SIGTERM), patience::busyMachineMs);
        QVERIFY(!second.waitForFinished(2000));
        second.terminate();
        QVERIFY(second.waitForFinished(patience::busyMachineMs));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 1);
        QCOMPARE(logFiles(), logsBefore);
        QCOMPARE(application.state(), QProcess::Running);
    }

    void signalsEndItWithTheWatchdogArmed_data()
    {
        QTest::addColumn<int>("signal");
        QTest::addColumn<int>("start"); // the how-manieth start of the application this is
        QTest::newRow("SIGTERM") << int(SIGTERM) << 1;
        QTest::newRow("SIGINT") << int(SIGINT) << 2;
    }

    void signalsEndItWithTheWatchdogArmed()
    {
        QFETCH(int, signal);
        QFETCH(int, start);
        if (application.state() == QProcess::NotRunning) {
            prepare(application);
            application.start();
            QVERIFY2(application.waitForStarted(patience::busyMachineMs), qPrintable(application.errorString()));
        }
        // Running, with the service's answer to its settings in.
        QVERIFY(service->waitForLogMessage(QStringLiteral("Status from Service : 1, WDT Enabled: 1, timeoutValue : 60"),
                                           20000, start));
        QCOMPARE(::kill(pid_t(application.processId()), signal), 0);
        QVERIFY(application.waitForFinished(patience::busyMachineMs));
        QCOMPARE(application.exitStatus(), QProcess::NormalExit);
        QCOMPARE(application.exitCode(), 0);
        // A request sent on the way out would be in the service's hands at once; the
        // service re-arms meanwhile (60 s time-out: every 48 s), so armed stays armed.
        QTest::qWait(3000);
        const QStringList log = service->logMessages();
        QVERIFY(!log.contains(QStringLiteral("TriggerCleanup call send to service")));
        QVERIFY(log.filter(QStringLiteral("Disable watchdog timer immediately")).isEmpty());
        QCOMPARE(simState(QStringLiteral("wdt.armed")), QStringLiteral("1"));
        QVERIFY(service->programDirectory().read(QStringLiteral("Advanced.settings.xml")).contains("EnableWDT=\"1\""));
    }
};

QTEST_GUILESS_MAIN(TestApplicationProgram)
#include "tst_applicationprogram.moc"
