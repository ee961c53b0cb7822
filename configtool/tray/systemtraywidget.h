#pragma once

#include "data/heartbeatdata.h"
#include "data/vyxdata.h"

#include "discovery/discoveryroster.h"
#include "logger/ratelimitedlog.h"
#include "protocol/failoverrecords.h"

#include <QHash>
#include <QList>
#include <QObject>

class QAction;
class QMenu;
class QSystemTrayIcon;

namespace view {

// The configuration tool's tray icon and menu. Configured players announce whether
// their paired player still answers; the menu lists every player whose partner is
// down, and the icon carries a bell while one is listed. Players the wizard is
// configuring count as alive: their partner is being cabled. A report is taken only
// from the address its player is heard announcing itself from, by the discovery table's
// rules (DiscoveryRoster): one player per address, at most as many as the table holds.
// So a LAN host neither hides a player's entry nor makes one up, and one sending reports
// under ever new keys grows neither the list nor the menu; each change touches the one
// menu entry it concerns. GUI thread only.
class SystemTrayWidget : public QObject
{
    Q_OBJECT

public:
    explicit SystemTrayWidget(QObject *parent = nullptr,
                              DiscoveryRoster::Clock clock = &std::chrono::steady_clock::now);
    ~SystemTrayWidget() override;

    // One entry per announcing player, in the order they first reported.
    const QList<HeartBeatData> &heartBeats() const { return heartBeatList; }

Q_SIGNALS:
    void notifyShowMaximized();
    void notifyExitApplication();
    void signalHBShowDataInSystray();

public Q_SLOTS:
    void updateHeartBeatMonitorInfo(PairedInfoStruct pairedinfo);
    // A player announced itself (a discovery record): its heartbeat reports are taken.
    void notePlayerAnnounced(VYXData player);
    void slotSetVYXListUnderConfig(QList<VYXData> d_list);
    void slotRefreshSystrayList();
    void slotShowHBStatus();

private:
    bool isUnderConfiguration(const HeartBeatData &entry) const;
    // True when an entry was removed.
    bool removeMirrorOf(const HeartBeatData &entry);
    void forget(const QString &selfKey);
    void setNormalIcon();
    // Brings the menu entry of the player in line with its list entry, inserted in list order.
    void showEntry(const QString &selfKey);
    void removeEntryAction(const QString &selfKey);

    QSystemTrayIcon *trayIcon;
    QAction *titleAction;
    QAction *exitAction;
    QMenu *trayMenu;
    QAction *entryAnchor; // the second separator: down entries go above it
    QList<HeartBeatData> heartBeatList;
    QList<VYXData> listUnderConfig;
    QHash<QString, QAction *> downActions; // by selfKey: the menu entry of each down player
    DiscoveryRoster announcedPlayers;      // keys heard announcing themselves, and from where
    // Per address: a LAN host can report at any rate, while a real partner goes down, up
    // and down again a few times at most within the interval.
    RateLimitedLog reportLog{RateLimitedLog::defaultInterval, &std::chrono::steady_clock::now,
                             QStringLiteral("Left out %1 more tray lines about [%2] in the last %3 s"), 4};
};

} // namespace view
