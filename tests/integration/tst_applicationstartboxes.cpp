// The monitoring application's boxes that end it, under a real X server against a
// fake service in a private network namespace: the capability boxes and the second
// instance's box of the real program (dismissed by keys as a user would), whatever the
// second start's environment, and the service-missing box of the window (in a child copy
// of this test program, whose clock jumps): one box however often the check repeats, then
// exit status 0 with the monitors stopped and no watchdog-disable request. Without a tray
// to start in, the window shows at start.

#include "abstractnameholder.h"
#include "accountsocket.h"
#include "applicationstorefiles.h"
#include "core/applicationmetatypes.h"
#include "core/wdtmain.h"
#include "desktop/singleinstancelock.h"
#include "fakeservicepeer.h"
#include "patience.h"
#include "programdirectory.h"
#include "protocol/ipcmessageid.h"
#include "screenshots.h"
#include "settings/xmlfiletype.h"
#include "settings/xmlreadwritecontroller.h"
#include "settingssamples.h"
#include "startenvironments.h"
#include "view/mainwindow.h"
#include "xdotool.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QMessageBox>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include <grp.h>
#include <unistd.h>

namespace {

constexpr uid_t nobody = 65534;
const char serviceMissingChild[] = "--service-missing-child";
const char asNobody[] = "--as-nobody";

// Threads that carry the main thread's name: the main thread and the plain threads
// of the program (Qt names its own), such as the application monitor's probe and
// restart threads.
int plainThreads()
{
    QFile mainName(QStringLiteral("/proc/self/comm"));
    if (!mainName.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray name = mainName.readAll();
    int count = 0;
    for (const QString &task : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(QStringLiteral("/proc/self/task/%1/comm").arg(task));
        if (comm.open(QIODevice::ReadOnly) && comm.readAll() == name)
            ++count;
    }
    return count;
}

// Hands the folder and all in it to nobody.
bool giveToNobody(const QString &folder)
{
    bool given = ::chown(QFile::encodeName(folder).constData(), nobody, nobody) == 0;
    QDirIterator entries(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (entries.hasNext())
        given = ::lchown(QFile::encodeName(entries.next()).constData(), nobody, nobody) == 0 && given;
    return given;
}

void reportThreadsAtExit()
{
    std::fprintf(stderr, "plain threads at exit: %d\n", plainThreads());
}

// The child: the window in this process on the program directory given, its
// service-alive clock jumping a minute at every check.
int runServiceMissingChild(int argc, char **argv)
{
    // A desktop user outside the accounts the service answers (no supplementary groups).
    if (argc == 4 && qstrcmp(argv[3], asNobody) == 0
        && (::setgroups(0, nullptr) != 0 || ::setresgid(nobody, nobody, nobody) != 0
            || ::setresuid(nobody, nobody, nobody) != 0)) {
        std::perror("dropping to nobody");
        return 4;
    }
    QApplication application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    application::registerMetaTypes();
    data::XMLReadWriteController::setProgramDirectory(QString::fromLocal8Bit(argv[2]));
    view::MainWindow window;
    window.showApplication();
    wdt::WDTMain *main = wdt::WDTMain::getInst();
    qint64 nowMs = 0;
    main->setServiceAliveClock([&nowMs] { return nowMs += 61000; });
    std::fprintf(stderr, "plain threads running: %d\n", plainThreads());

    // While the box waits, the check comes again; then the box is answered.
    QTimer watcher;
    int ticksWithBox = 0;
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        QList<QMessageBox *> boxes;
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (auto *box = qobject_cast<QMessageBox *>(widget); box && box->isVisible())
                boxes << box;
        }
        if (boxes.isEmpty())
            return;
        if (++ticksWithBox == 1) {
            main->checkServiceHeartBeat();
            return;
        }
        std::fprintf(stderr, "boxes: %d [%s] [%s]\n", int(boxes.size()), qPrintable(boxes.first()->windowTitle()),
                     qPrintable(boxes.first()->text()));
        std::atexit(reportThreadsAtExit);
        watcher.stop();
        boxes.first()->accept();
    });
    watcher.start(100);
    QTimer::singleShot(0, main, &wdt::WDTMain::checkServiceHeartBeat);
    QApplication::exec();
    std::fprintf(stderr, "the event loop ended\n");
    return 3;
}

} // namespace

