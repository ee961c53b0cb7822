#pragma once

#include "protocol/configtoolrecord.h"
#include "protocol/failoverrecords.h"

#include <QObject>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

class LanUdpSocket;

namespace multicast {

// Announces this device on the LAN from a thread of its own: type 2, then type 1, in
// configuration states 6, 9 and 10 also type 3, then its tool record (type 4) unless it names
// no tool and the player holds a pair table, 500 ms apart, while the announced record has an
// address, from the own address and through its interface. The loop occupies its thread, so
// every call from outside is a direct call under the mutex; the sockets are made, bound and used
// only by the loop itself, which also carries out a requested rebind.
class MulticastSender : public QObject
{
    Q_OBJECT

public:
    using AddressSource = std::function<quint32()>; // called in the sender thread

    static constexpr int stepMs = 500;

    // localAddress gives the IPv4 address (host order, 0 none) the sockets bind to; step is
    // the pause between two announcements.
    explicit MulticastSender(AddressSource localAddress = defaultLocalAddress(),
                             std::chrono::milliseconds step = std::chrono::milliseconds(stepMs),
                             QObject *parent = nullptr);
    ~MulticastSender() override;

    static AddressSource defaultLocalAddress();

    // Replaces the heartbeat status the type-3 announcement carries.
    void setHeartBeatStatus(const PairedInfoStruct &status);
    // Replaces the type-4 announcement's tools and pair-table flag; address and key are the
    // announced record's.
    void setToolRecord(const ConfigToolRecord &record);
    // Clearing it ends the send loop at once.
    void setThreadlive(bool live);
    // Has the loop rebind both sockets to the current local address before its next datagram.
    void pubBindIPOnNetworkChange();

public Q_SLOTS:
    // The send loop; returns once the live flag is cleared.
    void sendDatagram();
    // Takes address, ports, display mode, state, key and displays of the record; the host
    // name is the machine's own, and the record's state becomes the type-3 gate state.
    void SetVYXInfo(ConfigVYXDetail vyxDetail);
    // The type-3 gate state, from the next cycle on.
    void slotConfigState(int state);

private:
    // All below run in the sender thread with the mutex held.
    void bindSockets();
    void multicastDataToPhase2Devices();
    void multicastDataToPhase3Devices();
    void multicastHBData();
    void multicastToolDetails();
    void writeToGroups(const QByteArray &datagram);
    // Waits one step; false when the loop is to end.
    bool waitStep(std::unique_lock<std::mutex> &lock);

    const AddressSource localAddress;
    const std::chrono::milliseconds step;

    std::mutex mutex; // guards everything below
    std::condition_variable liveChanged;
    ConfigVYXDetail announced;
    PairedInfoStruct heartBeatStatus;
    ConfigToolRecord toolRecord;
    int gateState = 0;
    bool live = true;
    bool rebindRequested = true;
    std::unique_ptr<LanUdpSocket> ipv4Socket; // made, used and destroyed by sendDatagram
    std::unique_ptr<LanUdpSocket> ipv6Socket;
};

} // namespace multicast
