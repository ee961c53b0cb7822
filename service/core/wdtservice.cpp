#include "wdtservice.h"

#include "logger/logger.h"
#include "protocol/metatypes.h"
#include "system/unixsignals.h"
#include "wdtmain.h"

#include <QDebug>

#include <cstdlib>

WDTService::WDTService(int argc, char **argv, const QString &name) : QtService<QCoreApplication>(argc, argv, name) {}

WDTService::~WDTService() = default;

void WDTService::start()
{
    logger::initLogging(QStringLiteral("VeskMavoServices"),
                        QCoreApplication::applicationDirPath() + QStringLiteral("/logs"), true);
    protocol::registerMetaTypes();
    m_main = src::WDTMain::getInst();
    if (!m_main->getDriverAvailability() || !m_main->getPlatformCapability())
        std::exit(0);

    // SIGTERM, SIGINT, SIGHUP: disarm the watchdog, then leave the event loop. A signal
    // caught while the service was being built is handled now that it exists.
    unixsignals::deliverTo(application(), [](int) {
        if (src::WDTMain *main = src::WDTMain::existingInst())
            main->pubDisableWDT();
        QCoreApplication::quit();
    });
}

void WDTService::stop()
{
    if (!m_main)
        return;
    delete m_main;
    m_main = nullptr;
    qInfo("Service stopped");
    logger::finishLogging();
}

int WDTService::executeApplication()
{
    const int status = QtService<QCoreApplication>::executeApplication();
    stop();
    return status;
}

void WDTService::pause() {}

void WDTService::resume() {}
