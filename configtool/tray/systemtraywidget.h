#pragma once

#include "data/heartbeatdata.h"
#include "data/vyxdata.h"

#include "protocol/failoverrecords.h"

#include <QList>
#include <QObject>

class QAction;
class QMenu;
class QSystemTrayIcon;

namespace view {

// The configuration tool's tray icon and menu. Configured players announce whether
// their paired player still answers; the menu lists every player whose partner is
// down, and the icon carries a bell while one is listed. Players the wizard is
// configuring count as alive: their partner is being cabled. GUI thread only.
class SystemTrayWidget : public QObject
{
    Q_OBJECT

public:
    explicit SystemTrayWidget(QObject *parent = nullptr);
    ~SystemTrayWidget() override;

    // One entry per announcing player, in the order they first reported.
    const QList<HeartBeatData> &heartBeats() const { return heartBeatList; }

Q_SIGNALS:
    void notifyShowMaximized();
    void notifyExitApplication();
    void signalHBShowDataInSystray();

public Q_SLOTS:
    void updateHeartBeatMonitorInfo(PairedInfoStruct pairedinfo);
    void slotSetVYXListUnderConfig(QList<VYXData> d_list);
    void slotRefreshSystrayList();
    void slotShowHBStatus();

private:
    bool isUnderConfiguration(const HeartBeatData &entry) const;
    void removeMirrorOf(const HeartBeatData &entry);
    void setNormalIcon();

    QSystemTrayIcon *trayIcon;
    QAction *titleAction;
    QAction *exitAction;
    QMenu *trayMenu;
    QAction *entryAnchor; // the second separator: down entries go above it
    QList<HeartBeatData> heartBeatList;
    QList<VYXData> listUnderConfig;
};

} // namespace view
