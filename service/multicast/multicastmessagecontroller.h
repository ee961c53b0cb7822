#pragma once

#include "incorrectconnectionwatch.h"
#include "multicastreceiver.h"
#include "multicastsender.h"
#include "partneraddresslearning.h"
#include "partnersightings.h"
#include "vyxdevicelist.h"

#include "logger/ratelimitedlog.h"

#include "protocol/failoverrecords.h"

#include <QHash>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>

class QThread;

namespace multicast {

// Keeper of the multicast device list: one record per player heard on the network,
// this device's own at index 0; a player's key stays with the address that announces it,
// the players of the pair table always keep their place and their stored addresses speak
// for them, silent strangers leave it (VyxDeviceList). Owns the sender and receiver
// threads, keeps the sender's announcement current, merges what the receiver hears,
// publishes the list when what it shows changed (announcements at a bounded rate), reports
// when players begin to show one another's displays, learns the addresses of partners stored
// without one (PartnerAddressLearning), and rebuilds a receiver that fell silent.
class MulticastMessageController : public QObject
{
    Q_OBJECT

public:
    // Between a stopped receiver and its successor's socket; spent in the new receiver's
    // thread, never in the caller's.
    static constexpr std::chrono::milliseconds receiverRebuildPause{600};

    // Where the controller takes what it does not own.
    struct Sources {
        // This device's record, fresh on every call (main thread only).
        std::function<ConfigVYXDetail()> ownRecord;
        // The address the sender binds to; called in the sender thread.
        MulticastSender::AddressSource localAddress = MulticastSender::defaultLocalAddress();
        // Run after this device's record changed (the pairing controller's refresh).
        std::function<void()> afterOwnRecordUpdate = [] {};
        // Told the address learnt for a partner stored without one, to store it (in the place of
        // `replacing`, an address learnt before and given up, when not 0); called in the thread
        // that heard it, without the list mutex.
        std::function<void(const QByteArray &key, quint32 address, quint32 replacing)> addressLearnt =
            [](const QByteArray &, quint32, quint32) {};
        // Whether an address may be learnt for a partner: it lies in the subnet of this player's own
        // address on the pair's LAN (OwnAddressRule::onCurrentPairSubnet); any thread.
        std::function<bool(quint32 address)> learnable = [](quint32) { return true; };
        MulticastReceiver::Clock clock = &std::chrono::steady_clock::now;
        std::chrono::milliseconds rebuildPause = receiverRebuildPause;
    };

    static constexpr int refreshIntervalMs = 20000;
    // Changes that announcements make are published at most this often, each time as the
    // list then stands: a host that re-announces its row with other content, as often as it
    // likes, changes what the list shows at this rate at most.
    static constexpr std::chrono::milliseconds publishInterval{500};
    static constexpr qint64 silenceLimitSeconds = 20;
    static constexpr int threadStopTimeoutMs = 3000;
    // Players kept in the list, this device included; more strangers are not listed.
    static constexpr int maxVyxListSize = 64;
    // A player outside the pair table that has not announced itself for this long leaves
    // the list (players announce themselves every 1 to 1.5 s).
    static constexpr std::chrono::seconds strangerAgeLimit{60};

    // The service's controller, built on first use with this device's identity and
    // address; it lives until the process ends.
    static MulticastMessageController *getInst();

    explicit MulticastMessageController(Sources sources, QObject *parent = nullptr);
    ~MulticastMessageController() override;

