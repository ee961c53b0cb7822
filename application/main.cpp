// The monitoring application. Its window is not part of the program yet, so main
// also does the window's share of the start: it refuses an unsupported platform,
// builds the monitors and hands them to the main controller, which starts talking
// to the service. Without a window there is no tray to quit from: SIGINT and
// SIGTERM end the event loop instead, so the quit clean-up runs as after the
// tray's exit.

#include "core/applicationmetatypes.h"
#include "core/monitors.h"
#include "core/wdtmain.h"
#include "logger/logger.h"
#include "settings/xmlreadwritecontroller.h"
#include "system/unixsignals.h"

#include <QApplication>
#include <QDir>
#include <QLockFile>

#include <csignal>
#include <optional>

namespace {

// Built before main and gone after every singleton, so a second instance cannot
// start while this one still holds the IPC port.
QLockFile lockFile(QDir::tempPath() + QStringLiteral("/MyApplication.lock"));

void cleanup()
{
    wdt::WDTMain::getInst()->TriggerCleanup();
    logger::finishLogging();
}

} // namespace

int main(int argc, char **argv)
{
    catchUnixSignals({SIGINT, SIGTERM});
    QApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("VESK VYX Tarsel Suite"));
    QObject::connect(&application, &QCoreApplication::aboutToQuit, cleanup);
    unixsignals::deliverTo(&application, [](int) { QCoreApplication::quit(); });

    if (!lockFile.tryLock(100)) {
        qWarning("You already have this app running.\r\nOnly one instance is allowed.");
        return 1;
    }
    logger::initLogging(QStringLiteral("VeskMavoApplications_Phase3"),
                        QCoreApplication::applicationDirPath() + QStringLiteral("/logs"), false);
    application::registerMetaTypes();

    wdt::WDTMain *main = wdt::WDTMain::getInst();
    data::XMLReadWriteController *store = data::XMLReadWriteController::Inst();
    if (store->getPltDependencySetting() == 0) {
        qWarning("Unsupported Platform");
        return 0;
    }
    if (store->getDrvDependencySetting() == 0) {
        qWarning("Watchdog driver is not present");
        return 0;
    }
    QObject::connect(main, &wdt::WDTMain::serviceHeartBeatMissing, &application, [] {
        qCritical("Service Not Running, Please Restart The System");
        QCoreApplication::exit(0);
    });

    wdt::Monitors monitors;
    std::optional<serverMonitor::ServerMonitorTiming> serverTiming;
    if (store->getIsServerMonitorSupport() != 0)
        serverTiming = serverMonitor::ServerMonitorTiming();
    monitors.start(serverTiming);
    return QApplication::exec();
}
