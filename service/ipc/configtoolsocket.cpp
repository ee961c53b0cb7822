/*
 * Receives configuration-tool commands on one UDP socket and replies from another; initiateSocket
 * creates both in the endpoint's thread. receiveDataFromSocket drains the pending datagrams and
 * refuses senders outside the local subnets, or own-address senders the owner check rejects. It
 * reports refused and taken senders to the flood guard and parses the rest. Each parsed command is
 * stamped with its sender's IPv4 address, kept in peerAddress, and emitted. sendDataToSocket
 * replies to whichever sender was stamped last, so a command must be answered before the loop
 * reads the next.
 */
#include "configtoolsocket.h"

#include "protocol/ipcmessageid.h"

#include "network/fixedportbinding.h"
#include "network/lanudpsocket.h"

#include <QNetworkDatagram>

#include <utility>

namespace ipc {

ConfigToolSocket::ConfigToolSocket(LocalSubnets subnets, playerfailover::VYXIPAddress ownAddress, QObject *parent)
    : QObject(parent), subnets(std::move(subnets)), ownAddress(std::move(ownAddress))
{
}

void ConfigToolSocket::initiateSocket()
{
    receiveSocket = new LanUdpSocket(this);
    sendSocket = new LanUdpSocket(this);
    receivePort = new FixedPortBinding(receiveSocket, QHostAddress(QHostAddress::AnyIPv4),
                                       vesk::ports::configToolCommand,
                                       QStringLiteral("Config tool socket bind %1 failed: %2"), this);
    floodGuard = new FloodGuard(QStringLiteral("Config tool port %1").arg(vesk::ports::configToolCommand), false, this);
    // Direct, so attach runs inside the bind call that emits bound.
    connect(receivePort, &FixedPortBinding::bound, floodGuard, &FloodGuard::attach, Qt::DirectConnection);
    connect(receiveSocket, &QUdpSocket::readyRead, this, &ConfigToolSocket::receiveDataFromSocket, Qt::AutoConnection);
    receivePort->bind();
}

void ConfigToolSocket::receiveDataFromSocket()
{
    while (receiveSocket->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = receiveSocket->receiveDatagram();
        const QHostAddress sender = datagram.senderAddress();
        const QString from = QStringLiteral("%1:%2").arg(sender.toString()).arg(datagram.senderPort());
        // Off-subnet senders are refused first; dropLog is keyed by sender address, so one noisy
        // host does not silence drops from others.
        if (!subnets.contains(sender)) {
            floodGuard->refused(sender, quint16(datagram.senderPort()), std::nullopt);
            if (dropLog.admit(sender.toString()))
                qWarning("Dropped P2P datagram from [%s]: not in a subnet of this player", qUtf8Printable(from));
            continue;
        }
        // Only the player's own addresses go through the socket-owner check; other subnet hosts
        // skip it.
        if (subnets.isOwnAddress(sender)) {
            const SocketOwnerCheck::Verdict verdict = localSenders.checkSender(datagram);
            if (!verdict.allowed) {
                floodGuard->refused(sender, quint16(datagram.senderPort()), verdict.owner);
                if (dropLog.admit(localSenders.refusedSenderText(verdict)))
                    qWarning("Dropped P2P datagram from [%s]: %s", qUtf8Printable(from),
                             qUtf8Printable(localSenders.refusalText(verdict)));
                continue;
            }
        }
        // Counted as taken before parsing, so a malformed datagram from an allowed sender still
        // counts as taken.
        floodGuard->taken(sender, quint16(datagram.senderPort()));
        std::optional<ConfigSocketMessageFormatCommand> command = ConfigSocketMessageFormatCommand::fromDatagram(
            datagram.data());
        if (!command) {
            if (dropLog.admit(sender.toString()))
                qWarning("Dropped malformed P2P datagram of %d bytes from [%s]", int(datagram.data().size()),
                         qUtf8Printable(from));
            continue;
        }
        // Kept as a plain IPv4 address, matching the 32-bit ip field and the reply target.
        peerAddress = QHostAddress(sender.toIPv4Address());
        // Unused on the wire: here it names the tool that sent the command.
        command->ip = peerAddress.toIPv4Address();
        if (commandLog.admit(sender.toString())) {
            qInfo("Receiving P2P Message ID[%x] Seq ID[%d] DataSize[%d]", command->messageId, command->seqId,
                  int(command->dataSize()));
            qInfo("P2P Message ID[%x] Seq ID[%d] from [%s]", command->messageId, command->seqId, qUtf8Printable(from));
        }
        Q_EMIT notifyMessageReceived(*command);
    }
}

void ConfigToolSocket::sendDataToSocket(ConfigSocketMessageFormatResponse response)
{
    if (peerAddress.isNull()) {
        qWarning("Config Tool IP Not Found");
        return;
    }
    playerfailover::VYXIPAddress query = ownAddress;
    // Zero leaves the send socket's binding as it is; the same value is passed to toDatagram.
    const quint32 own = query.getIP();
    // Sent from the address the reply names as this player's own: the tool takes a
    // reply only from there, also when this player has several addresses.
    if (own != 0 && sendSocket->localAddress().toIPv4Address() != own) {
        // The socket is closed before it is rebound; a failed bind is logged and the write still
        // goes ahead.
        sendSocket->abort();
        if (!sendSocket->bind(QHostAddress(own), 0))
            qWarning("Config tool reply socket cannot bind to [%s]: %s", qUtf8Printable(QHostAddress(own).toString()),
                     qUtf8Printable(sendSocket->errorString()));
    }
    const QByteArray datagram = response.toDatagram(own);
    // A failed or short write is logged only as often as sendFailureLog admits for that peer.
    if (sendSocket->writeDatagram(datagram, peerAddress, vesk::ports::configToolReply) != datagram.size()
        && sendFailureLog.admit(peerAddress.toString()))
        qCritical("Message Not send error");
}

} // namespace ipc