    // Starts a receiver, once the sender, and the refresh timer; reset restarts the
    // list as [own record]. Does nothing until vyxIpRefresh has undone the last init.
    void init(bool reset);
    // Stops the receiver so that init can start a new one; clear empties the list.
    void vyxIpRefresh(bool clear);
    // Ends the sender and receiver threads and the refresh; the destructor does the same.
    void stop();
    // After an address change: the sender takes this device's fresh record, then
    // rebinds to the new address.
    void refreshMulticastSender();
    // Puts this device's fresh record into the sender and at index 0.
    void UpdateVYXInfo();
    QList<ConfigVYXDetail> getVyxList() const;
    // Every player of the pair table but this one as failover trusts it, listed or not: as its
    // stored address last announced it, whoever announces its key while it is silent
    // (VyxDeviceList::partnerRecords).
    QList<ConfigVYXDetail> getPartnerRecords() const;
    // The address the list holds for the key, 0 when none.
    quint32 listedAddressOf(const QByteArray &key) const;
    // The partners that showed, within the last `within`, their own display and that they hold
    // no pair table (PartnerSightings), but for those whose address was learnt here.
    QSet<QByteArray> partnersShowingTheirDisplayWithoutPairTable(std::chrono::seconds within) const;
    // The partners whose stored addresses announced them, within the last `within`, with their
    // first HDMI port connected (PartnerSightings), but for those whose address was learnt here.
    QSet<QByteArray> partnersAnnouncingTheirDisplay(std::chrono::seconds within) const;
    // Whether players show one another's displays now (IncorrectConnectionWatch).
    bool hasIncorrectConnection() const;
    void setHeartBeatStatus(const PairedInfoStruct &status);
    // The players of this player's pair table, which never lose their place in the list:
    // key to the address stored for it (0 when none), which speaks for the key whenever it
    // announces it; from the pairing controller, in any thread.
    void setPartners(const QHash<QByteArray, quint32> &partners);
    // A heartbeat with the key came from the address (host order); any thread.
    void noteHeartbeat(const QByteArray &key, quint32 address);

Q_SIGNALS:
    void notifyVYXListChanged();
    // Emitted when players begin to show one another's displays, not again while they do.
    void IncorrectConnection();
    void notifyMulticastVYXListChanged(QList<ConfigVYXDetail> list);
    void signalConfigState(int state);

public Q_SLOTS:
    // Receiver thread.
    void onVYXInfoRecived(ConfigVYXDetail vyxinfo);
    void onToolRecordRecived(ConfigToolRecord record);
    void refreshConnection();
    void onWMICallExecutedForVYXInfo();
    void clearMulticastList();
    void slotConfigToolState(int state);
    // The configuration tools this player announces (type 4), also by a sender started later;
    // main thread.
    void setToolRecord(const ConfigToolRecord &record);

private:
    void startSender();
    // Hands this player's record to the sender, once it is worth announcing.
    void announceOwnRecord(const ConfigVYXDetail &own);
    void stopReceiver();
    void replaceList(const QList<ConfigVYXDetail> &list);
    // Publishes the list at once (own record, clears): notes it, then emits both signals.
    void publish(const QList<ConfigVYXDetail> &list);
    void emitListChanged(const QList<ConfigVYXDetail> &list);
    // Notes the list as published at now; under the list mutex.
    void notePublished(const QList<ConfigVYXDetail> &list, std::chrono::steady_clock::time_point now);
    // Main thread: publishes the list if what it shows changed since it was last published.
    void publishPending();
    // The keys but those whose stored address was learnt here; under the list mutex.
    QSet<QByteArray> notLearntHere(QSet<QByteArray> keys) const;
    // Logs and hands on what a hearing meant for learning the key's address; without the list mutex.
    void afterLearning(const QByteArray &key, quint32 address, const PartnerAddressLearning::Hearing &hearing);

    const Sources sources;

    QThread *receiverThread = nullptr;     // made by init, released when the receiver stops
    MulticastReceiver *receiver = nullptr; // lives in receiverThread, deleted when it finishes
    QThread *senderThread = nullptr;
    MulticastSender *sender = nullptr; // lives in senderThread, deleted when it finishes

    mutable QMutex listMutex; // guards the seven below (the receiver thread merges)
    VyxDeviceList deviceList{maxVyxListSize, strangerAgeLimit};
    PartnerSightings sightings;
    PartnerAddressLearning learning;
    IncorrectConnectionWatch incorrectConnection;
    QList<ConfigVYXDetail> published; // the list as last published
    std::optional<std::chrono::steady_clock::time_point> publishedAt;
    bool publishScheduled = false; // publishTimer runs or is about to
    QTimer publishTimer;           // main thread; single shot
    // Lines an announcing host can cause at will, per sender at a bounded rate; each has a lock of its own.
    RateLimitedLog listFullLog;
    RateLimitedLog refusedLog;
    RateLimitedLog listChangeLog{RateLimitedLog::defaultInterval, &std::chrono::steady_clock::now,
                                 QStringLiteral("Left out %1 more vyx list changes of [%2] in the last %3 s")};
    RateLimitedLog contestLog{
        RateLimitedLog::repeatedLineInterval, &std::chrono::steady_clock::now,
        QStringLiteral("Left out %1 more lines on the contested address of [%2] in the last %3 s")};

    ConfigToolRecord toolRecord; // main thread
    QTimer refreshTimer;
    std::chrono::milliseconds nextReceiverPause{0}; // before the next receiver opens its socket
    // Set in the main thread; read also by updates coming from the WMI worker.
    std::atomic<bool> wmiReady{false};
    bool initMulticastControllerFlag = false;
    QMutex refreshMutex; // two refreshes never stop the receiver at the same time
};

} // namespace multicast
