#pragma once

#include "failover/sendhbdownnotification.h"
#include "failover/vyxpairingcontroller.h"
#include "heartbeat/heartbeatcontroller.h"
#include "protocol/failoverrecords.h"

#include <QHash>
#include <QList>
#include <QMutex>
#include <QSet>
#include <QString>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>

// The heartbeat controller, the status notification and, on demand, the pairing
// controller on sources the test sets: a fake monotonic clock (of both), the multicast
// device list, this device's record and whether its network is up. The status records handed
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
    // The pair table's players as failover trusts them (VyxDeviceList::partnerRecords). Until
    // set, as a device list holding the devices gives them, each sending its heartbeats from
    // where it is listed: the pair table's players the pairing controller handed on, else every
    // device but the first.
    void setPartnerRecords(const QList<ConfigVYXDetail> &records);
    // The device list and the partner records from elsewhere (a multicast controller) instead;
    // set before the threads run.
    void setDeviceListSource(std::function<QList<ConfigVYXDetail>()> source,
                             std::function<QList<ConfigVYXDetail>()> partnerSource);
    // Also hands the pair table's players the pairing controller takes on there (a multicast
    // controller's setPartners); set before the pairing controller is made.
    void setPartnersSink(std::function<void(const QHash<QByteArray, quint32> &)> sink);
    QList<ConfigVYXDetail> devices() const;
    QList<ConfigVYXDetail> partnerRecords() const;
    void setOwn(const ConfigVYXDetail &own);
    // The partners taken to show their own display without a pair table; none until set.
    void setUpWithoutPairTable(const QSet<QByteArray> &keys);
    // The partners taken to announce themselves from their stored addresses with their display;
    // none until set.
    void setAnnouncing(const QSet<QByteArray> &keys);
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
