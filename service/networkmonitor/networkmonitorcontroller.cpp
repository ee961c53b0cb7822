#include "networkmonitorcontroller.h"

#include <QHostAddress>

#include <utility>

namespace networkMonitor {

std::shared_ptr<networkMonitorController> networkMonitorController::getInst()
{
    static const std::shared_ptr<networkMonitorController> instance = std::make_shared<networkMonitorController>();
    return instance;
}

networkMonitorController::networkMonitorController(playerfailover::VYXIPAddress address,
                                                   std::chrono::milliseconds period, QObject *parent)
    : QObject(parent), ipAddress(std::move(address))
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
        qInfo("Network available now.Switching to primary port");
        emit notifyNetworkUpSwitchToPrimaryPort();
    }
    // Also a vanished address is remembered, so the next address that comes up counts as a change.
    previousIP = currentIP;
}

} // namespace networkMonitor
