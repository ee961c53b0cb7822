#pragma once

#include "appmonitor/wdtapplicationdata.h"
#include "failover/heartbeatmonitor.h"

#include <QList>
#include <QObject>
#include <QString>

namespace systray {

// Feeds the tray widget: the monitored applications, the application's and the
// service's versions, and the players whose heartbeats the service watches.
// GUI thread only.
class SystrayController : public QObject
{
    Q_OBJECT

public:
    static SystrayController *inst();
    explicit SystrayController(QObject *parent = nullptr);

    // Hands the tray the application's version, then asks the service for its own.
    void getServiceVersion();

Q_SIGNALS:
    void notifyUpdateAppList(QList<appMonitor::WDTApplicationData> appList);
    void notifySetServiceVersionInfo(QString serviceVersion);
    void notifySetApplicationVersionInfo(QString applicationVersion);
    void notifyGetServiceVersionInfo();
    void notifyHeartBeatMonitorList(QList<HeartBeatMonitor> list);

public Q_SLOTS:
    // The application table changed: the tray gets its list.
    void updateAppList();
    void updateServiceVersion(const QString &version);
    void updateApplicationVersion(QString version);
    void setHeartBeatMonitorList(const QList<HeartBeatMonitor> &value);
    // A service-alive notice. The service is asked for its version again when it has just
    // started (a service that starts after the application, or restarts, never saw the
    // request of the application's start), and on every notice until it has answered.
    void onServiceAliveNotice(bool serviceStarted);

private:
    bool serviceVersionAnswered = false; // since the service last started
};

} // namespace systray
