/*
 * Binds the application's receive port through a FixedPortBinding, keeps only whole messages that
 * come from the service's own socket, and sends commands to the service's port from a separate
 * socket. Once the port is bound, onReceivePortBound hands its descriptor to floodGuard and starts
 * servedCheck. That check runs until a datagram from the service sets heardFromService or the port
 * is no longer held. From the third quiet check on, if the account database says the service
 * refuses this account, letReceivePortGo closes the port for good. The holder queries ask
 * UdpSocketOwner about the port only while this instance neither holds it nor has let it go.
 */
#include "udpsocket.h"

#include "protocol/ipcmessageid.h"
#include "veskversion.h"

#include <QDebug>
#include <QHostAddress>
#include <QNetworkDatagram>

#include <netinet/in.h>
#include <unistd.h>

namespace ipc {

UDPSocket::UDPSocket(QObject *parent)
    : QObject(parent),
      receivePort(std::make_unique<FixedPortBinding>(&receiveSocket, QHostAddress(QHostAddress::LocalHost),
                                                     vesk::ports::applicationIpc,
                                                     QStringLiteral("Unable to bind %1: %2"))),
      floodGuard(QStringLiteral("Application port %1").arg(vesk::ports::applicationIpc), false)
{
    servedCheck.setInterval(FixedPortBinding::retryIntervalMs);
    connect(&servedCheck, &QTimer::timeout, this, &UDPSocket::checkServed);
    connect(receivePort.get(), &FixedPortBinding::bound, this, &UDPSocket::onReceivePortBound, Qt::DirectConnection);
    connect(&receiveSocket, &QUdpSocket::readyRead, this, &UDPSocket::receiveDataFromSocket);
    receivePort->bind();
    // Set after the first bind() call, so a bound signal emitted inside that call (delivered
    // directly) reports afterWaiting false, and any later one true.
    firstTryDone = true;
}

void UDPSocket::onReceivePortBound(int descriptor)
{
    floodGuard.attach(descriptor);
    // Each new binding gets the full count of quiet checks.
    quietChecks = 0;
    servedCheck.start();
    Q_EMIT receivePortBound(firstTryDone);
}

void UDPSocket::checkServed()
{
    // Once the service was heard, or the port was lost, there is nothing left to decide.
    if (heardFromService || !holdsReceivePort()) {
        servedCheck.stop();
        return;
    }
    // The account database says what the service does; its notices, once a second to the
    // application it serves, say it too, and outweigh a database read otherwise.
    if (++quietChecks >= quietChecksBeforeLettingGo && serviceRefusesThisAccount())
        letReceivePortGo(QStringLiteral("the service does not answer this account"));
}

bool UDPSocket::holdsReceivePort() const
{
    return receivePort && receiveSocket.state() == QAbstractSocket::BoundState;
}

void UDPSocket::letReceivePortGo(const QString &why)
{
    // A second call does nothing, since the binding is already gone.
    if (!receivePort)
        return;
    // Read before the reset, because holdsReceivePort() is false once receivePort is null.
    const bool held = holdsReceivePort();
    receivePort.reset();
    servedCheck.stop();
    // Only the retrying stops here: no socket is bound, and portLetGo stays false, so
    // receivePortHolder() still reports the other account.
    if (!held) {
        qInfo("No longer trying to bind 127.0.0.1:%d: %s", int(vesk::ports::applicationIpc), qUtf8Printable(why));
        return;
    }
    // The guard lets go of the descriptor (-1) before the socket closes it.
    floodGuard.attach(-1);
    receiveSocket.close();
    // From now on receivePortHolder() reports nothing, even though another program may take the
    // port.
    portLetGo = true;
    qWarning("Let 127.0.0.1:%d go for another application: %s", int(vesk::ports::applicationIpc), qUtf8Printable(why));
}

UDPSocket::~UDPSocket()
{
    receiveSocket.close();
    sendSocket.close();
}

void UDPSocket::receiveDataFromSocket()
{
    // A bounded pass: the window stays responsive under a flood.
    for (int taken = 0; taken < LanUdpSocket::datagramsPerPass && receiveSocket.hasPendingDatagrams(); ++taken) {
        const QNetworkDatagram datagram = receiveSocket.receiveDatagram();
        // An invalid datagram ends this pass, and anything left waits for the next one.
        if (!datagram.isValid())
            return;
        // Only the service's own socket speaks for the service.
        const QString sender = datagram.senderAddress().toString();
        if (!datagram.senderAddress().isLoopback()) {
            floodGuard.refused(datagram.senderAddress(), quint16(datagram.senderPort()), std::nullopt);
            if (dropLog.admit(sender))
                qWarning("Dropped datagram from %s: not a loopback sender", qUtf8Printable(sender));
            continue;
        }
        bool isIPv4 = false;
        const bool fromServicePort = datagram.senderAddress().toIPv4Address(&isIPv4) == INADDR_LOOPBACK && isIPv4
                                     && datagram.senderPort() == vesk::ports::serviceIpc;
        const SocketOwnerCheck::Verdict verdict = fromServicePort ? serviceOwners.checkSender(datagram)
                                                                  : SocketOwnerCheck::Verdict();
        if (!verdict.allowed) {
            floodGuard.refused(datagram.senderAddress(), quint16(datagram.senderPort()), std::nullopt);
            const QString from = QStringLiteral("%1:%2").arg(sender).arg(datagram.senderPort());
            const QString owner = fromServicePort ? serviceOwners.refusedSenderText(verdict) : QString();
            // The drop log is keyed by owner text for the service's port, and by address:port
            // otherwise, so each key's repeats are rate-limited.
            if (dropLog.admit(fromServicePort ? owner : from))
                qWarning("Dropped datagram from [%s]: not the service's socket (127.0.0.1:%d of %s)%s",
                         qUtf8Printable(from), int(vesk::ports::serviceIpc),
                         qUtf8Printable(serviceOwners.allowedText()),
                         qUtf8Printable(fromServicePort ? QStringLiteral(", it belongs to %1").arg(owner) : QString()));
            continue;
        }
        floodGuard.taken(datagram.senderAddress(), quint16(datagram.senderPort()));
        // The next servedCheck tick stops the timer.
        heardFromService = true;
        const QByteArray bytes = datagram.data();
        const auto message = SocketMessageFormatResponse::fromDatagram(bytes);
        // The length must match exactly: a datagram one byte longer or shorter than the header
        // plus its declared data size is dropped.
        if (!message || bytes.size() != SocketMessageFormatResponse::HEADER_SIZE + message->dataSize()) {
            if (dropLog.admit(sender))
                qWarning("Dropped datagram of %lld bytes: its size field does not match", qlonglong(bytes.size()));
            continue;
        }
        Q_EMIT notifyMessageReceived(*message);
    }
}

std::optional<uid_t> UDPSocket::receivePortHolder() const
{
    // Nothing while this instance holds the port or after it let the port go.
    if (portLetGo || holdsReceivePort())
        return std::nullopt;
    return UdpSocketOwner::of(QHostAddress(QHostAddress::LocalHost), vesk::ports::applicationIpc);
}

std::optional<uid_t> UDPSocket::receivePortTakenByAnotherAccount() const
{
    const std::optional<uid_t> holder = receivePortHolder();
    // An empty holder also falls through here and is returned as empty.
    if (holder == ::geteuid())
        return std::nullopt;
    return holder;
}

bool UDPSocket::receivePortTakenByThisAccount() const
{
    return receivePortHolder() == ::geteuid();
}

std::optional<uid_t> UDPSocket::servicePortTakenByAnotherAccount() const
{
    // Several sockets may share the port. When more than one is refused, QSet order decides which
    // account is returned.
    const std::optional<QSet<uid_t>> holders = UdpSocketOwner::ownersOf(QHostAddress(QHostAddress::LocalHost),
                                                                        vesk::ports::serviceIpc);
    if (!holders)
        return std::nullopt;
    for (const uid_t holder : *holders) {
        if (!serviceOwners.allows(holder))
            return holder;
    }
    return std::nullopt;
}

bool UDPSocket::serviceRefusesThisAccount() const
{
    const std::optional<uid_t> service = UdpSocketOwner::of(QHostAddress(QHostAddress::LocalHost),
                                                            vesk::ports::serviceIpc);
    // With no known owner of the service's port this is false, so missing information never lets
    // the port go.
    return service && !SocketOwnerCheck(*service, QByteArray(VESK_GROUP)).allows(::geteuid());
}

void UDPSocket::sendDataToSocket(SocketMessageFormatCommand data)
{
    const QByteArray datagram = data.toDatagram();
    // A failed or short write is only logged; the command is not retried.
    if (sendSocket.writeDatagram(datagram, QHostAddress(QHostAddress::LocalHost), vesk::ports::serviceIpc)
        != datagram.size())
        qCritical("Message Not send error");
}

} // namespace ipc
