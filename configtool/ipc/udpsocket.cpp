/*
 * Wraps a sending socket and a receiving socket. The sender writes each command as one datagram to
 * the player's address. The receiver listens on the reply port of every IPv4 address and turns
 * each datagram into a response. A response is emitted only if the datagram holds a full header,
 * parses, and comes from the address it names. Each kind of drop is logged once for the object's
 * life. stopListening disconnects and aborts the receiver, and the destructor calls it too.
 */
#include "udpsocket.h"

#include "protocol/ipcmessageid.h"

#include <QNetworkDatagram>

namespace ipc {

UDPSocket::UDPSocket(QObject *parent) : QObject(parent), sendSocket(this), receiveSocket(this)
{
    // A failed bind is only logged; sending still works, and isListening then reports false.
    if (!receiveSocket.bind(QHostAddress::AnyIPv4, vesk::ports::configToolReply))
        qCritical("Config tool reply socket bind 0.0.0.0:%d failed: %s", int(vesk::ports::configToolReply),
                  qUtf8Printable(receiveSocket.errorString()));
    connect(&receiveSocket, &QUdpSocket::readyRead, this, &UDPSocket::receiveDataFromSocket, Qt::AutoConnection);
}

UDPSocket::~UDPSocket()
{
    stopListening();
}

bool UDPSocket::isListening() const
{
    return receiveSocket.state() == QAbstractSocket::BoundState;
}

void UDPSocket::stopListening()
{
    disconnect(&receiveSocket, &QUdpSocket::readyRead, this, &UDPSocket::receiveDataFromSocket);
    receiveSocket.abort();
}

void UDPSocket::sendDataToSocket(ConfigSocketMessageFormatCommand command)
{
    const QByteArray datagram = command.toDatagram();
    // A failed or short write is only logged; the handler's next tick sends the head again anyway.
    if (sendSocket.writeDatagram(datagram, QHostAddress(command.ip), vesk::ports::configToolCommand) != datagram.size())
        qCritical("Message Not send error");
}

void UDPSocket::receiveDataFromSocket()
{
    // Reads until nothing is pending, so one readyRead handles a burst of datagrams.
    while (receiveSocket.hasPendingDatagrams()) {
        const QNetworkDatagram datagram = receiveSocket.receiveDatagram();
        const QByteArray bytes = datagram.data();
        const QString from = datagram.senderAddress().toString();
        if (bytes.size() < ConfigSocketMessageFormatResponse::HEADER_SIZE) {
            logDropOnce(Drop::TooShort,
                        QStringLiteral("Dropped P2P reply of %1 bytes from [%2]: shorter than its header")
                            .arg(bytes.size())
                            .arg(from));
            continue;
        }
        const std::optional<ConfigSocketMessageFormatResponse> reply = ConfigSocketMessageFormatResponse::fromDatagram(
            bytes);
        if (!reply) {
            logDropOnce(Drop::SizeBeyondDatagram,
                        QStringLiteral("Dropped P2P reply of %1 bytes from [%2]: its size field exceeds the datagram")
                            .arg(bytes.size())
                            .arg(from));
            continue;
        }
        // Both sides are IPv4 addresses in host order, the same form the command used as its
        // target.
        if (datagram.senderAddress().toIPv4Address() != reply->ip) {
            logDropOnce(Drop::ForeignSource, QStringLiteral("Dropped P2P reply from [%1]: it names [%2] as its sender")
                                                 .arg(from, QHostAddress(reply->ip).toString()));
            continue;
        }
        Q_EMIT notifyMessageReceived(*reply);
    }
}

void UDPSocket::logDropOnce(Drop kind, const QString &text)
{
    // The Drop values index this three-element array; a new kind needs a larger array.
    bool &logged = dropLogged[int(kind)];
    if (logged)
        return;
    logged = true;
    qWarning("%s (further drops of this kind are not logged)", qUtf8Printable(text));
}

} // namespace ipc
