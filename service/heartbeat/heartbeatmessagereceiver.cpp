#include "heartbeatmessagereceiver.h"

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
    if (!socket)
        return;
    disconnect(socket, &QUdpSocket::readyRead, this, &HeartBeatMessageReceiver::receiveDataFromSocket);
    socket->abort();
}

void HeartBeatMessageReceiver::createHeartBeatReceiver()
{
    const quint32 own = localAddress();
    if (own == 0)
        return;
    qInfo(" createHeartBeatReceiver IP [%s]", qUtf8Printable(QHostAddress(own).toString()));
    socket = new LanUdpSocket(this);
    connect(socket, &QUdpSocket::readyRead, this, &HeartBeatMessageReceiver::receiveDataFromSocket, Qt::AutoConnection);
    if (!socket->bind(QHostAddress(own), port, QAbstractSocket::ReuseAddressHint))
        qInfo("Binding failed, Error: %s", qUtf8Printable(socket->errorString()));
}

void HeartBeatMessageReceiver::receiveDataFromSocket()
{
    while (socket->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = socket->receiveDatagram();
        const QByteArray data = datagram.data();
        bool isIPv4 = false;
        const quint32 source = datagram.senderAddress().toIPv4Address(&isIPv4);
        if (!isIPv4 || !isWellFormedVyxUid(data)) {
            const QString sender = datagram.senderAddress().toString();
            if (dropLog.admit(sender))
                qWarning("Heartbeat datagram of %d bytes from [%s] is not a key; dropped", int(data.size()),
                         qUtf8Printable(sender));
            continue;
        }
        Q_EMIT notifyMessageReceived(QString::fromLatin1(data), source);
    }
}

} // namespace heartbeat
