/*
 * Collects the multicast announcements a test should hear. Each IP version gets one UDP socket,
 * bound to port 45454 and joined to its group on each interface that can multicast. The sockets
 * are read through readyRead in the thread that made the listener. Each datagram is stamped with
 * the kernel's arrival time relative to the listener's creation. A datagram equal to one kept less
 * than 100 ms earlier is dropped. heard and types then filter the kept list by protocol.
 */
#include "multicastlistener.h"

#include "datagramwait.h"

#include <QDateTime>
#include <QNetworkDatagram>
#include <QNetworkInterface>
#include <QUdpSocket>
#include <QtEndian>

namespace {

constexpr quint16 port = 45454;

QUdpSocket *openSocket(QObject *parent, const QHostAddress &any, const QHostAddress &group)
{
    auto *socket = new QUdpSocket(parent);
    // These flags let other sockets bind the same port too. On a failed bind the unbound socket is
    // returned and no group is joined, which isListening then shows.
    if (!socket->bind(any, port, QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint))
        return socket;
    for (const QNetworkInterface &interface : QNetworkInterface::allInterfaces()) {
        if (interface.flags().testFlag(QNetworkInterface::CanMulticast))
            socket->joinMulticastGroup(group, interface);
    }
    return socket;
}

// When the kernel received the datagram last read from the socket, on the system clock: a
// test thread that reads late does not move it. Read without a stamp, it is the moment now.
qint64 arrivalMs(const QUdpSocket *socket)
{
    const qint64 stamped = lastArrivalMs(int(socket->socketDescriptor()));
    return stamped >= 0 ? stamped : QDateTime::currentMSecsSinceEpoch();
}

} // namespace

qint32 HeardDatagram::type() const
{
    // The type is the first four bytes read little-endian. A datagram shorter than four bytes
    // gives -1.
    return data.size() >= 4 ? qFromLittleEndian<qint32>(data.constData()) : -1;
}

MulticastListener::MulticastListener()
{
    madeAtMs = QDateTime::currentMSecsSinceEpoch();
    ipv4 = openSocket(this, QHostAddress(QHostAddress::AnyIPv4), QHostAddress(QStringLiteral("239.255.43.21")));
    ipv6 = openSocket(this, QHostAddress(QHostAddress::AnyIPv6), QHostAddress(QStringLiteral("ff12::2115")));
    for (QUdpSocket *socket : {ipv4, ipv6}) {
        noteArrivalTimes(int(socket->socketDescriptor()));
        connect(socket, &QUdpSocket::readyRead, this, [this, socket] { read(socket); });
    }
}

bool MulticastListener::isListening() const
{
    return ipv4->state() == QAbstractSocket::BoundState && ipv6->state() == QAbstractSocket::BoundState;
}

void MulticastListener::read(QUdpSocket *socket)
{
    while (socket->hasPendingDatagrams()) {
        const QNetworkDatagram received = socket->receiveDatagram();
        HeardDatagram datagram{received.data(), received.senderAddress(), quint16(received.senderPort()),
                               socket == ipv4 ? QAbstractSocket::IPv4Protocol : QAbstractSocket::IPv6Protocol,
                               arrivalMs(socket) - madeAtMs};
        // A copy has the same socket family, data, sender and port, and arrived within 100 ms of a
        // kept one. For example, with one kept at 1200 ms, a match at 1290 ms is dropped and one
        // at 1300 ms is kept.
        const bool copy = std::any_of(datagrams.cbegin(), datagrams.cend(), [&datagram](const HeardDatagram &d) {
            return d.protocol == datagram.protocol && d.data == datagram.data && d.sender == datagram.sender
                   && d.senderPort == datagram.senderPort && datagram.atMs - d.atMs < 100;
        });
        if (!copy)
            datagrams.append(datagram);
    }
}

QList<HeardDatagram> MulticastListener::heard(QAbstractSocket::NetworkLayerProtocol protocol) const
{
    QList<HeardDatagram> selected;
    for (const HeardDatagram &datagram : datagrams) {
        if (datagram.protocol == protocol)
            selected.append(datagram);
    }
    return selected;
}

QList<qint32> MulticastListener::types(QAbstractSocket::NetworkLayerProtocol protocol) const
{
    QList<qint32> list;
    for (const HeardDatagram &datagram : heard(protocol))
        list.append(datagram.type());
    return list;
}

void MulticastListener::clear()
{
    datagrams.clear();
}
