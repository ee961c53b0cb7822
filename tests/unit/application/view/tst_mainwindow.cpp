// The monitoring window in this process against a fake service in a private network
// namespace, on a platform without server monitoring: its wiring, closing to the
// tray, the frameless drag, the Control rule of Remove, View Logs from the tray,
// following the primary screen, and the tray's Exit ending the event loop.

#include "advancedsettings/advancedtabcontroller.h"
#include "applicationstorefiles.h"
#include "core/applicationmetatypes.h"
#include "core/wdtmain.h"
#include "failover/appplayerfailovercontroller.h"
#include "fakeservicepeer.h"
#include "logcapture.h"
#include "patience.h"
#include "programdirectory.h"
#include "settings/xmlfiletype.h"
#include "settings/xmlreadwritecontroller.h"
#include "settingssamples.h"
#include "standinopener.h"
#include "tray/systraycontroller.h"
#include "view/mainwindow.h"
#include "view/systemtraywidget.h"

#include <QAbstractItemView>
#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTest>

#include <memory>

namespace {

// QObject keeps the question protected. Named through a subclass, the member is still
// QObject's own, so it applies to any sender (no cast to a type the sender is not).
struct SignalProbe : QObject {
    using QObject::isSignalConnected;
};

// Reports whether the signal has at least one receiver, whatever that receiver is.
// QMetaMethod::fromSignal needs a pointer to a signal member, not to a plain method.
template <typename Signal>
bool connected(QObject *sender, Signal signal)
{
    bool (QObject::*isSignalConnected)(const QMetaMethod &) const = &SignalProbe::isSignalConnected;
    return (sender->*isSignalConnected)(QMetaMethod::fromSignal(signal));
}

// Searches only the top-level entries of the tray menu, by exact text. Entries inside submenus
// such as About are not found, and nullptr comes back when no entry matches.
QAction *trayEntry(view::SystemTrayWidget *tray, const QString &title)
{
    for (QAction *action : tray->menu()->actions()) {
        if (action->text() == title)
            return action;
    }
    return nullptr;
}

} // namespace

class TestMainWindow : public QObject
{
    Q_OBJECT

private:
    // Created once in initTestCase and shared by every test, so the tests run in order on one
    // window. Each test that sends the window away brings it back in front for the next one.
    ProgramDirectory programDirectory;
    std::unique_ptr<FakeServicePeer> peer;
    std::unique_ptr<view::MainWindow> window;
    QStringList startLog;

    // Looks a widget up by object name. A missing name aborts the whole run through qFatal instead
    // of letting a test dereference null.
    template <typename T>
    T *child(const char *name) const
    {
        T *found = window->findChild<T *>(QString::fromLatin1(name));
        if (!found)
            qFatal("no %s in the window", name);
        return found;
    }

    // Shown and not minimised: in front of the user.
    bool inFront() const { return window->isVisible() && !window->isMinimized(); }

    // Uses the tray's show signal, the same route a user takes, and waits because the window
    // manager may apply the change late.
    void bringBack()
    {
        window->systemTray()->notifyShowMaximized();
        QTRY_VERIFY_WITH_TIMEOUT(inFront(), patience::busyMachineMs);
    }

private Q_SLOTS:
    // The settings directory is filled and pointed at before the peer and the window exist. The
    // stored capability is rewritten from ServerMonitorCapability="1" to "0", so the window starts
    // on a platform without server monitoring.
    void initTestCase()
    {
        application::registerMetaTypes();
        installApplicationStoreFiles(programDirectory, false);
        QByteArray capability = settingssamples::of(XMLFileType::PLATFORM_CAPABILITY).valid;
        capability.replace("ServerMonitorCapability=\"1\"", "ServerMonitorCapability=\"0\"");
        programDirectory.write(settingsfiles::fileName(XMLFileType::PLATFORM_CAPABILITY), capability);
        data::XMLReadWriteController::setProgramDirectory(programDirectory.path());
        peer = std::make_unique<FakeServicePeer>();
        QVERIFY2(peer->isListening(), "binds the suite's fixed ports: run in a private network namespace");

        // The capture covers only construction and showApplication. Its messages are copied into
        // startLog before the capture ends, for the first test to check.
        LogCapture log;
        window = std::make_unique<view::MainWindow>();
        window->showApplication();
        startLog = LogCapture::messages();
        // Startup must have sent the fake service at least 5 requests before any test runs.
        QVERIFY(peer->waitForRequests(5));
    }

