/*
 * A single holder of three failover lists. init() emits request signals for code elsewhere to
 * answer; the answers arrive through the set slots. Each slot stores its list and re-emits it to
 * listeners, and the monitor list is also turned into tray entries.
 */
#include "appplayerfailovercontroller.h"

namespace playerfailover {

AppPlayerfailovercontroller *AppPlayerfailovercontroller::getInst()
{
    // A function-local static, built without a parent on first call and kept until the program
    // exits.
    static AppPlayerfailovercontroller instance;
    return &instance;
}

AppPlayerfailovercontroller::AppPlayerfailovercontroller(QObject *parent) : QObject(parent) {}

void AppPlayerfailovercontroller::init()
{
    Q_EMIT getVYXList();
    Q_EMIT getHeartBeatMonitorList();
    Q_EMIT getHeartBeatSenderList();
}

QList<VYXDetail> AppPlayerfailovercontroller::getVyxList() const
{
    return vyxList;
}

QList<PairedInfoStruct> AppPlayerfailovercontroller::getHeartBeatMonitorList() const
{
    return heartBeatMonitorList;
}

QList<int> AppPlayerfailovercontroller::getHeartBeatSenderList() const
{
    return heartBeatSenderList;
}

void AppPlayerfailovercontroller::setVyxList(const QList<VYXDetail> &newVyxList)
{
    vyxList = newVyxList;
    Q_EMIT vyxListChanged(vyxList);
}

void AppPlayerfailovercontroller::setHeartBeatMonitorList(const QList<PairedInfoStruct> &newHeartBeatMonitorList)
{
    heartBeatMonitorList = newHeartBeatMonitorList;
    Q_EMIT heartBeatMonitorListChanged(heartBeatMonitorList);

    // One tray entry per pairing, in the same order.
    QList<HeartBeatMonitor> trayList;
    trayList.reserve(heartBeatMonitorList.size());
    for (const PairedInfoStruct &pairing : heartBeatMonitorList)
        trayList.append(HeartBeatMonitor::fromPairing(pairing));
    // The tray gets the empty list too, so it drops players no longer watched.
    Q_EMIT SystraySetHeartBeatMonitorList(trayList);
}

void AppPlayerfailovercontroller::setHeartBeatSenderList(const QList<int> &newHeartBeatSenderList)
{
    heartBeatSenderList = newHeartBeatSenderList;
    Q_EMIT heartBeatSenderListChanged(heartBeatSenderList);
}

} // namespace playerfailover
