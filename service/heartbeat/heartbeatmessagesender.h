#pragma once

#include "protocol/ipcmessageid.h"

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

class QUdpSocket;

namespace heartbeat {

// Sends this device's key to every address of its list every 2000 ms, from a thread of
// its own. The loop occupies that thread, so the controller's calls are direct calls
// under the mutex. The socket is made and used by the loop only, and bound to this
// device's own IPv4 address: partners accept a heartbeat only from the address this
// device announces, also when the machine has several addresses.
class HeartBeatMessageSender : public QObject
{
    Q_OBJECT

public:
    using AddressSource = std::function<quint32()>; // own IPv4, host order, 0 none; called in the loop

    static constexpr int intervalMs = 2000;

    // interval is the pause between two cycles.
    explicit HeartBeatMessageSender(AddressSource localAddress, quint16 port = vesk::ports::heartbeat,
                                    std::chrono::milliseconds interval = std::chrono::milliseconds(intervalMs),
                                    QObject *parent = nullptr);
    ~HeartBeatMessageSender() override;

    // Clearing it ends the loop at once.
    void setThreadlive(bool live);
    // A cycle that is already sending keeps the list it started with.
    void setAddressList(const QList<QHostAddress> &addresses);
    void setHeartBeatSendStatus(bool on);
    bool getHeartBeatSendStatus() const;

public Q_SLOTS:
    // The send loop; returns once the live flag is cleared.
    void HeartBeatSender();
    // The own key, sent up to its first zero byte; also sets the live flag.
    void startHeartBeatMessage(const QByteArray &vyx);

private:
    // Sends one heartbeat to each address, from the own address.
    void sendCycle(QUdpSocket &socket, quint32 &boundAddress, const QByteArray &payload,
                   const QList<QHostAddress> &destinations);

    const AddressSource localAddress;
    const quint16 port;
    const std::chrono::milliseconds interval;

    mutable std::mutex mutex; // guards everything below
    std::condition_variable liveChanged;
    QList<QHostAddress> addressList;
    QByteArray key;
    bool live = true;
    bool sendSwitch = false;
};

} // namespace heartbeat
