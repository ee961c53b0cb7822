#pragma once

#include "failover/heartbeatmonitor.h"
#include "failover/vyxdetail.h"
#include "protocol/failoverrecords.h"

#include <QList>
#include <QObject>

namespace playerfailover {

// Holds the failover state the local service reports: the players of the group,
// the players whose heartbeats it watches, and the addresses it sends heartbeats
// to. Asks for each list once at start; afterwards the service sends them when
// they change. GUI thread only.
class AppPlayerfailovercontroller : public QObject
{
    Q_OBJECT

public:
    static AppPlayerfailovercontroller *getInst();
    explicit AppPlayerfailovercontroller(QObject *parent = nullptr);

    // Asks for the device list, the monitor list and the sender list, in this order.
    void init();

    QList<VYXDetail> getVyxList() const;
    QList<PairedInfoStruct> getHeartBeatMonitorList() const;
    QList<int> getHeartBeatSenderList() const;

public Q_SLOTS:
    void setVyxList(const QList<VYXDetail> &newVyxList);
    void setHeartBeatMonitorList(const QList<PairedInfoStruct> &newHeartBeatMonitorList);
    void setHeartBeatSenderList(const QList<int> &newHeartBeatSenderList);

Q_SIGNALS:
    void heartBeatMonitorListChanged(QList<PairedInfoStruct> list);
    void SystraySetHeartBeatMonitorList(QList<HeartBeatMonitor> list);
    void heartBeatSenderListChanged(QList<int> list);
    void vyxListChanged(QList<VYXDetail> vyxlist);
    void getVYXList();
    void getHeartBeatMonitorList();
    void getHeartBeatSenderList();

private:
    QList<VYXDetail> vyxList;
    QList<PairedInfoStruct> heartBeatMonitorList;
    QList<int> heartBeatSenderList;
};

} // namespace playerfailover
