/*
 * Forwards version, application-list and heartbeat data to the tray widget as signals. Its one
 * piece of state is whether the service has answered a version request since it last started, and
 * that decides when a service-alive notice repeats the request.
 */
#include "systraycontroller.h"

#include "appmonitor/statustablemodel.h"
#include "core/applicationversion.h"
#include "core/wdtmain.h"

namespace systray {

SystrayController *SystrayController::inst()
{
    static SystrayController instance;
    return &instance;
}

SystrayController::SystrayController(QObject *parent) : QObject(parent) {}

void SystrayController::getServiceVersion()
{
    // The application's version comes from APPLICATION_VERSION, so it is emitted before the
    // request for the service's own version goes out.
    updateApplicationVersion(QString::fromLatin1(APPLICATION_VERSION));
    Q_EMIT notifyGetServiceVersionInfo();
}

void SystrayController::updateAppList()
{
    Q_EMIT notifyUpdateAppList(wdt::WDTMain::getInst()->getStatusModel()->getAppList());
}

void SystrayController::updateServiceVersion(const QString &version)
{
    serviceVersionAnswered = true;
    Q_EMIT notifySetServiceVersionInfo(version);
}

void SystrayController::updateApplicationVersion(QString version)
{
    Q_EMIT notifySetApplicationVersionInfo(version);
}

void SystrayController::onServiceAliveNotice(bool serviceStarted)
{
    if (serviceStarted)
        serviceVersionAnswered = false;
    if (!serviceVersionAnswered)
        Q_EMIT notifyGetServiceVersionInfo();
}

void SystrayController::setHeartBeatMonitorList(const QList<HeartBeatMonitor> &value)
{
    Q_EMIT notifyHeartBeatMonitorList(value);
}

} // namespace systray
