// The monitoring application as a user meets it on a desktop: the real program in a
// program folder beside the real service on simulated firmware, on an X server of
// 1920 x 1080 with a tray host. Its window at start, its tray icon and menu (two
// monitored programs, the versions), closing the window (the program stays), a left
// click on the icon and a second start (refused) bringing it back, the tray host going
// away (the window shows) and coming back, and Exit from the tray menu, after which the
// service has disarmed the watchdog. Each step leaves a screenshot.

#include "boxlifetimecheck.h"
#include "monitoredprogram.h"
#include "patience.h"
#include "screenshots.h"
#include "serviceprocess.h"
#include "simdevice.h"
#include "trayhost.h"
#include "xdotool.h"

#include <QDir>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

const QString suiteName = QStringLiteral("VESK VYX Tarsel Suite");

QByteArray applicationRecord(const QString &name, const QString &path)
{
    return QStringLiteral("  <WdtApplication>\n   <Name>%1</Name>\n   <Path>%2</Path>\n   <State>NOT_RUNNING</State>\n"
                          "   <TimeOutValue>60</TimeOutValue>\n   <MonitoringEnabled>true</MonitoringEnabled>\n"
                          "  </WdtApplication>\n")
        .arg(name, path)
        .toUtf8();
}

} // namespace

class TestApplicationTray : public QObject
{
    Q_OBJECT

private:
    TrayHost trayHost;
    std::unique_ptr<SimDevice> sim;
    std::unique_ptr<ServiceProcess> service;
    std::unique_ptr<MonitoredProgram> running;
    std::unique_ptr<MonitoredProgram> stopped;
    QTemporaryDir lockFolder;
    QProcess application;
    qulonglong window = 0;

