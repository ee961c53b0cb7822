// The monitoring window's tray entries as a person meets them, on an X server of the test's
// own with a tray host, the window placed as the program places it: the About menu's
// service version follows a service that starts after the application and then restarts
// (a fake service on the local IPC ports, in a private network namespace); and where the
// desktop cannot open a file (no xdg-open on PATH, or an opener that fails), View Logs, from
// the tray with the window put away or from the tab, and the licence say so in a box that
// names the file. The boxes go to the screenshot folder.

#include "applicationstorefiles.h"
#include "core/applicationmetatypes.h"
#include "desktop/windowsizing.h"
#include "fakeservicepeer.h"
#include "modalboxes.h"
#include "noopenerdesktop.h"
#include "patience.h"
#include "programdirectory.h"
#include "protocol/ipcmessageid.h"
#include "screenshots.h"
#include "settings/xmlreadwritecontroller.h"
#include "standinopener.h"
#include "trayhost.h"
#include "view/mainwindow.h"
#include "view/systemtraywidget.h"
#include "wirebytes.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <memory>

namespace {

const QString boxTitle = QStringLiteral("Vesk VYX Tarsel Suite");

QByteArray heartbeat(qint32 value)
{
    return FakeServicePeer::notice(SERVICE_HEARTBEAT, wirebytes::le(quint32(value)));
}

QAction *trayEntry(QMenu *menu, const QString &title)
{
    for (QAction *action : menu->actions()) {
        if (action->text() == title)
            return action;
    }
    qFatal("no tray entry %s", qPrintable(title));
}

QString notOpenedText(const QString &what, const QString &file)
{
    return what
           + QStringLiteral(" could not be opened: the desktop has no program to open it.\n\nYou can open it with a "
                            "program of your choice. It is here:\n")
           + file;
}

// The screen once the box is on it: a box of its own is mapped and painted after it shows.
bool screenScreenshotOf(QMessageBox *box, const QString &fileName)
{
    if (!QTest::qWaitForWindowExposed(box))
        return false;
    box->repaint();
    return screenshots::saveScreen(fileName);
}

// The desktop of one case: no opener at all, or one that ends with this status.
struct Desktop {
    explicit Desktop(int openerStatus)
    {
        if (openerStatus < 0)
            noOpener = std::make_unique<NoOpenerDesktop>();
        else
            opener = std::make_unique<StandInOpener>(openerStatus);
    }
    std::unique_ptr<NoOpenerDesktop> noOpener;
    std::unique_ptr<StandInOpener> opener;
};

} // namespace

class TestTrayEntries : public QObject
{
    Q_OBJECT

private:
    TrayHost trayHost;
    ProgramDirectory programDirectory;
    std::unique_ptr<FakeServicePeer> service;
    std::unique_ptr<view::MainWindow> window;

