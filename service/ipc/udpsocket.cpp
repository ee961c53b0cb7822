#include "udpsocket.h"

#include "protocol/ipcmessageid.h"

#include <QHostAddress>
#include <QNetworkDatagram>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace ipc {

UDPSocket::UDPSocket(QObject *parent) : QObject(parent)
{
    // Exclusive: no other local process may bind the port beside us and take the requests.
    if (!receiveSocket.bind(QHostAddress::LocalHost, vesk::ports::serviceIpc, QAbstractSocket::DontShareAddress))
        qCritical("IPC socket bind 127.0.0.1:%d failed: %s", int(vesk::ports::serviceIpc),
                  qUtf8Printable(receiveSocket.errorString()));
    connect(&receiveSocket, &QUdpSocket::readyRead, this, &UDPSocket::receiveDataFromSocket, Qt::AutoConnection);

    sendSocket = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (sendSocket < 0)
        qCritical("IPC send socket not created: %s", std::strerror(errno));
}

UDPSocket::~UDPSocket()
{
    QMutexLocker locker(&sendMutex);
    if (sendSocket >= 0)
        ::close(sendSocket);
    sendSocket = -1;
}

void UDPSocket::receiveDataFromSocket()
{
    while (receiveSocket.hasPendingDatagrams()) {
        const QNetworkDatagram datagram = receiveSocket.receiveDatagram();
        const QString sender = datagram.senderAddress().toString();
        if (!datagram.senderAddress().isLoopback()) {
            if (dropLog.admit(sender))
                qWarning("Dropped IPC datagram from non-local sender %s", qUtf8Printable(sender));
            continue;
        }
        const std::optional<SocketMessageFormatCommand> message = SocketMessageFormatCommand::fromDatagram(
            datagram.data());
        if (!message) {
            if (dropLog.admit(sender))
                qWarning("Dropped malformed IPC datagram of %d bytes", int(datagram.data().size()));
            continue;
        }
        Q_EMIT notifyMessageReceived(*message);
    }
}

void UDPSocket::sendDataToSocket(QByteArray data)
{
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(vesk::ports::applicationIpc);
    peer.sin_addr.s_addr = htonl(INADDR_LOOPBACK);

    QMutexLocker locker(&sendMutex);
    ssize_t sent = -1;
    if (sendSocket >= 0) {
        do {
            sent = ::sendto(sendSocket, data.constData(), size_t(data.size()), 0,
                            reinterpret_cast<const sockaddr *>(&peer), sizeof(peer));
        } while (sent < 0 && errno == EINTR);
    }
    if (sent != ssize_t(data.size())
        && sendFailureLog.admit(QStringLiteral("127.0.0.1:%1").arg(vesk::ports::applicationIpc)))
        qCritical("Message Not send error");
}

} // namespace ipc
