#include "networkmonitorcontroller.h"

#include "failover/vyxedidinfo.h"
#include "failover/vyxpairingcontroller.h"
#include "heartbeat/heartbeatcontroller.h"
#include "multicast/multicastmessagecontroller.h"
#include "settings/xmlreadwritecontrollerbase.h"

#include <QHostAddress>

#include <utility>

namespace networkMonitor {

std::shared_ptr<networkMonitorController> networkMonitorController::getInst()
{
    static const std::shared_ptr<networkMonitorController> instance = std::make_shared<networkMonitorController>();
    return instance;
}

networkMonitorController::networkMonitorController(playerfailover::VYXIPAddress address,
                                                   std::chrono::milliseconds period, AddressDependents dependents,
                                                   QObject *parent)
    : QObject(parent), ipAddress(std::move(address)), dependents(std::move(dependents))
{
    currentIP = previousIP = ipAddress.getIP();
    NetworkHeartbeatTickTimer();
    connect(&timer, &QTimer::timeout, this, &networkMonitorController::NetworkHeartbeatTickTimer, Qt::AutoConnection);
    timer.start(period);
}

networkMonitorController::~networkMonitorController()
{
    timer.stop();
}

void networkMonitorController::NetworkHeartbeatTickTimer()
{
    currentIP = ipAddress.getIP();
    if (currentIP == previousIP)
        return;
    if (currentIP != 0) {
        qInfo("Network is change %s", qUtf8Printable(QHostAddress(currentIP).toString()));
        restartDependents();
        qInfo("Network available now.Switching to primary port");
        Q_EMIT notifyNetworkUpSwitchToPrimaryPort();
    }
    // Also a vanished address is remembered, so the next address that comes up counts as a change.
    previousIP = currentIP;
}

void networkMonitorController::restartDependents()
{
    multicast::MulticastMessageController *multicast = dependents.multicast
                                                           ? dependents.multicast
                                                           : multicast::MulticastMessageController::getInst();
    const bool failover = dataB::XMLReadWriteControllerbase::Inst()->getPlayerFailOverValue() != 0;

    multicast->refreshMulticastSender();
    multicast->vyxIpRefresh(true);
    qInfo("Network is changed. Previous IP - [%s], Current IP - [%s]. Multicast Controller's VYX IP Refresh Called.",
          qUtf8Printable(QHostAddress(previousIP).toString()), qUtf8Printable(QHostAddress(currentIP).toString()));
    heartbeat::HeartBeatController *heartbeat = dependents.heartbeat ? dependents.heartbeat
                                                                     : heartbeat::HeartBeatController::getInst();
    if (failover) {
        heartbeat->vyxIpRefresh();
        qInfo("Network is changed. Heartbeat Controller's VYX IP Refresh Called");
    }
    multicast->init(true);
    qInfo("Player Failover enabled. Initializing MulticastControlle5r Called");
    if (!failover)
        return;
    const int ports = dependents.ownPorts ? dependents.ownPorts()
                                          : playerfailover::VYXEDIDInfo().getVyx().portsConnected;
    heartbeat->init(ports);
    qInfo("Player Failover enabled. Initializing HeartBeatController Called");
    (dependents.pairing ? dependents.pairing : playerfailover::VYXPairingController::getInst())->vyxIpRefresh();
    qInfo("Player Failover enabled. Initializing VYX Pairing Controller using VYX IP Refresh");
}

} // namespace networkMonitor