    void cleanupTestCase()
    {
        window.reset();
        peer.reset();
    }

    // Of the 4 tabs, only index 3 is hidden, since monitoring is off on this platform.
    void startShowsTheStoredSettings()
    {
        QVERIFY(startLog.contains(QStringLiteral("Show MAVO checkbox value :1")));
        QVERIFY(startLog.contains(QStringLiteral("hardware WDT checkbox value :1")));
        QVERIFY(child<QCheckBox>("showWDT")->isChecked());
        QVERIFY(child<QCheckBox>("enableWDT")->isChecked());
        // AlwaysShow is 1: the window is in front.
        QVERIFY(inFront());
        QVERIFY(!startLog.contains(QStringLiteral("close button pressed")));
        // No server monitoring on this platform: no Remote Server Monitor tab.
        auto *tabs = child<QTabWidget>("tabWidget");
        QCOMPARE(tabs->count(), 4);
        QVERIFY(tabs->isTabVisible(0));
        QVERIFY(tabs->isTabVisible(1));
        QVERIFY(tabs->isTabVisible(2));
        QVERIFY(!tabs->isTabVisible(3));
        // ... and the help text without LED pictures.
        QCOMPARE(child<QLabel>("label_2")->text(),
                 QStringLiteral("1. To start monitoring, click on Add and choose your application.\n2. To pause "
                                "monitoring, uncheck the Monitor Application checkbox.\n3. To remove application "
                                "monitor, select the application and click Remove.\n4. Enter a timeout value (between "
                                "60-300 seconds) the utility should wait to restart an unresponsive application.\n5. "
                                "Select a value to restart entire system after number of application failures."));
    }

    // Checks that each signal the window depends on has a receiver after startup. This covers the
    // controller singletons, the tray, the table and the form buttons.
    void rowsAreMade()
    {
        using systray::SystrayController;
        using view::MainWindow;
        using view::SystemTrayWidget;
        using WatchDogTimer::AdvancedTabController;
        SystrayController *trayController = SystrayController::inst();
        AdvancedTabController *advanced = AdvancedTabController::getInst();
        SystemTrayWidget *tray = window->systemTray();

        QVERIFY(connected(trayController, &SystrayController::notifyUpdateAppList));
        QVERIFY(connected(trayController, &SystrayController::notifySetServiceVersionInfo));
        QVERIFY(connected(trayController, &SystrayController::notifySetApplicationVersionInfo));
        QVERIFY(connected(trayController, &SystrayController::notifyHeartBeatMonitorList));
        QVERIFY(connected(advanced, &AdvancedTabController::notifyShowWDTSettingsChanged));
        QVERIFY(connected(advanced, &AdvancedTabController::notifyEnableHardwareWDTChanged));
        QVERIFY(connected(window.get(), &MainWindow::notifySaveButtonPressed));
        QVERIFY(connected(playerfailover::AppPlayerfailovercontroller::getInst(),
                          &playerfailover::AppPlayerfailovercontroller::SystraySetHeartBeatMonitorList));
        QVERIFY(connected(child<QAbstractItemView>("statusTable"), &QAbstractItemView::pressed));
        QVERIFY(connected(tray, &SystemTrayWidget::notifyShowMaximized));
        QVERIFY(connected(tray, &SystemTrayWidget::notifyExitApplication));
        QVERIFY(connected(tray, &SystemTrayWidget::notifyViewLog));
        QVERIFY(connected(wdt::WDTMain::getInst(), &wdt::WDTMain::serviceHeartBeatMissing));
        // The form's slots bound by name when setupUi ran.
        QVERIFY(connected(child<QPushButton>("viewLogs"), &QPushButton::pressed));
        QVERIFY(connected(child<QPushButton>("closebutton"), &QPushButton::clicked));
        QVERIFY(connected(child<QTabWidget>("tabWidget"), &QTabWidget::currentChanged));
    }

    // The tray fills in About only after the service answers, hence the retrying wait. The
    // application version is the submenu's second entry.
    void rowsCarryTheBackbonesValues()
    {
        // The versions reach the tray's About, the advanced values the check boxes.
        QTRY_VERIFY_WITH_TIMEOUT(trayEntry(window->systemTray(), QStringLiteral("About")), patience::busyMachineMs);
        QMenu *about = trayEntry(window->systemTray(), QStringLiteral("About"))->menu();
        QCOMPARE(about->actions().at(1)->text(), QStringLiteral("Application Version: 4.0.0.6"));
        // Emitting the controller's signal directly shows the check box following each new value
        // both ways, without a service round trip.
        WatchDogTimer::AdvancedTabController::getInst()->notifyEnableHardwareWDTChanged(false);
        QVERIFY(!child<QCheckBox>("enableWDT")->isChecked());
        WatchDogTimer::AdvancedTabController::getInst()->notifyEnableHardwareWDTChanged(true);
        QVERIFY(child<QCheckBox>("enableWDT")->isChecked());
    }

