#pragma once

#include "qtservice.h"

#include <QCoreApplication>

namespace src {
class WDTMain;
}

// The service as the service framework runs it.
class WDTService : public QtService<QCoreApplication>
{
public:
    WDTService(int argc, char **argv, const QString &name);
    ~WDTService() override;

protected:
    // Starts logging and builds the service; ends the process (status 0) on an
    // unsupported platform or without a watchdog driver.
    void start() override;
    // Takes the service down and ends logging.
    void stop() override;
    void pause() override;
    void resume() override;
    // SIGTERM (SIGINT, SIGHUP) ends the event loop without stop(): the service is taken
    // down here, so that no worker thread runs on while the process's statics are destroyed.
    int executeApplication() override;

private:
    src::WDTMain *m_main = nullptr;
};
