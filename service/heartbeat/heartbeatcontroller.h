#pragma once

#include "logger/ratelimitedlog.h"
#include "network/vyxipaddress.h"
#include "protocol/failoverrecords.h"
#include "protocol/ipcmessageid.h"
#include "protocol/ledrecords.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>

#include <chrono>
#include <functional>
#include <mutex>
#include <optional>

class QThread;

namespace playerfailover {
class SendHBDownNotification;
struct PartnerObservation;
} // namespace playerfailover

namespace heartbeat {

class HeartBeatMessageReceiver;
class HeartBeatMessageSender;

// The heartbeat monitor. Owns the heartbeat sender and receiver threads, watches the
// paired players of its monitor list and every 2000 ms judges each (PartnerJudgement:
// alive after a heartbeat, or while its stored address announces it, down after more than
// 7 s without either, on a monotonic clock; a player watched too briefly to have been heard
// is not judged). When the player this one
// backs up is to be covered it has the display switched to the second HDMI port, the LED
// turned amber and status 0 announced; when heartbeats return, the first port, the normal
// LED and status 1. A partner that sends no heartbeats because it holds no pair table, but
// announces itself from its stored address with its own display connected, is alive all the
// same: it keeps its display, or gets it back. A judge that has just started, or whose checks
// resume after a gap (the process was stopped), calls no one down before its receiver had one
// full heartbeat period to take what arrived. Without a network, or with sending off, an
// overdue player turns the LED red and the application is told that the network is down.
//
// Threads: the check, init and vyxIpRefresh run in the main thread; heartbeats arrive in
// the receiver thread; the lists come from the pairing controller in the multicast
// receiver or main thread; the send switch from the WMI worker. Lock order: the pairing
// controller's lock, then this one's; under it only leaf locks are taken (the device
// list copy, the sender's, the notification's, and those of the direct receivers of the
// signals, which never call back).
class HeartBeatController : public QObject
{
    Q_OBJECT

public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    struct Sources {
        // A copy of the multicast device list: a heartbeat counts from the address it holds.
        std::function<QList<ConfigVYXDetail>()> deviceList;
        // Every player of the pair table as failover trusts it, listed or not: what a take-over
        // trusts of a partner (its display emulation), whoever else announces its key, and where
        // the heartbeats of a partner the list does not hold count from (its stored address).
        std::function<QList<ConfigVYXDetail>()> partnerRecords;
        // The partners that showed, within the last `within`, their own display and that they hold
        // no pair table: alive without heartbeats, since they have no one to send them to.
        std::function<QSet<QByteArray>(std::chrono::seconds within)> showingTheirDisplayWithoutPairTable =
            [](std::chrono::seconds) { return QSet<QByteArray>(); };
        // The partners whose stored addresses announced them within the last `within` with their
        // first HDMI port connected: they run, so lost heartbeats alone call them not down.
        std::function<QSet<QByteArray>(std::chrono::seconds within)> announcingTheirDisplay = [](std::chrono::seconds) {
            return QSet<QByteArray>();
        };
        // Told every heartbeat heard, its key and source address, whoever it is from (what the
        // device list learns a partner's address by); receiver thread, without this one's lock.
        std::function<void(const QByteArray &key, quint32 source)> heard = [](const QByteArray &, quint32) {};
        // Announces this player's heartbeat status.
        playerfailover::SendHBDownNotification *notification = nullptr;
        // This device's key.
        std::function<QByteArray()> ownKey;
        // The own address (the sockets bind to it) and whether a network is present.
        playerfailover::VYXIPAddress network;
        quint16 port = vesk::ports::heartbeat;
        Clock clock = &std::chrono::steady_clock::now;
    };

    static constexpr int checkIntervalMs = 2000;
    static constexpr int threadStopTimeoutMs = 3000;
    // Checks further apart than this mean the judge itself did not run in between.
    static constexpr int resumedAfterGapMs = 2 * checkIntervalMs;

    // The service's controller: the multicast device list, this machine's key and
    // network, port 9083. Built on first use in the main thread; lives until the process ends.
    static HeartBeatController *getInst();

    explicit HeartBeatController(Sources sources, QObject *parent = nullptr);
    ~HeartBeatController() override;

    // Starts monitoring; portStatus is this device's connected HDMI ports (bit 0 the
    // first). Sending is on when failover is enabled and the first port is connected.
    // Does nothing while initialised.
    void init(int portStatus);
    // Stops monitoring and sending and forgets the lists (not the pairing map).
    void vyxIpRefresh();
    // vyxIpRefresh, then init, on a new own address. The partners alive until now count as
    // heard for the time a device list takes to follow a partner that got a new address at
    // the same moment (AnnouncerBindings::moveAfter), on top of the verdict's bound: their
    // heartbeats reach this player only once they list its new address.
    void restartOnNewAddress(int portStatus);
    bool isInitialised() const;

    // Gives the sender the own key and starts its thread if it does not run.
    void StartHeartBeatSender(const QByteArray &vyxKey);
    void setHeartBeatSendStatus(bool on);
    // False without a sender.
    bool getHeartBeatSendStatus() const;