    // Neither the close button nor close() ends the application. close() returns false because the
    // close is turned into hiding or minimising, and aboutToQuit is never emitted.
    void closingKeepsTheApplication()
    {
        QSignalSpy quitting(qApp, &QCoreApplication::aboutToQuit);
        LogCapture log;
        QTest::mouseClick(child<QPushButton>("closebutton"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!inFront(), patience::busyMachineMs);
        // Without a tray on the desktop the window is minimised, never lost.
        QCOMPARE(window->isVisible(), !QSystemTrayIcon::isSystemTrayAvailable());
        QVERIFY(LogCapture::messages().contains(QStringLiteral("close button pressed")));

        bringBack();
        QVERIFY(window->close() == false);
        QTRY_VERIFY_WITH_TIMEOUT(!inFront(), patience::busyMachineMs);
        bringBack();
        QCOMPARE(quitting.count(), 0);
    }

    void dragsWithTheLeftButtonOnly_data()
    {
        QTest::addColumn<Qt::MouseButton>("button");
        QTest::addColumn<bool>("moves");
        QTest::newRow("left") << Qt::LeftButton << true;
        QTest::newRow("right") << Qt::RightButton << false;
    }

    // The press at (40.4, 20.6) rounds to (40, 21) and the move to (90.2, 51.0) rounds to (90,
    // 51), so a left-button drag shifts the window by (50, 30). A right-button press does not
    // start a drag.
    void dragsWithTheLeftButtonOnly()
    {
        QFETCH(Qt::MouseButton, button);
        QFETCH(bool, moves);
        window->move(100, 100);
        QTRY_COMPARE_WITH_TIMEOUT(window->pos(), QPoint(100, 100), patience::busyMachineMs);
        const QPoint start = window->pos();
        const QPointF press(40.4, 20.6); // rounds to (40, 21)
        const QPointF to(90.2, 51.0);
        QMouseEvent pressed(QEvent::MouseButtonPress, press, window->mapToGlobal(press), button, button,
                            Qt::NoModifier);
        QCoreApplication::sendEvent(window.get(), &pressed);
        QMouseEvent moved(QEvent::MouseMove, to, window->mapToGlobal(to), Qt::NoButton, button, Qt::NoModifier);
        QCoreApplication::sendEvent(window.get(), &moved);
        QMouseEvent released(QEvent::MouseButtonRelease, to, window->mapToGlobal(to), button, Qt::NoButton,
                             Qt::NoModifier);
        QCoreApplication::sendEvent(window.get(), &released);
        QCOMPARE(window->pos(), moves ? start + QPoint(50, 30) : start);

        // After the release a move with the button held no longer drags.
        QCoreApplication::sendEvent(window.get(), &moved);
        QCOMPARE(window->pos(), moves ? start + QPoint(50, 30) : start);
    }

    // While Control is held, pressing a row leaves Remove disabled. Once Control is released, the
    // same press enables it.
    void controlKeepsRemoveDisabled()
    {
        auto *table = child<QAbstractItemView>("statusTable");
        auto *remove = child<QPushButton>("removeApplication");
        QTest::keyPress(window.get(), Qt::Key_Control);
        Q_EMIT table->pressed(QModelIndex());
        QVERIFY(!remove->isEnabled());
        QTest::keyRelease(window.get(), Qt::Key_Control);
        Q_EMIT table->pressed(QModelIndex());
        QVERIFY(remove->isEnabled());

        // Control released over another window: the flag goes with the focus.
        window->activateWindow();
        QTRY_VERIFY_WITH_TIMEOUT(window->isActiveWindow(), patience::busyMachineMs);
        QTest::keyPress(window.get(), Qt::Key_Control);
        // A second top-level window takes focus while Control is still down. The window never sees
        // the release, yet Remove is enabled afterwards, so the Control flag is dropped when focus
        // leaves.
        QWidget other;
        other.show();
        other.activateWindow();
        QTRY_VERIFY_WITH_TIMEOUT(!window->isActiveWindow(), patience::busyMachineMs);
        Q_EMIT table->pressed(QModelIndex());
        QVERIFY(remove->isEnabled());
    }

    void viewLogsFromTheTrayWhileAway_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::newRow("a log chosen") << QStringLiteral("/var/log/chosen log.txt");
        QTest::newRow("cancelled") << QString();
    }

