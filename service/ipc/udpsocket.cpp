/*
 * Receives local IPC requests on the service port and sends replies to the application's loopback
 * port. Each received datagram passes a loopback check, then the socket-owner check, then parsing,
 * and only then is emitted as notifyMessageReceived. Every refusal is reported to the flood guard
 * and logged under a rate limit. Sends use the native descriptor recorded when the fixed port
 * binding succeeds, under sendMutex. They go out only while the owner check allows whoever holds
 * the application port.
 */
#include "udpsocket.h"

#include "protocol/ipcmessageid.h"

#include <QHostAddress>
#include <QNetworkDatagram>

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <sys/socket.h>

namespace ipc {

UDPSocket::UDPSocket(QObject *parent)
    : QObject(parent),
      port(&socket, QHostAddress(QHostAddress::AnyIPv4), vesk::ports::serviceIpc,
           QStringLiteral("IPC socket bind %1 failed: %2")),
      floodGuard(QStringLiteral("IPC port %1").arg(vesk::ports::serviceIpc), true)
{
    // A direct connection, so the descriptor is recorded in the binding's thread as soon as it
    // exists. Until then nativeSocket stays -1, no send is tried, and each send counts as a
    // failure.
    connect(
        &port, &FixedPortBinding::bound, this,
        [this](int descriptor) {
            floodGuard.attach(descriptor);
            QMutexLocker locker(&sendMutex);
            nativeSocket = descriptor;
        },
        Qt::DirectConnection);
    connect(&socket, &QUdpSocket::readyRead, this, &UDPSocket::receiveDataFromSocket, Qt::AutoConnection);
    port.bind();
}

UDPSocket::~UDPSocket()
{
    // The descriptor is cleared under the mutex, so a send already holding it finishes first and
    // no later send uses it.
    QMutexLocker locker(&sendMutex);
    nativeSocket = -1;
}

void UDPSocket::receiveDataFromSocket()
{
    // A bounded pass: the thread's timers re-arm the watchdog.
    for (int taken = 0; taken < LanUdpSocket::datagramsPerPass && socket.hasPendingDatagrams(); ++taken) {
        const QNetworkDatagram datagram = socket.receiveDatagram();
        const QString sender = datagram.senderAddress().toString();
        // A datagram from outside loopback is refused before the owner check, and the flood guard
        // records it with no owner.
        if (!datagram.senderAddress().isLoopback()) {
            floodGuard.refused(datagram.senderAddress(), quint16(datagram.senderPort()), std::nullopt);
            if (dropLog.admit(sender))
                qWarning("Dropped IPC datagram from non-local sender %s", qUtf8Printable(sender));
            continue;
        }
        const SocketOwnerCheck::Verdict verdict = owners.checkSender(datagram);
        if (!verdict.allowed) {
            floodGuard.refused(datagram.senderAddress(), quint16(datagram.senderPort()), verdict.owner);
            if (dropLog.admit(owners.refusedSenderText(verdict)))
                qWarning("Refused IPC datagram from [%s:%d]: %s", qUtf8Printable(sender), datagram.senderPort(),
                         qUtf8Printable(owners.refusalText(verdict)));
            continue;
        }
        // The datagram is counted as taken before parsing, so a malformed datagram from an allowed
        // account still counts as accepted traffic.
        floodGuard.taken(datagram.senderAddress(), quint16(datagram.senderPort()));
        const std::optional<SocketMessageFormatCommand> message = SocketMessageFormatCommand::fromDatagram(
            datagram.data());
        if (!message) {
            if (dropLog.admit(sender))
                qWarning("Dropped malformed IPC datagram of %d bytes", int(datagram.data().size()));
            continue;
        }
        // Disabling the watchdog needs a stricter sender than the other commands. A refused
        // disable is dropped here and logged inside fromServedAccount.
        if (message->command == DISABLE_WATCHDOG_TIMER && !fromServedAccount(datagram, verdict))
            continue;
        Q_EMIT notifyMessageReceived(*message);
    }
}

bool UDPSocket::fromServedAccount(const QNetworkDatagram &datagram, const SocketOwnerCheck::Verdict &verdict)
{
    const QHostAddress loopback(QHostAddress::LocalHost);
    // The served account is whoever owns the socket bound to the application port, and nobody when
    // no socket holds it.
    const std::optional<uid_t> served =
        owners.checkReceiver(loopback, vesk::ports::applicationIpc, loopback, vesk::ports::serviceIpc).owner;
    // Root (uid 0) passes, and so does the same uid as that holder. A sender whose owner is
    // unknown never passes.
    if (verdict.owner && (*verdict.owner == 0 || verdict.owner == served))
        return true;
    if (dropLog.admit(QStringLiteral("disable from %1").arg(verdict.ownerText())))
        qWarning("Refused watchdog disable from [%s:%d] of %s: only the application this service serves (at "
                 "127.0.0.1:%d, %s) or root disables it",
                 qUtf8Printable(datagram.senderAddress().toString()), datagram.senderPort(),
                 qUtf8Printable(verdict.ownerText()), int(vesk::ports::applicationIpc),
                 qUtf8Printable(served ? SocketOwnerCheck::accountText(*served) : QStringLiteral("nobody's")));
    return false;
}

bool UDPSocket::applicationPortAllowed()
{
    const QHostAddress loopback(QHostAddress::LocalHost);
    const SocketOwnerCheck::Verdict verdict = owners.checkReceiver(loopback, vesk::ports::applicationIpc, loopback,
                                                                   vesk::ports::serviceIpc);
    // Nobody listening is the application not running; anybody else is worth one line.
    if (!verdict.allowed && verdict.owner && verdict.owner != loggedHolder)
        qWarning("Not sending to 127.0.0.1:%d: its socket belongs to %s, not to %s", int(vesk::ports::applicationIpc),
                 qUtf8Printable(verdict.ownerText()), qUtf8Printable(owners.allowedText()));
    // This resets to nothing when the holder is allowed, so a refused holder that returns after an
    // allowed one is logged again. Repeats of the same refused uid are not.
    loggedHolder = verdict.allowed ? std::nullopt : verdict.owner;
    return verdict.allowed;
}

void UDPSocket::sendDataToSocket(QByteArray data)
{
    // The address is built by hand because the send goes through the raw descriptor, not through
    // QUdpSocket.
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(vesk::ports::applicationIpc);
    peer.sin_addr.s_addr = htonl(INADDR_LOOPBACK);

    QMutexLocker locker(&sendMutex);
    if (!applicationPortAllowed())
        return;
    ssize_t sent = -1;
    if (nativeSocket >= 0) {
        // Only EINTR is retried. Any other error, a short send or no descriptor leaves sent
        // unequal to the size, which is logged under the rate limit.
        do {
            sent = ::sendto(nativeSocket, data.constData(), size_t(data.size()), 0,
                            reinterpret_cast<const sockaddr *>(&peer), sizeof(peer));
        } while (sent < 0 && errno == EINTR);
    }
    if (sent != ssize_t(data.size())
        && sendFailureLog.admit(QStringLiteral("127.0.0.1:%1").arg(vesk::ports::applicationIpc)))
        qCritical("Message Not send error");
}

} // namespace ipc