    // SelfVyxKey text to PairedVYXKey text.
    void setPairedInfoMap(QMap<QString, QString> map);
    // IPv4 addresses (host order) heartbeats go to.
    void setHeartBeatSenderList(const QList<int> &list);
    // The players to watch; a player already watched keeps its entry and its last-seen time.
    void setHeartBeatMonitoringIPlist(const QList<PairedInfoStruct> &list);
    QList<PairedInfoStruct> getHeartBeatMonitoringIPlist() const;

    // Any colour, despite the name.
    void invokeHeartBeatAmberColor(LED_COLOR color);
    bool IsNetPresent() const;

Q_SIGNALS:
    void notifyHeartBeatMonitoringIPlist(QList<PairedInfoStruct> list);
    void notifyHeartBeatSenderIPlist(QList<int> list);
    void notifyVyxIsDown(QString vyxKey);
    void notifySwitchToPort1();
    void notifyNetworkConnectionDown();
    void notifyWmiChangeLED_C_Color(LED_COLOR color);

public Q_SLOTS:
    // Receiver thread. Counts only for a watched key from the address the multicast list
    // holds for it, or, where it holds none, from the partner's stored address.
    void onHeartBeatMessageReceived(QString vyxid, quint32 source);
    // One judgement pass; every 2000 ms once initialised.
    void checkVYXLive();
    void getHeartBeatSenderList();

private:
    // What a check pass reads of the world, taken before the lock.
    struct CheckContext {
        QList<ConfigVYXDetail> partners;     // as failover trusts them
        QSet<QByteArray> upWithoutPairTable; // showingTheirDisplayWithoutPairTable
        QSet<QByteArray> announcing;         // announcingTheirDisplay
        QString ownKey;
        bool netPresent = false;
        bool ledSupport = false;
        std::chrono::steady_clock::time_point at;
    };

    void stopThreads();
    qint64 nowSeconds() const;
    // Notes a check at the time; after a gap, no down verdict for one heartbeat period.
    void noteCheckAt(std::chrono::steady_clock::time_point now);

    // One watched player: since when it is silent, and whether that is a heartbeat.
    struct Watch {
        qint64 since = 0;   // monotonic seconds of its last heartbeat, or of when watching (re)started
        bool heard = false; // since is a heartbeat
    };

    // The mutex is held by all below.
    // Stops watching the player; a display taken over for it goes back.
    void endWatch(const QString &vyxKey);
    void UpdateVYXDownStatus(const QString &vyxKey, const Watch &watch, const CheckContext &context);
    // Keeps upWithoutHeartbeats; logs when a partner begins to be alive without heartbeats.
    void noteAliveWithoutHeartbeats(const QString &vyxKey, const playerfailover::PartnerObservation &seen, bool alive);
    // The display goes back to the first port: no partner's display is shown here any more, so a
    // partner still down is covered again at its next check.
    void switchBackToFirstPort();
    bool isBackupOf(const QString &vyxKey, const CheckContext &context) const;
    // Logs what the take-over looks at: this player's own backup, the partner's records and its
    // display emulation.
    void logPartnerLookup(const QString &vyxKey, const CheckContext &context) const;
    void sendPairedVYXStatus(int state, const QString &vyxKey, const CheckContext &context);
    int getIndexOfHeartBEatMonitor(const QString &vyxKey) const;
    bool sendingOn() const;

    const Sources sources;
    QTimer checkTimer;

    // Main thread only.
    bool initialised = false;
    QThread *receiverThread = nullptr;
    HeartBeatMessageReceiver *receiver = nullptr; // lives in receiverThread, deleted when it finishes

    mutable std::mutex mutex; // guards everything below
    QThread *senderThread = nullptr;
    HeartBeatMessageSender *sender = nullptr; // lives in senderThread
    QList<PairedInfoStruct> monitorList;
    QList<int> senderList;
    QMap<QString, Watch> watches; // watched key to its watch
    // Alive when the own address changed: watched next as heard at followedUntil.
    QStringList followed;
    qint64 followedUntil = 0;
    QMap<QString, bool> switchMap;     // watched key to: the display was switched over for it
    QSet<QString> upWithoutHeartbeats; // watched keys last judged alive from their announcements alone
    QMap<QString, QString> pairingMap;
    bool firstHeartbeat = true;
    std::optional<std::chrono::steady_clock::time_point> lastCheckAt;
    // Down verdicts wait until after this: the receiver's period after a start or a resume.
    std::chrono::steady_clock::time_point noDownVerdictUntil;
    RateLimitedLog dropLog; // has a lock of its own
    // The lines of a verdict repeat at every check while it lasts (a partner that stays
    // down, or this player without a network): per partner the first in full, then a
    // summary; what was counted is logged when the verdict ends.
    RateLimitedLog downVerdictLog{
        RateLimitedLog::repeatedLineInterval, sources.clock,
        QStringLiteral("Left out the lines of %1 more down verdicts on [%2] in the last %3 s")};
    RateLimitedLog noNetworkVerdictLog{
        RateLimitedLog::repeatedLineInterval, sources.clock,
        QStringLiteral("Left out the lines of %1 more verdicts without a network on [%2] in the last %3 s")};
};

} // namespace heartbeat
