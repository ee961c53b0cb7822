/*
 * Acts as a player on one address. commandSocket listens on the command port and records every
 * datagram as a Command. Unless silent is set, it acknowledges the ids a player handles, sending
 * them to the sender's reply port. announceSocket multicasts the player's records to the
 * announcement group, either once or on a timer. addAddress adds an address to the loopback device
 * with a /32 prefix through privatenetwork::ip.
 */
#include "fakeplayer.h"

#include "privatenetwork.h"
#include "wirebytes.h"

#include "protocol/multicastannouncement.h"

#include <QNetworkDatagram>

#include <chrono>
#include <cstring>

namespace {

constexpr quint16 commandPort = 9088;
constexpr quint16 replyPort = 9089;
constexpr quint16 announcePort = 45454;

constexpr quint32 manageHdmiPort = 0x90000001;
constexpr quint32 configurationState = 0x90000006;

// The ids a player acknowledges; 0x90000002, 0x90000004 and 0x90000007 are ignored.
bool handled(quint32 messageId)
{
    switch (messageId) {
    case 0x90000001:
    case 0x90000003:
    case 0x90000005:
    case 0x90000006:
    case 0x90000008:
    case 0x90000009: return true;
    default: return false;
    }
}

quint32 readInt(const QByteArray &bytes, int offset)
{
    quint32 value = 0;
    std::memcpy(&value, bytes.constData() + offset, 4);
    return value;
}

} // namespace

FakePlayer::FakePlayer(const QHostAddress &address, QObject *parent) : QObject(parent), own(address)
{
    detail.ip = address.toIPv4Address();
    // valid is false unless both binds succeed; the announcement socket takes any free port on the
    // same address.
    valid = commandSocket.bind(address, commandPort) && announceSocket.bind(address, 0);
    // A TTL of 1 keeps the multicast announcements on the local link.
    announceSocket.setSocketOption(QAbstractSocket::MulticastTtlOption, 1);
    connect(&commandSocket, &QUdpSocket::readyRead, this, &FakePlayer::readCommands);
    connect(&announceTimer, &QTimer::timeout, this, &FakePlayer::announce);
}

bool FakePlayer::addAddress(const QHostAddress &address, QString *error)
{
    const QString single = address.toString() + QStringLiteral("/32");
    return privatenetwork::ip(
        {QStringLiteral("addr"), QStringLiteral("add"), single, QStringLiteral("dev"), QStringLiteral("lo")}, error);
}

qint64 FakePlayer::monotonicMs()
{
    // Steady-clock milliseconds, comparable with other steady-clock readings in the test process
    // but not with wall-clock time.
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

bool FakePlayer::announce()
{
    const QHostAddress group(QString::fromLatin1(announcement::IPV4_GROUP));
    // Two datagrams go to the group, the system-details encoding and then the device encoding; the
    // result is true only when both are written whole.
    const QByteArray withName = announcement::encodeSystemDetails(detail);
    const QByteArray withoutName = announcement::encodeDevice(detail);
    return announceSocket.writeDatagram(withName, group, announcePort) == withName.size()
           && announceSocket.writeDatagram(withoutName, group, announcePort) == withoutName.size();
}

bool FakePlayer::announceHeartbeat(const QByteArray &pairedKey, qint32 status)
{
    PairedInfoStruct report;
    report.ip = own.toIPv4Address();
    report.status = status;
    report.setSelfKey(detail.keyText());
    report.setPairedKey(pairedKey);
    const QByteArray datagram = announcement::encodeHeartbeatDetails(report);
    return announceSocket.writeDatagram(datagram, QHostAddress(QString::fromLatin1(announcement::IPV4_GROUP)),
                                        announcePort)
           == datagram.size();
}

void FakePlayer::startAnnouncing(int intervalMs)
{
    // Announces at once, so the first announcement does not wait a full interval.
    announce();
    announceTimer.start(intervalMs);
}

void FakePlayer::readCommands()
{
    while (commandSocket.hasPendingDatagrams()) {
        const QNetworkDatagram datagram = commandSocket.receiveDatagram();
        const QByteArray bytes = datagram.data();
        Command command;
        command.datagram = bytes;
        command.sender = datagram.senderAddress();
        command.receivedMs = monotonicMs();
        // A datagram shorter than the 12-byte header is still recorded, keeping the Command's
        // default ids and an empty payload, but it is never acknowledged.
        if (bytes.size() >= 12) {
            command.messageId = readInt(bytes, 0);
            command.seqId = readInt(bytes, 4);
            // mid clips to the bytes that arrived, so a dataSize larger than the remainder yields
            // the shorter remainder instead of failing.
            command.payload = bytes.mid(12, int(readInt(bytes, 8)));
        }
        commands.append(command);
        if (!silent && bytes.size() >= 12)
            acknowledge(command);
        Q_EMIT commandReceived();
    }
}

void FakePlayer::acknowledge(const Command &command)
{
    if (!handled(command.messageId))
        return;
    // A configurationState command with an empty payload goes unanswered.
    if (command.messageId == configurationState && command.payload.isEmpty())
        return;
    // The manageHdmiPort acknowledgement echoes the command's payload; every other handled id
    // answers with wirebytes::le(1) as its data.
    const QByteArray data = command.messageId == manageHdmiPort ? command.payload : wirebytes::le(1);
    // The layout matches what ConfigToolClient::parse reads: own address, messageId, seqId, status
    // 1, dataSize, then the data.
    const QByteArray reply = wirebytes::le(own.toIPv4Address()) + wirebytes::le(command.messageId)
                             + wirebytes::le(command.seqId) + wirebytes::le(1) + wirebytes::le(quint32(data.size()))
                             + data;
    // Sent from the command socket to the sender's address on port 9089, not back to the port the
    // command came from.
    commandSocket.writeDatagram(reply, command.sender, replyPort);
}
