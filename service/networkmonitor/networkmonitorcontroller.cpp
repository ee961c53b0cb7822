#include "networkmonitorcontroller.h"

#include "multicast/multicastmessagecontroller.h"

#include <QHostAddress>

#include <utility>

namespace networkMonitor {

std::shared_ptr<networkMonitorController> networkMonitorController::getInst()
{
    static const std::shared_ptr<networkMonitorController> instance = std::make_shared<networkMonitorController>();
    return instance;
}

networkMonitorController::networkMonitorController(playerfailover::VYXIPAddress address,
                                                   std::chrono::milliseconds period,
                                                   multicast::MulticastMessageController *multicastController,
                                                   QObject *parent)
    : QObject(parent), ipAddress(std::move(address)), multicastController(multicastController)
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
        refreshMulticast();
        qInfo("Network available now.Switching to primary port");
        emit notifyNetworkUpSwitchToPrimaryPort();
    }
    // Also a vanished address is remembered, so the next address that comes up counts as a change.
    previousIP = currentIP;
}

void networkMonitorController::refreshMulticast()
{
    multicast::MulticastMessageController *controller =
        multicastController ? multicastController : multicast::MulticastMessageController::getInst();
    controller->refreshMulticastSender();
    controller->vyxIpRefresh(true);
    qInfo("Network is changed. Previous IP - [%s], Current IP - [%s]. Multicast Controller's VYX IP Refresh Called.",
          qUtf8Printable(QHostAddress(previousIP).toString()), qUtf8Printable(QHostAddress(currentIP).toString()));
    // With player failover on, the heartbeat controller's refresh joins here.
    controller->init(true);
    qInfo("Player Failover enabled. Initializing MulticastControlle5r Called");
    // With player failover on, the heartbeat controller's start and the pairing refresh join here.
}

} // namespace networkMonitor
