// The configuration tool: one instance per account, logging into the user's own folder,
// one frameless wizard window on the primary screen and a tray icon. A second start, or a
// tray that goes away, shows the window again. It ends from inside the event loop, by
// the tray's Exit or the window's close button.

#include "desktop/desktopinfo.h"
#include "desktop/secondstartlistener.h"
#include "desktop/singleinstancelock.h"
#include "desktop/traylosswatch.h"
#include "logger/logger.h"
#include "veskversion.h"
#include "wizard/mainwindow.h"

#include <QApplication>
#include <QIcon>
#include <QMessageBox>
#include <QStandardPaths>

namespace {

inline constexpr auto &CONFIG_VERSION = VESK_VERSION;

// Held for the life of the process.
SingleInstanceLock lockFile(QStringLiteral("ZentuConfigWizard.lock"));

QString logFolder()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + QStringLiteral("/logs");
    return folder.replace(QStringLiteral("VeskMavoService"), QStringLiteral("VeskMavoApplication"));
}

// The box of a second start; gone before the application object that it lives in.
void showAlreadyRunning()
{
    QMessageBox box;
    box.setIcon(QMessageBox::Warning);
    box.setText(QStringLiteral("You already have this app running.\r\nOnly one instance is allowed."));
    box.exec();
}

int run(int argc, char **argv)
{
    QApplication application(argc, argv);
    // Only Exit and the close button end the tool: a box closed while the window is in the
    // tray must not.
    QApplication::setQuitOnLastWindowClosed(false);
    QObject::connect(&application, &QCoreApplication::aboutToQuit, logger::finishLogging);

    const SingleInstanceLock::Outcome lock = lockFile.tryLock();
    if (lock == SingleInstanceLock::Outcome::heldByAnotherInstance) {
        showAlreadyRunning();
        return 1;
    }

    // A per-user folder: not opened to other users. Without it the tool runs on with
    // Qt's own message output.
    logger::initLogging(QStringLiteral("VeskMavoConfigurationTool"), logFolder(), false);
    qInfo("Config Tool Version : [%s]", CONFIG_VERSION);
    if (lock == SingleInstanceLock::Outcome::unavailable)
        qWarning("Running without the single-instance lock: %s", qUtf8Printable(lockFile.failure()));

    MainWindow *window = MainWindow::getInst();
    window->setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    window->setWindowTitle(QStringLiteral("Vesk VYX Tarsel Suite – Configuration Tool"));
    application.setStyleSheet(
        QStringLiteral("QToolTip{background-color:rgb(36, 55, 72);color: rgb(255,255,255); border : none;}"));
    window->showOnPrimaryScreen();
    QGuiApplication::setWindowIcon(
        QIcon(QStringLiteral(":/Application_Phase3/resources/vesk-images/appicon/Application_64.png")));

    // A person who starts the tool again is looking for its window.
    SecondStartListener secondStarts(lockFile);
    QObject::connect(&secondStarts, &SecondStartListener::secondStart, window, &MainWindow::bringToFront);
    TrayLossWatch trayLoss(window);
    QObject::connect(&trayLoss, &TrayLossWatch::trayLost, window, &MainWindow::showApplicationEvent);

    return QApplication::exec();
}

} // namespace

int main(int argc, char **argv)
{
    wayland_desktop_param();
    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    // No effect in Qt 6, where high-DPI scaling and pixmaps are always on.
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling, true);
    QCoreApplication::setAttribute(Qt::AA_UseHighDpiPixmaps, true);
    QT_WARNING_POP
    QCoreApplication::setApplicationName(QStringLiteral("Vesk Vyx Tarsel Suite Configuration Tool"));
    return run(argc, argv);
}
