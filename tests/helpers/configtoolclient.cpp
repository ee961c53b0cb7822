/*
 * Plays the configuration tool's side of the command channel over two native UDP sockets.
 * Acknowledgements are read on the fixed reply port, and commands leave from a second socket on a
 * port the system picks. command and int32 build the wire bytes. parse checks an acknowledgement's
 * 20-byte header against the datagram's length. request combines them: it sends, waits through
 * receiveDatagram, and matches the reply to the command it sent. nextSeqId is the only state
 * carried from one request to the next.
 */
#include "configtoolclient.h"

#include "datagramwait.h"

#include "wirebytes.h"

#include <QDeadlineTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

namespace {

constexpr quint16 playerPort = 9088;
constexpr quint16 replyPort = 9089;
constexpr int resendIntervalMs = 500;

// Copies four bytes at offset in host order; the caller must make sure offset plus 4 fits, as
// parse does with its 20-byte minimum.
quint32 readInt(const QByteArray &bytes, int offset)
{
    quint32 value = 0;
    std::memcpy(&value, bytes.constData() + offset, 4);
    return value;
}

// Returns a UDP socket bound on every interface, or -1 when socket or bind fails; port 0 lets the
// system pick a port, which commandPort reads back.
int boundSocket(quint16 port)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    if (::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof(address)) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

ConfigToolClient::ConfigToolClient() : socket(boundSocket(replyPort)), commandSocket(boundSocket(0))
{
    // Arrival times are noted only on the acknowledgement socket, so lastArrivalMs always refers
    // to acknowledgements.
    if (socket >= 0)
        noteArrivalTimes(socket);
}

ConfigToolClient::~ConfigToolClient()
{
    for (const int fd : {socket, commandSocket}) {
        if (fd >= 0)
            ::close(fd);
    }
}

quint16 ConfigToolClient::commandPort() const
{
    sockaddr_in address{};
    socklen_t length = sizeof(address);
    // Returns 0 when the name cannot be read, for example when commandSocket is -1 because its
    // bind failed.
    if (::getsockname(commandSocket, reinterpret_cast<sockaddr *>(&address), &length) != 0)
        return 0;
    return ntohs(address.sin_port);
}

QByteArray ConfigToolClient::command(quint32 messageId, quint32 seqId, const QByteArray &payload)
{
    // The header is messageId, seqId and the payload's size, in that order, followed by the
    // payload itself.
    return wirebytes::le(messageId) + wirebytes::le(seqId) + wirebytes::le(quint32(payload.size())) + payload;
}

QByteArray ConfigToolClient::int32(qint32 value)
{
    return wirebytes::le(quint32(value));
}

std::optional<ConfigToolClient::Reply> ConfigToolClient::parse(const QByteArray &datagram)
{
    // Header offsets are player address 0, messageId 4, seqId 8, status 12 and dataSize 16;
    // anything shorter than these 20 bytes is rejected.
    if (datagram.size() < 20)
        return std::nullopt;
    Reply reply;
    reply.playerAddress = readInt(datagram, 0);
    reply.messageId = readInt(datagram, 4);
    reply.seqId = readInt(datagram, 8);
    reply.status = qint32(readInt(datagram, 12));
    const quint32 dataSize = readInt(datagram, 16);
    // Exactly dataSize bytes must follow the header: a 24-byte datagram passes only with dataSize
    // 4, so a truncated or padded datagram yields nothing.
    if (dataSize != quint32(datagram.size() - 20))
        return std::nullopt;
    reply.data = datagram.mid(20);
    reply.datagram = datagram;
    return reply;
}

bool ConfigToolClient::send(const QHostAddress &player, const QByteArray &datagram)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(playerPort);
    // toIPv4Address gives host order, hence the htonl; an address that is not IPv4 gives 0.
    address.sin_addr.s_addr = htonl(player.toIPv4Address());
    // Succeeds only when the whole datagram leaves in a single sendto.
    return ::sendto(commandSocket, datagram.constData(), size_t(datagram.size()), 0,
                    reinterpret_cast<const sockaddr *>(&address), sizeof(address))
           == ssize_t(datagram.size());
}

std::optional<ConfigToolClient::Reply> ConfigToolClient::next(int timeoutMs)
{
    const std::optional<QByteArray> datagram = receiveDatagram(socket, timeoutMs);
    return datagram ? parse(*datagram) : std::nullopt;
}

bool ConfigToolClient::silentFor(int timeoutMs)
{
    // Any datagram breaks the silence, even one that parse would reject.
    return !receiveDatagram(socket, timeoutMs).has_value();
}

qint64 ConfigToolClient::lastArrivalMs() const
{
    return ::lastArrivalMs(socket);
}

void ConfigToolClient::drain()
{
    // A timeout of 0 reads only datagrams already waiting, and the loop stops at the first empty
    // read.
    while (receiveDatagram(socket, 0)) {
    }
}

std::optional<ConfigToolClient::Reply> ConfigToolClient::request(const QHostAddress &player, quint32 messageId,
                                                                 const QByteArray &payload, int timeoutMs)
{
    // The sequence number stays the same for every resend of this command, so a late
    // acknowledgement of an earlier send still matches.
    const quint32 seqId = nextSeqId++;
    const QByteArray datagram = command(messageId, seqId, payload);
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        if (!send(player, datagram))
            return std::nullopt;
        // Each round sends once and then listens for up to 500 ms. A quiet window breaks out to
        // resend, while unmatched datagrams are dropped and listening goes on. The outer deadline
        // is checked only between rounds, so a call can run up to one interval past timeoutMs.
        QDeadlineTimer resend(resendIntervalMs);
        while (!resend.hasExpired()) {
            const std::optional<QByteArray> arrived = receiveDatagram(socket, int(resend.remainingTime()));
            if (!arrived)
                break;
            const std::optional<Reply> reply = parse(*arrived);
            if (reply && reply->playerAddress == player.toIPv4Address() && reply->messageId == messageId
                && reply->seqId == seqId)
                return reply;
        }
    }
    return std::nullopt;
}