    // The window is sent away first, so the test covers View Logs triggered from the tray while
    // the window is not in front.
    void viewLogsFromTheTrayWhileAway()
    {
        QFETCH(QString, chosen);
        window->close();
        QTRY_VERIFY_WITH_TIMEOUT(!inFront(), patience::busyMachineMs);

        QStringList asked;
        // The injected chooser records its caption, folder, filter and whether the window owns the
        // dialog ("1" when it does), then returns the row's choice. An empty string stands for a
        // cancelled dialog.
        window->setLogFileChooser(
            [&](QWidget *owner, const QString &caption, const QString &folder, const QString &filter) {
                asked << caption << folder << filter << QString::number(owner == window.get());
                return chosen;
            });
        // Records the files handed over for opening. A cancelled choice must leave its list empty.
        StandInOpener opener;
        QVERIFY(opener.isValid());
        trayEntry(window->systemTray(), QStringLiteral("View Logs"))->trigger();

        QCOMPARE(asked, (QStringList{"Open Document", QCoreApplication::applicationDirPath() + "/logs",
                                     "txt files (*.txt)", "1"}));
        if (!chosen.isEmpty())
            QTRY_COMPARE_WITH_TIMEOUT(opener.files(), QStringList{chosen}, patience::busyMachineMs);
        // Back where it was.
        QTRY_VERIFY_WITH_TIMEOUT(!inFront(), patience::busyMachineMs);
        bringBack();
        if (chosen.isEmpty())
            QVERIFY(opener.files().isEmpty());
    }

    // Emitting geometryChanged makes the window re-fit itself to the primary screen. For example,
    // an available area of 1920x1040 gives a minimum of 1344x728, truncated by the int casts, with
    // the window centred in that area.
    void followsThePrimaryScreen()
    {
        QScreen *primary = QGuiApplication::primaryScreen();
        const QRect available = primary->availableGeometry();
        LogCapture log;
        Q_EMIT primary->geometryChanged(primary->geometry());
        const QSize minimum(int(available.width() * 0.7), int(available.height() * 0.7));
        QCOMPARE(window->minimumSize(), minimum);
        QCOMPARE(window->maximumSize(), available.size());
        QTRY_COMPARE_WITH_TIMEOUT(window->pos(),
                                  QPoint(available.x() + (available.width() - window->width()) / 2,
                                         available.y() + (available.height() - window->height()) / 2),
                                  patience::busyMachineMs);
        // Both log lines end with the minimum height and width in this format. One line names
        // screen index 0, the other the primary screen.
        const QString sizes = QStringLiteral("Height :: [%1],Width :: [%2]").arg(minimum.height()).arg(minimum.width());
        QVERIFY(LogCapture::messages().contains(
            QStringLiteral("Screen Changed Event:- Screen Name :: [%1],Screen Index:: [0],").arg(primary->name())
            + sizes));
        QVERIFY(LogCapture::messages().contains(
            QStringLiteral("Screen Changed Event Primary Screen:- Screen Name :: [%1],").arg(primary->name()) + sizes));
        QVERIFY(inFront());
    }

    // Last: the window is gone to the user afterwards.
    void trayExitEndsTheEventLoop()
    {
        QSignalSpy quitting(qApp, &QCoreApplication::aboutToQuit);
        LogCapture log;
        QAction *exit = trayEntry(window->systemTray(), QStringLiteral("Exit"));
        // The zero-delay timer queues the trigger, so Exit fires only once exec below is running.
        // That lets exec return 0 and aboutToQuit be emitted exactly once.
        QTimer::singleShot(0, exit, &QAction::trigger);
        QCOMPARE(QCoreApplication::exec(), 0);
        QCOMPARE(quitting.count(), 1);
        QVERIFY(LogCapture::messages().contains(QStringLiteral("exit button pressed on systray menu")));
        // The tray's Exit does not go through the close button's path, so that path's log line is
        // absent.
        QVERIFY(!LogCapture::messages().contains(QStringLiteral("close button pressed")));
        QVERIFY(!window->isVisible());
    }
};

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
