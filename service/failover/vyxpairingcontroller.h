#pragma once

#include "protocol/failoverrecords.h"
#include "protocol/ledrecords.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <functional>
#include <mutex>

namespace heartbeat {
class HeartBeatController;
}

namespace playerfailover {

class SendHBDownNotification;

// Turns the pair table of the pairing file into the pairing map (player key to its
// backup's key) and, whenever the device list changes or the pairing is set up or
// removed, derives which players this one sends heartbeats to and which it watches,
// hands both to the heartbeat controller, and reports a missing own backup or a missing
// network by the heartbeat LED and a status-0 announcement. Every player of the pair table
// is watched, heard since the list started or not (PartnerJudgement says which are covered),
// and where the list has not heard it, heartbeats go to its stored address. Right after the
// list starts (a start, a new own address), a player not heard yet is awaited, not taken for
// absent, for as long as a silent partner takes to be judged down.
//
// Reached from the main thread, the multicast receiver thread and the WMI worker; its
// lock serialises the derivations. Lock order: the failover controller's, this one's,
// then the heartbeat controller's; notifyVYXListChanged is emitted without it, because
// its receiver reads the device list back through getVyxInfoList.
class VYXPairingController : public QObject
{
    Q_OBJECT

public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    struct Sources {
        // A copy of the multicast device list, this device's own record first.
        std::function<QList<ConfigVYXDetail>()> deviceList;
        // Every player of the pair table as failover trusts it, listed or not
        // (MulticastMessageController::getPartnerRecords): whether a partner is covered.
        std::function<QList<ConfigVYXDetail>()> partnerRecords;
        // This device's fresh record.
        std::function<ConfigVYXDetail()> ownRecord;
        heartbeat::HeartBeatController *heartbeat = nullptr;
        SendHBDownNotification *notification = nullptr;
        // Told the pair table's players whenever a pair table is taken, key to the address
        // stored for it (0 when none), so that the device list keeps their places and lets
        // those addresses speak for them; called under this controller's lock.
        std::function<void(const QHash<QByteArray, quint32> &)> partners = [](const QHash<QByteArray, quint32> &) {};
        // Told the addresses stored in a pair table whenever one is taken: the own address is the
        // one on their subnet (OwnAddressRule).
        std::function<void(const QList<quint32> &)> pairAddresses = [](const QList<quint32> &) {};
        Clock clock = &std::chrono::steady_clock::now;
    };

    // How long after the device list started a player missing from it is awaited: as long as
    // a silent partner takes to be judged down at most (more than 7 whole seconds, at a check
    // every 2 s). Players announce themselves every 1 to 1.5 s.
    static constexpr std::chrono::milliseconds awaitedFor{10000};

    // The service's controller: the multicast device list, this device's identity, the
    // service's heartbeat controller. Built on first use in the main thread.
    static VYXPairingController *getInst();

    // Reads the pairing file and takes its pair table.
    explicit VYXPairingController(Sources sources, QObject *parent = nullptr);

    void setConfiguredVYXPairingist(const QList<PairedInfoStruct> &list);
    // The address learnt for a player of a pair table stored without one (in the place of the
    // one learnt before, `replacing`, when that was given up): stored as a configuration run
    // stores it, and the pair table taken again with it. Main thread.
    void storeLearntAddress(const QByteArray &key, quint32 address, quint32 replacing = 0);
    // Derives the heartbeat lists, the LED and the status announcements.
    void CreatePairedInfo();
    // Announces status 1 and forgets the pairing; the pairing file stays.
    void DeletePairedInfo();
    // Reloads this device's record and derives.
    void init();
    // Reloads this device's record and restarts heartbeat sending with its key.
    void vyxIpRefresh();
    // The device list starts again: for awaitedFor a player missing from it is not taken for
    // absent, and then the derivation runs again. Main thread.
    void awaitPartners();
    void setVyxInfoList(const QList<ConfigVYXDetail> &list);

    // Copies.
    QList<ConfigVYXDetail> getVyxInfoList() const;
    ConfigVYXDetail getCurrentVyx() const;

    // Only on platforms with hardware LEDs.
    void invokeLedColorLEDC(LED_COLOR color);

Q_SIGNALS:
    void notifyVYXListChanged();

public Q_SLOTS:
    // Runs in the thread that changed the multicast device list.
    void onVYXListChanged();

private:
    void createPairedInfoLocked();

    const Sources sources;

    QTimer awaitTimer; // main thread; single shot

    mutable std::mutex mutex; // guards everything below
    std::chrono::steady_clock::time_point awaitedUntil;
    ConfigVYXDetail currentVyx;
    QMap<QString, QString> pairedInfoMap; // SelfVyxKey text to PairedVYXKey text, untrimmed
    QList<ConfigVYXDetail> vyxInfoList;
};

} // namespace playerfailover
