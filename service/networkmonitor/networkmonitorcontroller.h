#pragma once

#include "network/vyxipaddress.h"

#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>

namespace heartbeat {
class HeartBeatController;
}
namespace multicast {
class MulticastMessageController;
}
namespace playerfailover {
class VYXPairingController;
}

namespace networkMonitor {

// What a new address restarts; a member left empty stands for the service's own.
struct AddressDependents {
    multicast::MulticastMessageController *multicast = nullptr;
    heartbeat::HeartBeatController *heartbeat = nullptr;
    playerfailover::VYXPairingController *pairing = nullptr;
    // This device's connected HDMI ports (bit 0 the first).
    std::function<int()> ownPorts;
    // Where the pair table's players are heard: the addresses failover takes them at (host
    // order); left empty, the partner records of the multicast controller above.
    std::function<QList<quint32>()> partnersHeardAt;
};

// Polls the device's own IPv4 address in the thread that made it, logs where it is and
// why whenever that changes, and, when a new non-zero address comes up, restarts what
// depends on the address and asks for the display to go back to the primary port. It keeps
// the subnet a pair table without addresses holds the player on (OwnAddressRule::keep) by
// where the partners are heard, and hands it and its choice to every query of the process.
class networkMonitorController : public QObject
{
    Q_OBJECT

public:
    static std::shared_ptr<networkMonitorController> getInst();

    // Starts polling at once; the first poll, made here, changes nothing.
    explicit networkMonitorController(playerfailover::VYXIPAddress address = playerfailover::VYXIPAddress(),
                                      std::chrono::milliseconds period = std::chrono::milliseconds(1000),
                                      AddressDependents dependents = {}, QObject *parent = nullptr);
    ~networkMonitorController() override;

Q_SIGNALS:
    void notifyNetworkUpSwitchToPrimaryPort();

public Q_SLOTS:
    // One poll.
    void NetworkHeartbeatTickTimer();

private:
    // The announcements leave from the new address and the device list restarts with it;
    // with player failover on, heartbeats and pairing restart too.
    void restartDependents();
    void logOwnAddress() const;
    // The own address after keeping the subnet by where the partners are heard now.
    OwnAddressRule::Choice chooseOwnAddress();
    QList<quint32> partnersHeardAt() const;

    QTimer timer;
    playerfailover::VYXIPAddress ipAddress;
    const AddressDependents dependents;
    OwnAddressRule::Choice ownAddress;
    OwnAddressRule::Kept kept;
    quint32 currentIP = 0; // host order, 0 none
    quint32 previousIP = 0;
};

} // namespace networkMonitor
