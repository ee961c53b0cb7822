#include "udpsocket.h"

#include "protocol/ipcmessageid.h"

#include <QDebug>
#include <QHostAddress>
#include <QNetworkDatagram>

namespace ipc {

UDPSocket::UDPSocket(QObject *parent) : QObject(parent)
{
    if (!receiveSocket.bind(QHostAddress(QHostAddress::LocalHost), vesk::ports::applicationIpc,
                            QAbstractSocket::DontShareAddress))
        qCritical("Unable to bind 127.0.0.1:%d: %s", vesk::ports::applicationIpc,
                  qUtf8Printable(receiveSocket.errorString()));
    connect(&receiveSocket, &QUdpSocket::readyRead, this, &UDPSocket::receiveDataFromSocket);
}

UDPSocket::~UDPSocket()
{
    receiveSocket.close();
    sendSocket.close();
}

void UDPSocket::receiveDataFromSocket()
{
    while (receiveSocket.hasPendingDatagrams()) {
        const QNetworkDatagram datagram = receiveSocket.receiveDatagram();
        if (!datagram.isValid())
            return;
        // Only a local process may speak for the service.
        const QString sender = datagram.senderAddress().toString();
        if (!datagram.senderAddress().isLoopback()) {
            if (dropLog.admit(sender))
                qWarning("Dropped datagram from %s: not a loopback sender", qUtf8Printable(sender));
            continue;
        }
        const QByteArray bytes = datagram.data();
        const auto message = SocketMessageFormatResponse::fromDatagram(bytes);
        if (!message || bytes.size() != SocketMessageFormatResponse::HEADER_SIZE + message->dataSize()) {
            if (dropLog.admit(sender))
                qWarning("Dropped datagram of %lld bytes: its size field does not match", qlonglong(bytes.size()));
            continue;
        }
        Q_EMIT notifyMessageReceived(*message);
    }
}

void UDPSocket::sendDataToSocket(SocketMessageFormatCommand data)
{
    const QByteArray datagram = data.toDatagram();
    if (sendSocket.writeDatagram(datagram, QHostAddress(QHostAddress::LocalHost), vesk::ports::serviceIpc)
        != datagram.size())
        qCritical("Message Not send error");
}

} // namespace ipc
