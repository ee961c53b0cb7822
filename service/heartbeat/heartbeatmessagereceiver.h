#pragma once

#include "logger/ratelimitedlog.h"
#include "protocol/ipcmessageid.h"

#include <QObject>
#include <QString>

#include <functional>

class LanUdpSocket;

namespace heartbeat {

// Listens for the partners' heartbeats on the own IPv4 address in a thread of its own and
// hands on every well-formed one with its source address. Its socket is made in that
// thread (createHeartBeatReceiver) and goes with the receiver; only sockets of the
// service's own account may share its port (HeartbeatPort holds it for every address).
class HeartBeatMessageReceiver : public QObject
{
    Q_OBJECT

public:
    using AddressSource = std::function<quint32()>; // own IPv4, host order, 0 none

    explicit HeartBeatMessageReceiver(AddressSource localAddress, quint16 port = vesk::ports::heartbeat,
                                      QObject *parent = nullptr);
    ~HeartBeatMessageReceiver() override;

Q_SIGNALS:
    // A datagram that is exactly a key (32 lower-case hexadecimal characters), from the
    // IPv4 source address (host order).
    void notifyMessageReceived(QString vyxid, quint32 source);

public Q_SLOTS:
    void receiveDataFromSocket();
    // Binds to the own address; first thing in the receiver thread. Without an own
    // address nothing is bound and nothing is received.
    void createHeartBeatReceiver();

private:
    const AddressSource localAddress;
    const quint16 port;
    LanUdpSocket *socket = nullptr; // child, made in the receiver thread
    RateLimitedLog dropLog;
};

} // namespace heartbeat
