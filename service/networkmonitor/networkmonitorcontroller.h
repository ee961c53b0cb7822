#pragma once

#include "network/vyxipaddress.h"

#include <QObject>
#include <QTimer>

#include <chrono>
#include <memory>

namespace multicast {
class MulticastMessageController;
}

namespace networkMonitor {

// Polls the device's own IPv4 address in the thread that made it and, when a
// new non-zero address comes up, restarts what depends on the address and asks
// for the display to go back to the primary port.
class networkMonitorController : public QObject
{
    Q_OBJECT

public:
    static std::shared_ptr<networkMonitorController> getInst();

    // Starts polling at once; the first poll, made here, changes nothing. Without a
    // multicast controller the service's own is restarted.
    explicit networkMonitorController(playerfailover::VYXIPAddress address = playerfailover::VYXIPAddress(),
                                      std::chrono::milliseconds period = std::chrono::milliseconds(1000),
                                      multicast::MulticastMessageController *multicastController = nullptr,
                                      QObject *parent = nullptr);
    ~networkMonitorController() override;

Q_SIGNALS:
    void notifyNetworkUpSwitchToPrimaryPort();

public Q_SLOTS:
    // One poll.
    void NetworkHeartbeatTickTimer();

private:
    // The announcements leave from the new address, and the device list restarts with it.
    void refreshMulticast();

    QTimer timer;
    playerfailover::VYXIPAddress ipAddress;
    multicast::MulticastMessageController *const multicastController;
    quint32 currentIP = 0;   // host order, 0 none
    quint32 previousIP = 0;
};

} // namespace networkMonitor