class TestApplicationStartBoxes : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<FakeServicePeer> peer;
    QTemporaryDir lockFolder;

    void writeCapability(const ProgramDirectory &folder, const QByteArray &from, const QByteArray &to) const
    {
        QByteArray capability = settingssamples::of(XMLFileType::PLATFORM_CAPABILITY).valid;
        capability.replace("ServerMonitorCapability=\"1\"", "ServerMonitorCapability=\"0\"");
        if (!from.isEmpty())
            capability.replace(from, to);
        folder.write(settingsfiles::fileName(XMLFileType::PLATFORM_CAPABILITY), capability);
    }

    // The program copied into the folder, started on this X display.
    void prepare(QProcess &process, const ProgramDirectory &folder) const
    {
        QFile::copy(QStringLiteral(VESK_BIN_DIR "/VeskMavoApplication"),
                    folder.filePath(QStringLiteral("VeskMavoApplication")));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.insert(QStringLiteral("TMPDIR"), lockFolder.path());
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), lockFolder.path());
        environment.remove(QStringLiteral("XDG_SESSION_TYPE"));
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory(folder.path());
        process.setProgram(folder.filePath(QStringLiteral("VeskMavoApplication")));
        process.setProcessChannelMode(QProcess::ForwardedChannels);
    }

    // Starts the program from the folder and waits for the box it shows; 0 when none comes.
    qulonglong startUntilBox(QProcess &process, const ProgramDirectory &folder) const
    {
        peer->clearRequests();
        prepare(process, folder);
        process.start();
        return process.waitForStarted(patience::busyMachineMs) ? xdotool::waitForWindow(process.processId()) : 0;
    }

    static QString logText(const ProgramDirectory &folder)
    {
        QString text;
        const QDir logs(folder.filePath(QStringLiteral("logs")));
        for (const QString &name : logs.entryList(QDir::Files))
            text += QString::fromUtf8(folder.read(QStringLiteral("logs/") + name));
        return text;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(!qEnvironmentVariableIsEmpty("DISPLAY"), "needs an X server (the test runs on its own Xvfb)");
        QVERIFY(lockFolder.isValid());
        peer = std::make_unique<FakeServicePeer>();
        QVERIFY2(peer->isListening(), "binds the suite's fixed ports: run in a private network namespace");
    }

    void capabilityBoxes_data()
    {
        QTest::addColumn<QByteArray>("from");
        QTest::addColumn<QByteArray>("to");
        QTest::addColumn<QString>("title"); // empty: not set by the program
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("logged"); // empty: the text is not logged
        QTest::addColumn<QString>("screenshot");

        const QString platform = QStringLiteral("Vesk VYX Tarsel Suite is not supported on your current platform.");
        const QString driver = QStringLiteral(
            "Zentu VYX Watchdog Timer Driver is required for Vesk VYX Tarsel Suite to function correctly.");
        // With the driver missing too, only the platform's box appears.
        QTest::newRow("unsupported platform")
            << QByteArray("PlatformCapable=\"1\" DriverPresent=\"1\"")
            << QByteArray("PlatformCapable=\"0\" DriverPresent=\"0\"") << QStringLiteral("Unsupported Platform")
            << QStringLiteral("Return") << platform << QStringLiteral("box-unsupported-platform.png");
        QTest::newRow("driver missing, Ok")
            << QByteArray("DriverPresent=\"1\"") << QByteArray("DriverPresent=\"0\"") << QString()
            << QStringLiteral("Return") << driver << QStringLiteral("box-driver-missing.png");
        QTest::newRow("driver missing, Cancel")
            << QByteArray("DriverPresent=\"1\"") << QByteArray("DriverPresent=\"0\"") << QString()
            << QStringLiteral("Escape") << QString() << QString();
    }

    void capabilityBoxes()
    {
        QFETCH(QByteArray, from);
        QFETCH(QByteArray, to);
        QFETCH(QString, title);
        QFETCH(QString, key);
        QFETCH(QString, logged);
        QFETCH(QString, screenshot);

        ProgramDirectory folder;
        installApplicationStoreFiles(folder, false);
        writeCapability(folder, from, to);
        QProcess application;
        const qulonglong box = startUntilBox(application, folder);
        QVERIFY2(box, "no box");
        QCOMPARE(xdotool::visibleWindows(application.processId()).size(), 1);
        if (!title.isEmpty())
            QCOMPARE(xdotool::run({QStringLiteral("getwindowname"), QString::number(box)}), title);
        if (!screenshot.isEmpty())
            QVERIFY(screenshots::saveScreen(screenshot));
        QVERIFY(xdotool::focusAndKey(box, key));
        QVERIFY(application.waitForFinished(patience::busyMachineMs));
        QCOMPARE(application.exitStatus(), QProcess::NormalExit);
        QCOMPARE(application.exitCode(), 0);

        const QString log = logText(folder);
        // The process ended in the window's constructor: the window was never sized.
        QVERIFY(!log.contains(QStringLiteral("Main All Screen")));
        const QString platformText = QStringLiteral("is not supported on your current platform.");
        const QString driverText = QStringLiteral("Watchdog Timer Driver is required");
        if (logged.isEmpty()) {
            QVERIFY(!log.contains(platformText));
            QVERIFY(!log.contains(driverText));
        } else {
            QVERIFY2(log.contains(logged), qPrintable(log.right(2000)));
        }
        QVERIFY(peer->requests().isEmpty());
    }

    void secondInstanceIsRefused()
    {
        SingleInstanceLock firstInstance(QStringLiteral("MyApplication.lock"));
        QCOMPARE(firstInstance.tryLock(), SingleInstanceLock::Outcome::taken);
        ProgramDirectory folder;
        installApplicationStoreFiles(folder, false);
        QProcess second;
        const qulonglong box = startUntilBox(second, folder);
        QVERIFY2(box, "no box");
        QVERIFY(screenshots::saveScreen(QStringLiteral("box-second-instance.png")));
        QVERIFY(xdotool::focusAndKey(box, QStringLiteral("Return")));
        QVERIFY(second.waitForFinished(patience::busyMachineMs));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 1);
        // Nothing logged, nothing sent.
        QVERIFY(!folder.exists(QStringLiteral("logs")));
        QVERIFY(!peer->anyRequestWithin(500));
    }

    // One instance per account whatever the start's environment: a start without a runtime
    // folder (as after su - on the account's own display), with one it cannot write, or with
    // another temporary folder, finds the instance that runs and is refused.
    void secondStartIsRefusedWhateverTheEnvironment_data() { startenvironments::addRows(); }

    void secondStartIsRefusedWhateverTheEnvironment()
    {
        QFETCH(QString, runtimeFolder);
        QFETCH(QString, temporaryFolder);
        if (startenvironments::needsReadOnlyFolder(runtimeFolder, temporaryFolder) && ::geteuid() != 0)
            QSKIP("needs root: a read-only folder of a mount namespace");

        ProgramDirectory folder;
        installApplicationStoreFiles(folder, false);
        writeCapability(folder, QByteArray(), QByteArray());
        QProcess first;
        prepare(first, folder);
        first.start();
        QVERIFY(first.waitForStarted(patience::busyMachineMs));
        QVERIFY2(xdotool::waitForWindow(first.processId()), "no window");
        const auto endFirst = qScopeGuard([&first] {
            first.terminate();
            first.waitForFinished(patience::busyMachineMs);
        });

        QTemporaryDir other;
        QVERIFY(other.isValid());
        QProcess second;
        prepare(second, folder);
        startenvironments::start(second, runtimeFolder, temporaryFolder, other.path());
        startenvironments::answerRefusal(second);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(first.state(), QProcess::Running);
        QVERIFY(logText(folder).contains(QStringLiteral("This program was started again: its window is shown")));
    }

    // The lock is the account's own: another account that holds its name first, with a
    // socket of its own, stops nothing. The program starts, asks the service for what it
    // needs, and its log says why it runs without the lock.
    void anotherAccountHoldingTheLockStopsNothing()
    {
        if (::geteuid() != 0)
            QSKIP("needs root: a socket of another account");
        const SingleInstanceLock own(QStringLiteral("MyApplication.lock"));
        AbstractNameHolder squatter(own.name().mid(1).toUtf8(), nobody);
        QVERIFY(squatter.isValid());

        ProgramDirectory folder;
        installApplicationStoreFiles(folder, false);
        writeCapability(folder, QByteArray(), QByteArray());
        QProcess application;
        peer->clearRequests();
        prepare(application, folder);
        application.start();
        QVERIFY(application.waitForStarted(patience::busyMachineMs));
        QVERIFY(peer->waitForRequests(5));
        QVERIFY(FakeServicePeer::commandsOf(peer->requests()).contains(GET_SERVICE_VERSION));
        application.terminate();
        QVERIFY(application.waitForFinished(patience::busyMachineMs));
        const QString expected = QStringLiteral("Running without the single-instance lock: %1 is held by another "
                                                "account, uid 65534 (nobody)")
                                     .arg(own.name());
        QVERIFY2(logText(folder).contains(expected), qPrintable(logText(folder).right(2000)));
    }

    // Without a tray to start in, the window shows at start even with "always show" off:
    // hidden, or minimised where no panel lists windows, it could not be reached.
    void withoutATrayTheWindowShowsAtStart()
    {
        ProgramDirectory folder;
        installApplicationStoreFiles(folder, false);
        writeCapability(folder, QByteArray(), QByteArray());
        QByteArray settings = folder.read(QStringLiteral("Advanced.settings.xml"));
        QVERIFY(settings.contains("AlwaysShow=\"1\""));
        folder.write(QStringLiteral("Advanced.settings.xml"), settings.replace("AlwaysShow=\"1\"", "AlwaysShow=\"0\""));
        QProcess application;
        prepare(application, folder);
        application.start();
        QVERIFY(application.waitForStarted(patience::busyMachineMs));
        const auto end = qScopeGuard([&application] {
            application.terminate();
            application.waitForFinished(patience::busyMachineMs);
        });
        const qulonglong window = xdotool::waitForWindow(application.processId());
        QVERIFY2(window, "no window");
        // A window manager keeps a window hidden (minimised) that asks to start so; this X
        // server has none, so what the window asks for is read.
        QProcess properties;
        properties.start(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(window),
                                                   QStringLiteral("_NET_WM_STATE"), QStringLiteral("WM_HINTS")});
        QVERIFY(properties.waitForFinished(patience::busyMachineMs));
        const QString asked = QString::fromUtf8(properties.readAllStandardOutput());
        QVERIFY2(asked.contains(QStringLiteral("WM_HINTS(WM_HINTS):")), qPrintable(asked));
        QVERIFY2(!asked.contains(QStringLiteral("_NET_WM_STATE_HIDDEN")), qPrintable(asked));
        QVERIFY2(!asked.contains(QStringLiteral("Initial state is Iconic")), qPrintable(asked));
        QTest::qWait(1000); // let the first paint settle
        QVERIFY(screenshots::saveScreen(QStringLiteral("window-without-a-tray.png")));
    }

    void serviceMissingShowsOneBoxThenEnds_data()
    {
        QTest::addColumn<QString>("heldAt");         // a socket held there, "address:port"; empty for none
        QTest::addColumn<bool>("heldByThisAccount"); // else by another account, nobody
        QTest::addColumn<bool>("outsideGroup");
        QTest::addColumn<QString>("text");
        QTest::newRow("service silent") << QString() << false << false
                                        << QStringLiteral("Service Not Running, Please Restart The System");
        // Another account took the application's port first: the box names it.
        QTest::newRow("another account holds 9081")
            << QStringLiteral("127.0.0.1:9081") << false << false
            << QStringLiteral("Port 9081 Is Held By Another Account, uid 65534 (nobody): The Service Cannot Reach "
                              "This Application");
        // Another program of this account has it (an instance started without the lock): the
        // service runs, and restarting the system is not what mends it.
        QTest::newRow("another program of this account holds 9081")
            << QStringLiteral("127.0.0.1:9081") << true << false
            << QStringLiteral("Port 9081 Is Held By Another Program Of This Account, uid 0 (root): The Service "
                              "Cannot Reach This Application");
        // Another account's socket has the service's port beside the service's socket: what
        // comes from there may be its, so the application takes nothing. The box names it.
        QTest::newRow("another account holds 9080 beside the service")
            << QStringLiteral("127.255.255.255:9080") << false << false
            << QStringLiteral("Port 9080 Is Held By Another Account, uid 65534 (nobody): This Application Cannot "
                              "Reach The Service");
        // The service's socket is root's, and the application's user is not in the suite's
        // group: a restart would not help, membership does.
        QTest::newRow("this account outside the group")
            << QString() << false << true
            << QStringLiteral(
                   "The Service Does Not Answer This Account: Add It To The Group vesk-mavo And Log In Again");
    }

    void serviceMissingShowsOneBoxThenEnds()
    {
        QFETCH(QString, heldAt);
        QFETCH(bool, heldByThisAccount);
        QFETCH(bool, outsideGroup);
        QFETCH(QString, text);
        std::unique_ptr<AccountSocket> holder;
        if (outsideGroup && ::geteuid() != 0)
            QSKIP("needs root: the application as another account");
        if (!heldAt.isEmpty()) {
            if (::geteuid() != 0)
                QSKIP("needs root: a socket of another account, or of root");
            const uid_t account = heldByThisAccount ? ::geteuid() : nobody;
            holder = std::make_unique<AccountSocket>(
                account, heldByThisAccount ? ::getegid() : nobody,
                AccountSocket::Options{QHostAddress(heldAt.section(QLatin1Char(':'), 0, 0)),
                                       quint16(heldAt.section(QLatin1Char(':'), 1).toUInt())});
            QVERIFY(holder->isValid());
        }
        ProgramDirectory folder;
        installApplicationStoreFiles(folder, false);
        writeCapability(folder, QByteArray(), QByteArray());
        // A monitored application keeps the monitor's threads busy.
        folder.write(QStringLiteral("WatchDogTimer.data.xml"),
                     "<ArrayOfWdtApplication>\n <WdtApplication>\n  <Name>sleep</Name>\n  <Path>/bin/sleep</Path>\n"
                     "  <MonitoringEnabled>true</MonitoringEnabled>\n </WdtApplication>\n</ArrayOfWdtApplication>\n");
        peer->clearRequests();

        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        QStringList arguments{QString::fromLatin1(serviceMissingChild), folder.path()};
        if (outsideGroup) {
            // Its program folder and its lock are its own, as a desktop user's are.
            QVERIFY(giveToNobody(folder.path()));
            environment.insert(QStringLiteral("TMPDIR"), folder.path());
            arguments << QString::fromLatin1(asNobody);
        }
        child.setProcessEnvironment(environment);
        child.start(QCoreApplication::applicationFilePath(), arguments);
        QVERIFY(child.waitForFinished(60000));
        const QString output = QString::fromLocal8Bit(child.readAllStandardError());
        QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, qPrintable(output.right(3000)));

        QVERIFY2(output.contains(QStringLiteral("boxes: 1 [Vesk VYX Tarsel Suite] [%1]\n").arg(text)),
                 qPrintable(output.right(3000)));
        QVERIFY(!output.contains(QStringLiteral("the event loop ended")));
        // The monitor's probe and restart threads ran, and were joined before exit.
        QVERIFY2(output.contains(QStringLiteral("plain threads running: 3\n")), qPrintable(output.right(3000)));
        QVERIFY2(output.contains(QStringLiteral("plain threads at exit: 1\n")), qPrintable(output.right(3000)));
        // The start-up requests went out (the child is gone: all that it sent is in); the
        // watchdog-disable request did not.
        QVERIFY(peer->waitForRequests(5));
        const QList<quint32> commands = FakeServicePeer::commandsOf(peer->requests());
        QVERIFY(commands.contains(GET_SERVICE_VERSION));
        QVERIFY(!commands.contains(DISABLE_WATCHDOG_TIMER));
    }
};

int main(int argc, char **argv)
{
    if (argc >= 3 && qstrcmp(argv[1], serviceMissingChild) == 0)
        return runServiceMissingChild(argc, argv);
    QApplication application(argc, argv);
    TestApplicationStartBoxes test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_applicationstartboxes.moc"
