// The monitoring application: one instance per account, a frameless window sized
// to the primary screen and a tray icon. Closing the window or any box keeps it
// running; a second start, or a tray that goes away, shows the window again. The
// tray's Exit ends the event loop and asks the service to disable the watchdog.
// SIGINT and SIGTERM (a logout, a display-manager restart, the run script) end it
// cleanly too, but leave the watchdog armed: the player stays guarded until the
// application starts again.

#include "core/applicationmetatypes.h"
#include "core/wdtmain.h"
#include "desktop/desktopinfo.h"
#include "desktop/secondstartlistener.h"
#include "desktop/singleinstancelock.h"
#include "desktop/traylosswatch.h"
#include "desktop/windowsizing.h"
#include "logger/logger.h"
#include "system/unixsignals.h"
#include "view/mainwindow.h"

#include <QApplication>
#include <QIcon>
#include <QMessageBox>
#include <QScreen>

#include <csignal>
#include <exception>

namespace {

// Built before main and gone after every singleton, so a second instance cannot
// start while this one still holds the IPC port.
SingleInstanceLock lockFile(QStringLiteral("MyApplication.lock"));

// Set when a signal ends the program rather than the tray's Exit.
bool endedBySignal = false;

void cleanup()
{
    if (!endedBySignal)
        wdt::WDTMain::getInst()->TriggerCleanup();
    logger::finishLogging();
}

int run(int argc, char **argv)
{
    QApplication application(argc, argv);
    // Only the tray's Exit quits: a box closed while the window is in the tray
    // must not end the program.
    QApplication::setQuitOnLastWindowClosed(false);
    const QString applicationName = QStringLiteral("VESK") + QStringLiteral(" VYX Tarsel Suite");
    QCoreApplication::setApplicationName(applicationName);
    QObject::connect(&application, &QCoreApplication::aboutToQuit, cleanup);
    // exit, not quit: quit asks the windows first, and the window only hides when asked.
    unixsignals::deliverTo(&application, [](int) {
        endedBySignal = true;
        QCoreApplication::exit(0);
    });

    const SingleInstanceLock::Outcome lock = lockFile.tryLock();
    if (lock == SingleInstanceLock::Outcome::heldByAnotherInstance) {
        QMessageBox box;
        box.setIcon(QMessageBox::Warning);
        box.setText(QStringLiteral("You already have this app running.\r\nOnly one instance is allowed."));
        box.exec();
        return 1;
    }
    logger::initLogging(QStringLiteral("VeskMavoApplications_Phase3"),
                        QCoreApplication::applicationDirPath() + QStringLiteral("/logs"), false);
    if (lock == SingleInstanceLock::Outcome::unavailable)
        qWarning("Running without the single-instance lock: %s", qUtf8Printable(lockFile.failure()));
    application::registerMetaTypes();

    view::MainWindow window;
    window.setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    window.setWindowTitle(applicationName);

    WindowSizing::logScreens("Main All Screen:-");
    QScreen *primary = QGuiApplication::primaryScreen();
    const WindowSizing sizing(primary->availableGeometry());
    qInfo("Main Primary Screen:- Screen Name :: [%s], Height :: [%d], Width :: [%d]",
          primary->name().toUtf8().constData(), sizing.minimumSize().height(), sizing.minimumSize().width());
    sizing.place(&window, [&window] { window.showApplication(); });
    QGuiApplication::setWindowIcon(QIcon(QStringLiteral(":/resources/vesk-images/appicon/Application_64.png")));

    // A person who starts the program again is looking for its window.
    SecondStartListener secondStarts(lockFile);
    QObject::connect(&secondStarts, &SecondStartListener::secondStart, &window, &view::MainWindow::bringToFront);
    TrayLossWatch trayLoss(&window);
    QObject::connect(&trayLoss, &TrayLossWatch::trayLost, &window, &view::MainWindow::showApplicationEvent);

    return QApplication::exec();
}

} // namespace

int main(int argc, char **argv)
{
    catchUnixSignals({SIGINT, SIGTERM});
    wayland_desktop_param();
    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    // No effect in Qt 6, where high-DPI scaling is always on.
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling, true);
    QT_WARNING_POP
    try {
        return run(argc, argv);
    } catch (const std::exception &error) {
        qInfo("%s", error.what());
        return 0;
    }
}
