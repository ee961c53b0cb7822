#pragma once

#include "appmonitor/wdtapplicationdata.h"
#include "failover/heartbeatmonitor.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <memory>

class QAction;
class QMenu;
class QSystemTrayIcon;

namespace view {

// The application's tray icon and its menu: the monitored applications and the
// watched players with a state dot each, then show, View Logs, About and Exit.
// GUI thread only.
class SystemTrayWidget : public QObject
{
    Q_OBJECT

public:
    explicit SystemTrayWidget(QObject *parent = nullptr);
    ~SystemTrayWidget() override;

    QSystemTrayIcon *trayIcon() const { return trayIcon_; }
    QMenu *menu() const { return trayMenu.get(); }

Q_SIGNALS:
    void notifyShowMaximized();
    void notifyViewLog();
    void notifyExitApplication();

public Q_SLOTS:
    void updateAppList(QList<appMonitor::WDTApplicationData> appList);
    void updateHeartBeatMonitorInfo(QList<HeartBeatMonitor> heartbeatMonitorList);
    void updateApplicationVersionInfo(QString version);
    void updateServiceVersionInfo(QString version);
    void showLicenceInfo();

private:
    struct Entry {
        QString key;
        QString title;    // used only when the entry is new
        QString iconPath; // empty: no icon
    };
    // A known key gets the new icon and keeps its title and place; a new key gets an
    // entry just before the separator; an entry whose key is not listed goes.
    void updateEntries(QHash<QString, QAction *> &entries, QAction *separator, const QList<Entry> &list);

    QSystemTrayIcon *trayIcon_;
    QAction *showEntry;
    QAction *viewLogsEntry;
    QAction *licenceEntry;
    QAction *applicationVersionEntry;
    QAction *serviceVersionEntry;
    QAction *exitEntry;
    std::unique_ptr<QMenu> trayMenu; // a widget, so not a child of this object
    QMenu *aboutMenu;
    QAction *applicationSeparator;
    QAction *monitorSeparator;
    QHash<QString, QAction *> applicationEntries;
    QHash<QString, QAction *> monitorEntries;
};

} // namespace view