    void prepare(QProcess &process) const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.insert(QStringLiteral("TMPDIR"), lockFolder.path());
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), lockFolder.path());
        environment.insert(QStringLiteral("VESK_SIM_DIR"), sim->path());
        environment.remove(QStringLiteral("XDG_SESSION_TYPE"));
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory(service->programDirectory().path());
        process.setProgram(service->programDirectory().filePath(QStringLiteral("VeskMavoApplication")));
        process.setProcessChannelMode(QProcess::ForwardedChannels);
    }

    QString simState(const QString &key) const { return sim->state().value(key); }

    // The program's visible window of that size class: the tray icon (small, inside the
    // tray host) and the main window carry the same name.
    qulonglong visibleWindow(bool small) const
    {
        return TrayHost::visibleWindow(application.processId(), small, suiteName);
    }
    qulonglong trayIconWindow() const { return visibleWindow(true); }
    qulonglong openTrayMenu() { return TrayHost::openMenu(application.processId(), window); }

    // The title bar's close button, right-most in the 50-px bar: the window goes to the tray.
    void putAway()
    {
        const QRect frame = xdotool::geometry(window);
        xdotool::run({QStringLiteral("mousemove"), QStringLiteral("0"), QStringLiteral("700")});
        QVERIFY(xdotool::click(window, QPoint(frame.width() - 26, 25), 1));
        QTRY_VERIFY_WITH_TIMEOUT(visibleWindow(false) == 0, patience::busyMachineMs);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(!qEnvironmentVariableIsEmpty("DISPLAY"), "needs an X server (the test runs on its own Xvfb)");
        QVERIFY(lockFolder.isValid());
        QString error;
        QVERIFY2(trayHost.start(&error), qPrintable(error));

        running = std::make_unique<MonitoredProgram>(MonitoredProgram::unique(QStringLiteral("Signage")));
        stopped = std::make_unique<MonitoredProgram>(MonitoredProgram::unique(QStringLiteral("Ticker")));
        QVERIFY(running->isValid() && stopped->isValid());
        QVERIFY(running->start(QStringLiteral("run")) != 0);

        sim = std::make_unique<SimDevice>();
        service = std::make_unique<ServiceProcess>(*sim);
        ProgramDirectory &folder = service->programDirectory();
        folder.writeAdvancedSettings(1, 60);
        folder.installFactoryCopies({QStringLiteral("WatchDogApplicationXMLFormat.xml"),
                                     QStringLiteral("ServerMontoringDataFile.xml"),
                                     QStringLiteral("ServerMonitoringDataFormatFile.xml")});
        folder.write(QStringLiteral("WatchDogTimer.data.xml"),
                     "<ArrayOfWdtApplication>\n" + applicationRecord(running->name(), running->filePath())
                         + applicationRecord(stopped->name(), stopped->filePath()) + "</ArrayOfWdtApplication>\n");
        QVERIFY(QFile::copy(QStringLiteral(VESK_BIN_DIR "/VeskMavoApplication"),
                            folder.filePath(QStringLiteral("VeskMavoApplication"))));
        service->start();
        QTRY_VERIFY_WITH_TIMEOUT(folder.exists(QStringLiteral("Dependency.settings.xml")), patience::busyMachineMs);
        QTRY_COMPARE_WITH_TIMEOUT(simState(QStringLiteral("wdt.armed")), QStringLiteral("1"), patience::busyMachineMs);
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

    void windowAtStart()
    {
        prepare(application);
        application.start();
        QVERIFY2(application.waitForStarted(patience::busyMachineMs), qPrintable(application.errorString()));
        QTRY_VERIFY_WITH_TIMEOUT((window = visibleWindow(false)) != 0, patience::busyMachineMs);
        // The service answered the settings and its version; the monitor judged both programs.
        QVERIFY(
            service->waitForLogMessage(QStringLiteral("Status from Service : 1, WDT Enabled: 1, timeoutValue : 60")));
        QTest::qWait(3000);

        const QRect frame = xdotool::geometry(window);
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        QVERIFY2(frame.width() >= int(available.width() * 0.7), qPrintable(QString::number(frame.width())));
        QVERIFY2(frame.height() >= int(available.height() * 0.7), qPrintable(QString::number(frame.height())));
        QVERIFY(available.contains(frame));
        QVERIFY(screenshots::saveScreen(QStringLiteral("window-at-start.png")));
    }

    void trayIconAndMenu()
    {
        // The icon shows in window-at-start.png already.
        QTRY_VERIFY_WITH_TIMEOUT(trayIconWindow() != 0, patience::busyMachineMs);

        QVERIFY2(openTrayMenu(), "the tray menu did not open");
        QVERIFY(screenshots::saveScreen(QStringLiteral("tray-menu.png")));
        // From the bottom: Exit, then About, whose submenu opens to the right.
        QVERIFY(xdotool::key({QStringLiteral("Up"), QStringLiteral("Up"), QStringLiteral("Right")}));
        QTest::qWait(1000);
        QVERIFY(screenshots::saveScreen(QStringLiteral("tray-menu-about.png")));
        QVERIFY(xdotool::key({QStringLiteral("Escape"), QStringLiteral("Escape")}));
    }

    void closingTheWindowKeepsTheProgram()
    {
        putAway();
        QTest::qWait(1000);
        QCOMPARE(application.state(), QProcess::Running);
        QVERIFY(trayIconWindow() != 0);
        QVERIFY(screenshots::saveScreen(QStringLiteral("window-closed.png")));
    }

    // The file chooser is the only window while the main one is in the tray: closing it
    // must not end the program.
    void closingTheLogChooserKeepsTheProgram()
    {
        QVERIFY2(openTrayMenu(), "the tray menu did not open");
        // From the bottom: Exit, About, View Logs.
        QVERIFY(
            xdotool::key({QStringLiteral("Up"), QStringLiteral("Up"), QStringLiteral("Up"), QStringLiteral("Return")}));
        const qulonglong chooser = xdotool::waitForWindow(application.processId(), QStringLiteral("Open Document"));
        QVERIFY2(chooser, "no file chooser");
        QVERIFY(screenshots::saveScreen(QStringLiteral("view-logs-chooser.png")));
        // Cancel, bottom right.
        const QRect frame = xdotool::geometry(chooser);
        QVERIFY(xdotool::click(chooser, QPoint(frame.width() - 45, frame.height() - 23), 1));
        QTRY_VERIFY_WITH_TIMEOUT(
            xdotool::visibleWindows(application.processId(), QStringLiteral("Open Document")).isEmpty(),
            patience::busyMachineMs);
        QTRY_VERIFY_WITH_TIMEOUT(visibleWindow(false) == 0, patience::busyMachineMs);
        QVERIFY(!application.waitForFinished(2000));
        QVERIFY(trayIconWindow() != 0);
    }

    // As people expect of a tray icon: a left click shows the window.
    void aLeftClickOnTheTrayIconShowsTheWindow()
    {
        QCOMPARE(visibleWindow(false), 0ULL);
        const qulonglong icon = trayIconWindow();
        QVERIFY(icon != 0);
        xdotool::run({QStringLiteral("mousemove"), QStringLiteral("0"), QStringLiteral("700")});
        QVERIFY(xdotool::click(icon, QPoint(8, 8), 1));
        QTRY_VERIFY_WITH_TIMEOUT((window = visibleWindow(false)) != 0, patience::busyMachineMs);
        QVERIFY(screenshots::saveScreen(QStringLiteral("left-click-shows-the-window.png")));
    }

    // A second start is refused, and the person finds the running instance's window in
    // front, behind the box that says why no second one opened. The box goes before the
    // start's application object (the preloaded check aborts the start otherwise).
    void secondStartShowsTheWindow()
    {
        putAway();
        const QStringList logsBefore = QDir(service->programDirectory().filePath(QStringLiteral("logs")))
                                           .entryList({QStringLiteral("VeskMavoApplications_Phase3*")}, QDir::Files);
        QProcess second;
        prepare(second);
        preloadBoxLifetimeCheck(second);
        second.start();
        QVERIFY(second.waitForStarted(patience::busyMachineMs));
        const qulonglong box = xdotool::waitForWindow(second.processId());
        QVERIFY2(box, "no box");
        QTRY_VERIFY_WITH_TIMEOUT((window = visibleWindow(false)) != 0, patience::busyMachineMs);
        QTest::qWait(500); // let both paint
        QVERIFY(screenshots::saveScreen(QStringLiteral("second-instance.png")));
        QVERIFY(xdotool::focusAndKey(box, QStringLiteral("Return")));
        QVERIFY(second.waitForFinished(patience::busyMachineMs));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 1);
        QCOMPARE(QDir(service->programDirectory().filePath(QStringLiteral("logs")))
                     .entryList({QStringLiteral("VeskMavoApplications_Phase3*")}, QDir::Files),
                 logsBefore);
        QCOMPARE(application.state(), QProcess::Running);
        QVERIFY(visibleWindow(false) != 0);
    }

    // The window is in the tray when the tray host goes (a panel that crashed or restarts):
    // the window shows, so it cannot get lost. When a tray host comes back, the icon is in it.
    void theWindowShowsWhenTheTrayGoes()
    {
        putAway();
        QVERIFY(trayHost.stop());
        QTRY_VERIFY_WITH_TIMEOUT((window = visibleWindow(false)) != 0, patience::busyMachineMs);
        QCOMPARE(application.state(), QProcess::Running);
        QVERIFY(screenshots::saveScreen(QStringLiteral("tray-gone-window-shown.png")));

        QString error;
        QVERIFY2(trayHost.start(&error), qPrintable(error));
        QTRY_VERIFY_WITH_TIMEOUT(trayIconWindow() != 0, patience::busyMachineMs);
        QVERIFY(visibleWindow(false) != 0);
    }

    void exitFromTheTrayDisarmsTheWatchdog()
    {
        QVERIFY2(openTrayMenu(), "the tray menu did not open");
        QVERIFY(xdotool::key({QStringLiteral("Up"), QStringLiteral("Return")}));
        QVERIFY(application.waitForFinished(patience::busyMachineMs));
        QCOMPARE(application.exitStatus(), QProcess::NormalExit);
        QCOMPARE(application.exitCode(), 0);
        QVERIFY(service->waitForLogMessage(
            QStringLiteral("Disable watchdog timer immediately WdtEnabled 0 timeoutvalue 60")));
        QTRY_COMPARE_WITH_TIMEOUT(simState(QStringLiteral("wdt.armed")), QStringLiteral("0"), patience::busyMachineMs);
        QByteArray watchdog;
        QCOMPARE(sim->simctl({QStringLiteral("watchdog")}, &watchdog), 0);
        QVERIFY2(watchdog.contains("armed:                no"), watchdog.constData());
        QVERIFY(screenshots::saveScreen(QStringLiteral("after-exit.png")));
    }
};

QTEST_MAIN(TestApplicationTray)
#include "tst_applicationtray.moc"
