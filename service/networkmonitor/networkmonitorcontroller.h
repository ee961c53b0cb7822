#pragma once

#include "network/vyxipaddress.h"

#include <QObject>
#include <QTimer>

#include <chrono>
#include <memory>

namespace networkMonitor {

// Polls the device's own IPv4 address in the thread that made it and, when a
// new non-zero address comes up, restarts what depends on the address and asks
// for the display to go back to the primary port.
class networkMonitorController : public QObject
{
    Q_OBJECT

public:
    static std::shared_ptr<networkMonitorController> getInst();

    // Starts polling at once; the first poll, made here, changes nothing.
    explicit networkMonitorController(playerfailover::VYXIPAddress address = playerfailover::VYXIPAddress(),
                                      std::chrono::milliseconds period = std::chrono::milliseconds(1000),
                                      QObject *parent = nullptr);
    ~networkMonitorController() override;

Q_SIGNALS:
    void notifyNetworkUpSwitchToPrimaryPort();

public Q_SLOTS:
    // One poll.
    void NetworkHeartbeatTickTimer();

private:
    QTimer timer;
    playerfailover::VYXIPAddress ipAddress;
    quint32 currentIP = 0;   // host order, 0 none
    quint32 previousIP = 0;
};

} // namespace networkMonitor
