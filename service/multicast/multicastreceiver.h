#pragma once

#include "logger/ratelimitedlog.h"
#include "protocol/configtoolrecord.h"
#include "protocol/failoverrecords.h"

#include <QHostAddress>
#include <QObject>

#include <atomic>
#include <chrono>
#include <functional>

class LanUdpSocket;

namespace multicast {

// Listens for the other players' announcements in a thread of its own and hands each
// accepted one on as a record. Its socket is made in that thread (createMulitcastReciever)
// and goes with the receiver, which is deleted when the thread finishes.
//
// Only the IPv4 group is read: every announcement also goes there with the same bytes,
// and only there can its sender be checked against the address it announces.
class MulticastReceiver : public QObject
{
    Q_OBJECT

public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    explicit MulticastReceiver(Clock clock = &std::chrono::steady_clock::now, QObject *parent = nullptr);
    ~MulticastReceiver() override;

    // This device's record, before the thread starts; its address marks the device's own
    // announcements, and its key is this device's alone.
    void SetVYXIp(const ConfigVYXDetail &own);
    // Whole seconds since the last accepted announcement, or since construction. Any thread.
    qint64 getLastMessageTimeStamp() const;

    // Accepts a type-1 or type-2 announcement when it is not this device's own, does not
    // carry this device's key, its address is the datagram's source address and its key a VyxUid.
    void parseMulticastMessage(const QByteArray &datagram, const QHostAddress &source);

Q_SIGNALS:
    void notifyVYXInfoRecived(ConfigVYXDetail vyxinfo);
    // Another player's tool record (type 4), taken on the same terms as its announcements.
    void notifyToolRecordRecived(ConfigToolRecord record);

public Q_SLOTS:
    // Opens the socket and joins the group; first thing in the receiver thread.
    void createMulitcastReciever();
    void processPendingDatagrams();

private:
    void parseToolDetails(const QByteArray &datagram, const QHostAddress &source);
    void joinMulticastGroup();
    void leavMulticastGroup();
    qint64 now() const;

    const Clock clock;
    quint32 ownIp = 0;
    QByteArray ownKey;
    std::atomic<qint64> lastMessage; // clock ticks; written in the receiver thread, read by the controller
    LanUdpSocket *socket = nullptr;  // child, made in the receiver thread
    RateLimitedLog dropLog;
};

} // namespace multicast