    QMenu *trayMenu() const { return window->systemTray()->menu(); }
    QMenu *about() const { return trayEntry(trayMenu(), QStringLiteral("About"))->menu(); }
    QAction *serviceVersionEntry() const { return about()->actions().at(2); }
    int versionRequests() const
    {
        return int(FakeServicePeer::commandsOf(service->requests()).count(GET_SERVICE_VERSION));
    }
    // A right click on the tray icon, then a click on the entry of the menu (or of a submenu
    // the entry before opens).
    bool clickTrayEntries(const QList<QAction *> &entries)
    {
        // The icon is docked again when the tray announces itself late on a busy machine.
        if (!QTest::qWaitFor(
                [this] { return TrayHost::openMenu(QCoreApplication::applicationPid(), window->winId()) != 0; },
                patience::busyMachineMs))
            return false;
        QMenu *menu = trayMenu();
        for (QAction *entry : entries) {
            if (!QTest::qWaitFor([menu] { return menu->isVisible(); }, patience::busyMachineMs))
                return false;
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(entry).center());
            menu = entry->menu();
        }
        return true;
    }
    bool showWindow()
    {
        window->showApplicationEvent();
        return QTest::qWaitForWindowExposed(window.get());
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(!qEnvironmentVariableIsEmpty("DISPLAY"), "needs an X server (the test runs on its own Xvfb)");
        QString error;
        QVERIFY2(trayHost.start(&error), qPrintable(error));

        // As the program: a box closed while the window is in the tray ends nothing.
        QApplication::setQuitOnLastWindowClosed(false);
        application::registerMetaTypes();
        installApplicationStoreFiles(programDirectory, false);
        data::XMLReadWriteController::setProgramDirectory(programDirectory.path());
        // The application starts before the service, its window sized and placed as the program does.
        window = std::make_unique<view::MainWindow>();
        window->setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
        WindowSizing(QGuiApplication::primaryScreen()->availableGeometry()).place(window.get(), [this] {
            window->showApplication();
        });
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }

    void cleanupTestCase()
    {
        window.reset();
        service.reset();
    }

    void serviceVersionFollowsTheService()
    {
        QCOMPARE(serviceVersionEntry()->text(), QStringLiteral("Service Version:"));

        // The service comes; its first notice, the one of its start, got lost.
        service = std::make_unique<FakeServicePeer>();
        QVERIFY2(service->isListening(), "binds the suite's fixed ports: run in a private network namespace");
        service->sendDatagram(heartbeat(1));
        QTRY_COMPARE_WITH_TIMEOUT(serviceVersionEntry()->text(), QStringLiteral("Service Version: 4.0.0.6"), 20000);

        // Its next notices ask nothing; then it restarts, another version, and its first
        // notice says so: the application asks once, for the new version.
        service->sendDatagram(heartbeat(1));
        service->sendDatagram(heartbeat(1));
        service.reset();
        service = std::make_unique<FakeServicePeer>();
        QVERIFY(service->isListening());
        service->setServiceVersion("4.0.1.2");
        service->sendDatagram(heartbeat(0));
        QTRY_COMPARE_WITH_TIMEOUT(serviceVersionEntry()->text(), QStringLiteral("Service Version: 4.0.1.2"), 20000);
        service->sendDatagram(heartbeat(1));
        service->sendDatagram(heartbeat(0));
        QTRY_COMPARE_WITH_TIMEOUT(versionRequests(), 2, 20000);
        QCOMPARE(serviceVersionEntry()->text(), QStringLiteral("Service Version: 4.0.1.2"));
    }

    void viewLogsTheDesktopCannotOpen_data()
    {
        QTest::addColumn<bool>("fromTheTray");
        QTest::addColumn<int>("openerStatus");
        QTest::addColumn<QString>("picture");
        // No opener leaves no xdotool either: the tray's case has an opener that fails.
        QTest::newRow("from the tray, the window put away, the opener fails")
            << true << 4 << QStringLiteral("view-logs-from-tray-opener-failed.png");
        QTest::newRow("from the tab, no opener") << false << -1 << QStringLiteral("view-logs-from-tab-no-opener.png");
    }

    void viewLogsTheDesktopCannotOpen()
    {
        QFETCH(bool, fromTheTray);
        QFETCH(int, openerStatus);
        QFETCH(QString, picture);
        const Desktop desktop(openerStatus);
        QVERIFY(QDir().mkpath(programDirectory.filePath(QStringLiteral("logs"))));
        const QString log = programDirectory.filePath(QStringLiteral("logs/VeskMavoApplications_Phase3_Log.txt"));
        programDirectory.write(QStringLiteral("logs/VeskMavoApplications_Phase3_Log.txt"), "a line\n");
        window->setLogFileChooser([&](QWidget *, const QString &, const QString &, const QString &) { return log; });
        if (fromTheTray) {
            window->close();
            QTRY_VERIFY_WITH_TIMEOUT(!window->isVisible(), patience::busyMachineMs);
        } else {
            QVERIFY(showWindow());
        }

        const QList<modalboxes::Seen> seen = modalboxes::answeringUntil(
            [&] {
                if (fromTheTray)
                    QVERIFY(clickTrayEntries({trayEntry(trayMenu(), QStringLiteral("View Logs"))}));
                else
                    QTest::mouseClick(window->findChild<QPushButton *>(QStringLiteral("viewLogs")), Qt::LeftButton);
            },
            [](const QList<modalboxes::Seen> &boxes) { return !boxes.isEmpty(); }, modalboxes::Answer::Ok,
            [&](QMessageBox *box) { QVERIFY(screenScreenshotOf(box, picture)); });

        QCOMPARE(seen.size(), 1);
        QCOMPARE(seen.first().title, boxTitle);
        QCOMPARE(seen.first().text, notOpenedText(QStringLiteral("The log file"), log));
        QCOMPARE(seen.first().icon, QMessageBox::Warning);
        QVERIFY(seen.first().modal);
        // Over the window where it shows; on its own where the window went back to the tray.
        QCOMPARE(seen.first().parentless, fromTheTray);
        QCOMPARE(window->isVisible(), !fromTheTray);
        QVERIFY(showWindow());
    }

    // The document where an installed player has it: beside the program folder.
    void licenceTheOpenerCannotOpen()
    {
        const Desktop desktop(3);
        const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/../License");
        QVERIFY(QDir().mkpath(folder));
        QFile document(folder + QStringLiteral("/Linux_License.html"));
        QVERIFY(document.open(QIODevice::WriteOnly));
        document.write("<html><body>Licence</body></html>\n");
        document.close();

        const QList<modalboxes::Seen> seen = modalboxes::answeringUntil(
            [&] {
                QVERIFY(clickTrayEntries({trayEntry(trayMenu(), QStringLiteral("About")), about()->actions().at(0)}));
            },
            [](const QList<modalboxes::Seen> &boxes) { return !boxes.isEmpty(); }, modalboxes::Answer::Ok,
            [](QMessageBox *box) { QVERIFY(screenScreenshotOf(box, QStringLiteral("licence-opener-failed.png"))); });
        QFile::remove(document.fileName());

        QCOMPARE(desktop.opener->files(), QStringList{QDir::cleanPath(document.fileName())});
        QCOMPARE(seen.size(), 1);
        QCOMPARE(seen.first().title, boxTitle);
        QCOMPARE(seen.first().text, notOpenedText(QStringLiteral("The licence"), QDir::cleanPath(document.fileName())));
        QVERIFY(!QDir::cleanPath(document.fileName()).contains(QStringLiteral("..")));
        QCOMPARE(seen.first().icon, QMessageBox::Warning);
    }
};

QTEST_MAIN(TestTrayEntries)
#include "tst_trayentries.moc"
