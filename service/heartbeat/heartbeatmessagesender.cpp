/*
 * Runs a send loop in its own thread while the live flag is set. Each cycle with sending switched
 * on copies the key and the address list under the mutex and sends outside it, so setters never
 * wait on the network. The loop's socket is rebound whenever the own address changes.
 * setThreadlive(false) wakes the wait at once and ends the loop.
 */
#include "heartbeatmessagesender.h"

#include "network/lanudpsocket.h"

#include <chrono>

namespace heartbeat {

HeartBeatMessageSender::HeartBeatMessageSender(AddressSource localAddress, quint16 port,
                                               std::chrono::milliseconds interval, QObject *parent)
    : QObject(parent), localAddress(std::move(localAddress)), port(port), interval(interval)
{
}

HeartBeatMessageSender::~HeartBeatMessageSender()
{
    const std::lock_guard lock(mutex);
    addressList.clear();
    live = false;
    sendSwitch = false;
}

void HeartBeatMessageSender::setThreadlive(bool isLive)
{
    // Woken under the lock: once the loop sees the flag cleared, its thread may end and
    // delete this object, condition variable included.
    const std::lock_guard lock(mutex);
    live = isLive;
    liveChanged.notify_all();
}

void HeartBeatMessageSender::setAddressList(const QList<QHostAddress> &addresses)
{
    const std::lock_guard lock(mutex);
    addressList = addresses;
}

void HeartBeatMessageSender::setHeartBeatSendStatus(bool on)
{
    const std::lock_guard lock(mutex);
    sendSwitch = on;
}

bool HeartBeatMessageSender::getHeartBeatSendStatus() const
{
    const std::lock_guard lock(mutex);
    return sendSwitch;
}

void HeartBeatMessageSender::startHeartBeatMessage(const QByteArray &vyx)
{
    const qsizetype end = vyx.indexOf('\0');
    const std::lock_guard lock(mutex);
    // Example: a 33-byte buffer whose last byte is zero sends the 32 bytes before it; an array
    // without a zero byte is sent whole.
    key = end < 0 ? vyx : vyx.left(end);
    // Setting live here lets a loop that is started after setThreadlive(false) run again.
    live = true;
}

void HeartBeatMessageSender::HeartBeatSender()
{
    LanUdpSocket socket;
    quint32 boundAddress = 0;
    std::unique_lock lock(mutex);
    while (live) {
        if (sendSwitch) {
            // The copies let the send run unlocked, so the controller's direct calls never wait on
            // the sockets.
            const QByteArray payload = key;
            const QList<QHostAddress> destinations = addressList;
            lock.unlock();
            sendCycle(socket, boundAddress, payload, destinations);
            lock.lock();
        }
        // Sleeps one interval, or returns at once when live is cleared. The predicate also covers
        // spurious wakeups and a clear that came during a send.
        liveChanged.wait_for(lock, interval, [this] { return !live; });
    }
}

void HeartBeatMessageSender::sendCycle(QUdpSocket &socket, quint32 &boundAddress, const QByteArray &payload,
                                       const QList<QHostAddress> &destinations)
{
    if (destinations.isEmpty())
        return;
    const quint32 own = localAddress();
    if (own == 0)
        return; // no network: nothing could leave
    // Rebinds on the first cycle (boundAddress 0) or on a new own address; port 0 lets the system
    // pick the source port.
    if (own != boundAddress) {
        socket.abort();
        // Reset before binding, so a failed bind is retried next cycle instead of leaving a stale
        // address recorded.
        boundAddress = 0;
        if (!socket.bind(QHostAddress(own), 0)) {
            qWarning("Heartbeat sender cannot bind to [%s]: %s", qUtf8Printable(QHostAddress(own).toString()),
                     qUtf8Printable(socket.errorString()));
            return;
        }
        boundAddress = own;
    }
    for (const QHostAddress &destination : destinations) {
        // A failure is logged per destination and does not stop the rest of the cycle.
        if (socket.writeDatagram(payload, destination, port) == -1)
            qCritical("Message Not send error");
    }
}

} // namespace heartbeat
