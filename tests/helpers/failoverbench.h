#pragma once

#include "failover/sendhbdownnotification.h"
#include "failover/vyxpairingcontroller.h"
#include "heartbeat/heartbeatcontroller.h"
#include "protocol/failoverrecords.h"

#include <QHash>
#include <QList>
#include <QMutex>
#include <QString>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>

// The heartbeat controller, the status notification and, on demand, the pairing
// controller on sources the test sets: a fake monotonic clock, the multicast device
// list, this device's record and whether its network is up. The status records handed
// to the announcements are collected. Safe to feed from the test while the controllers'
// threads read.
class FailoverBench
{
public:
    // own: this device's record (key, address, connected ports). The sockets use port.
    explicit FailoverBench(const ConfigVYXDetail &own, quint16 port = 0);
    ~FailoverBench();

    heartbeat::HeartBeatController &heartbeat() { return *heartbeat_; }
    playerfailover::SendHBDownNotification &notification() { return *notification_; }
    // Made on first use: its constructor reads the pairing file of the store's program folder.
    playerfailover::VYXPairingController &pairing();

    // The fake monotonic clock, which starts at 1000 s.
    void advance(std::chrono::milliseconds step);
    void setDevices(const QList<ConfigVYXDetail> &devices);
    // The list with the partners as their stored addresses announced them; the device list
    // until set.
    void setTrustedDevices(const QList<ConfigVYXDetail> &devices);
    // Both lists from elsewhere (a multicast controller) instead; set before the threads run.
    void setDeviceListSource(std::function<QList<ConfigVYXDetail>()> source,
                             std::function<QList<ConfigVYXDetail>()> trustedSource);
    QList<ConfigVYXDetail> devices() const;
    QList<ConfigVYXDetail> trustedDevices() const;
    void setOwn(const ConfigVYXDetail &own);
    // The own address on a running wired port, or on a port that does not run.
    void setNetworkPresent(bool present);
    // The status records announced since the last call.
    QList<PairedInfoStruct> takeAnnouncements();
    // The pair table's players the pairing controller last handed on, with their stored addresses.
    QHash<QByteArray, quint32> partners() const;

private:
    struct Shared;
    std::shared_ptr<Shared> shared;
    std::unique_ptr<playerfailover::SendHBDownNotification> notification_;
    std::unique_ptr<heartbeat::HeartBeatController> heartbeat_;
    std::unique_ptr<playerfailover::VYXPairingController> pairing_;
};
