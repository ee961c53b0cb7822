/*
 * Binds a UDP socket to the own IPv4 address on the heartbeat port when createHeartBeatReceiver
 * runs in the receiver thread. On readyRead it drains every pending datagram, hands on each
 * IPv4-sourced key with its source address, and drops the rest with a rate-limited warning.
 */
#include "heartbeatmessagereceiver.h"

#include "network/fixedportbinding.h"
#include "network/lanudpsocket.h"
#include "protocol/failoverrecords.h"

#include <QHostAddress>
#include <QNetworkDatagram>

namespace heartbeat {

HeartBeatMessageReceiver::HeartBeatMessageReceiver(AddressSource localAddress, quint16 port, QObject *parent)
    : QObject(parent), localAddress(std::move(localAddress)), port(port)
{
}

HeartBeatMessageReceiver::~HeartBeatMessageReceiver()
{
    // A receiver that had no own address when createHeartBeatReceiver ran never made a socket, so
    // there is nothing to tear down.
    if (!socket)
        return;
    disconnect(socket, &QUdpSocket::readyRead, this, &HeartBeatMessageReceiver::receiveDataFromSocket);
    socket->abort();
}

void HeartBeatMessageReceiver::createHeartBeatReceiver()
{
    const quint32 own = localAddress();
    // Zero means no own address: no socket is made and no readyRead connection exists.
    if (own == 0)
        return;
    qInfo(" createHeartBeatReceiver IP [%s]", qUtf8Printable(QHostAddress(own).toString()));
    socket = new LanUdpSocket(this);
    connect(socket, &QUdpSocket::readyRead, this, &HeartBeatMessageReceiver::receiveDataFromSocket, Qt::AutoConnection);
    // Beside the service's socket of every address (HeartbeatPort), which no other account
    // can bind beside: nor can it bind this address's port beside this socket.
    QString error;
    if (!FixedPortBinding::bindSharedWithOwnAccount(socket, QHostAddress(own), port, &error))
        qInfo("Binding failed, Error: %s", qUtf8Printable(error));
}

void HeartBeatMessageReceiver::receiveDataFromSocket()
{
    // Loops until the queue is empty, since one readyRead can stand for several datagrams.
    while (socket->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = socket->receiveDatagram();
        const QByteArray data = datagram.data();
        bool isIPv4 = false;
        const quint32 source = datagram.senderAddress().toIPv4Address(&isIPv4);
        // A non-IPv4 source has no host-order address the controller could match, so it is dropped
        // along with payloads that are not keys.
        if (!isIPv4 || !isWellFormedVyxUid(data)) {
            const QString sender = datagram.senderAddress().toString();
            // Admitted per sender text, so one flooding source cannot fill the log.
            if (dropLog.admit(sender))
                qWarning("Heartbeat datagram of %d bytes from [%s] is not a key; dropped", int(data.size()),
                         qUtf8Printable(sender));
            continue;
        }
        Q_EMIT notifyMessageReceived(QString::fromLatin1(data), source);
    }
}

} // namespace heartbeat
