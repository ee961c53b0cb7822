#include "udpsocketowner.h"

#include <QSet>

#include <cerrno>
#include <cstring>

#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// One question about the UDP sockets of a family: a dump of those with a local port (the
// kernel filters by port, so only those travel), or the exact look-up of one socket.
struct DiagRequest {
    nlmsghdr header;
    inet_diag_req_v2 request;
};

// A thread's socket to the kernel's socket diagnostics, kept between questions: opening
// and closing one costs several times what a look-up does. Closed after an exchange that
// failed, so that no half-read answer is left in it.
class NetlinkSocket
{
public:
    NetlinkSocket() = default;
    ~NetlinkSocket() { close(); }
    NetlinkSocket(const NetlinkSocket &) = delete;
    NetlinkSocket &operator=(const NetlinkSocket &) = delete;

    // -1 when it cannot be opened.
    int fd()
    {
        if (descriptor < 0)
            descriptor = ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
        return descriptor;
    }
    void close()
    {
        if (descriptor >= 0)
            ::close(descriptor);
        descriptor = -1;
    }

private:
    int descriptor = -1;
};

// An address as the socket diagnostics carry it: an IPv4 address in the first word, or
// the sixteen bytes of an IPv6 one; network order.
struct DiagAddress {
    bool isIPv4 = false;
    __be32 words[4] = {};
};

std::optional<DiagAddress> diagAddressOf(const QHostAddress &address)
{
    DiagAddress diag;
    const quint32 ipv4 = address.toIPv4Address(&diag.isIPv4);
    if (diag.isIPv4) {
        diag.words[0] = htonl(ipv4);
        return diag;
    }
    if (address.protocol() != QAbstractSocket::IPv6Protocol)
        return std::nullopt;
    const Q_IPV6ADDR bytes = address.toIPv6Address();
    std::memcpy(diag.words, bytes.c, sizeof(diag.words));
    return diag;
}

bool isZero(const __be32 (&words)[4], int count)
{
    for (int i = 0; i < count; ++i) {
        if (words[i] != 0)
            return false;
    }
    return true;
}

// Whether a socket with this local address (and, for IPv6, this v6-only flag) can send a
// datagram of the source's family. The address it is bound to says nothing else: the
// kernel picks the source of a socket bound to a broadcast or multicast address by
// routing, and any socket may name another local address as a datagram's source
// (IP_PKTINFO). An IPv6 socket sends IPv4 only when bound to the wildcard or to an
// address in the mapped form, and not v6-only.
bool canSendFamilyOf(const inet_diag_msg &socket, bool v6only, const DiagAddress &source)
{
    if (socket.idiag_family == AF_INET)
        return source.isIPv4;
    if (socket.idiag_family != AF_INET6)
        return false;
    if (!source.isIPv4)
        return true;
    const bool mapped = isZero(socket.id.idiag_src, 2) && socket.id.idiag_src[2] == htonl(0xffff);
    return !v6only && (isZero(socket.id.idiag_src, 4) || mapped);
}

bool v6OnlyOf(const nlmsghdr *message)
{
    const auto *diag = static_cast<const inet_diag_msg *>(NLMSG_DATA(message));
    int length = int(message->nlmsg_len) - int(NLMSG_LENGTH(sizeof(*diag)));
    for (auto *attribute = reinterpret_cast<const nlattr *>(diag + 1);
         length >= int(sizeof(nlattr)) && attribute->nla_len >= sizeof(nlattr) && attribute->nla_len <= length;
         length -= NLA_ALIGN(attribute->nla_len),
              attribute = reinterpret_cast<const nlattr *>(reinterpret_cast<const char *>(attribute)
                                                           + NLA_ALIGN(attribute->nla_len))) {
        if (attribute->nla_type == INET_DIAG_SKV6ONLY && attribute->nla_len > NLA_HDRLEN)
            return *(reinterpret_cast<const unsigned char *>(attribute) + NLA_HDRLEN) != 0;
    }
    return false;
}

DiagRequest requestFor(int family, quint16 flags)
{
    DiagRequest question{};
    question.header.nlmsg_len = sizeof(question);
    question.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    question.header.nlmsg_flags = NLM_F_REQUEST | flags;
    question.request.sdiag_family = quint8(family);
    question.request.sdiag_protocol = IPPROTO_UDP;
    question.request.idiag_states = ~0U;
    question.request.id.idiag_cookie[0] = INET_DIAG_NOCOOKIE;
    question.request.id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;
    return question;
}

// How a question went: answered (a dump's answer ends with NLMSG_DONE, an exact
// look-up's is its one socket), refused by the kernel (for an exact look-up: no such
// socket), or broken off, its answer perhaps half read.
enum class Exchange { answered, refused, broken };

// Sends the question on the socket and hands each socket of the answer to `take`.
template <typename Take>
Exchange exchange(int fd, DiagRequest question, Take take)
{
    // Each question its own number, so that nothing of an earlier answer passes for this one.
    static thread_local quint32 sequence = 0;
    question.header.nlmsg_seq = ++sequence;
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    if (::sendto(fd, &question, sizeof(question), 0, reinterpret_cast<const sockaddr *>(&kernel), sizeof(kernel))
        != ssize_t(sizeof(question)))
        return Exchange::broken;

    const bool dump = question.header.nlmsg_flags & NLM_F_DUMP;
    alignas(nlmsghdr) char buffer[32768];
    for (;;) {
        const ssize_t received = ::recv(fd, buffer, sizeof(buffer), MSG_TRUNC);
        if (received < 0 && errno == EINTR)
            continue;
        if (received <= 0 || size_t(received) > sizeof(buffer))
            return Exchange::broken;
        int length = int(received);
        for (auto *message = reinterpret_cast<const nlmsghdr *>(buffer); NLMSG_OK(message, length);
             message = NLMSG_NEXT(message, length)) {
            if (message->nlmsg_seq != question.header.nlmsg_seq)
                continue;
            if (message->nlmsg_type == NLMSG_DONE)
                return Exchange::answered;
            if (message->nlmsg_type == NLMSG_ERROR)
                return Exchange::refused;
            if (message->nlmsg_type != SOCK_DIAG_BY_FAMILY || message->nlmsg_len < NLMSG_LENGTH(sizeof(inet_diag_msg)))
                continue;
            take(message);
            if (!dump)
                return Exchange::answered;
        }
    }
}

NetlinkSocket &threadSocket()
{
    static thread_local NetlinkSocket netlink;
    return netlink;
}

// Asks the kernel on the thread's socket and hands each socket of the answer to `take`;
// false when it could not be asked or refused the question.
template <typename Take>
bool ask(const DiagRequest &question, Take take)
{
    NetlinkSocket &netlink = threadSocket();
    const int fd = netlink.fd();
    const Exchange result = fd >= 0 ? exchange(fd, question, take) : Exchange::broken;
    if (result == Exchange::broken)
        netlink.close();
    return result == Exchange::answered;
}

// Adds the owners of the family's sockets with the port that can send from the source to
// `owners`; false when the kernel could not be asked.
bool collectOwners(int family, const DiagAddress &source, quint16 port, QSet<uid_t> &owners)
{
    DiagRequest dump = requestFor(family, NLM_F_DUMP);
    dump.request.id.idiag_sport = htons(port);
    return ask(dump, [&](const nlmsghdr *message) {
        const auto *socket = static_cast<const inet_diag_msg *>(NLMSG_DATA(message));
        if (socket->id.idiag_sport == htons(port) && canSendFamilyOf(*socket, v6OnlyOf(message), source))
            owners.insert(uid_t(socket->idiag_uid));
    });
}

} // namespace

std::optional<uid_t> UdpSocketOwner::ofReceiver(const QHostAddress &address, quint16 port, const QHostAddress &peer,
                                                quint16 peerPort)
{
    const std::optional<DiagAddress> local = diagAddressOf(address);
    const std::optional<DiagAddress> remote = diagAddressOf(peer);
    if (!local || !remote || local->isIPv4 != remote->isIPv4)
        return std::nullopt;
    // The kernel looks the socket up as for a datagram from the request's source to its
    // destination: the peer stands where a dump's request has the socket's own address.
    DiagRequest lookUp = requestFor(local->isIPv4 ? AF_INET : AF_INET6, 0);
    std::memcpy(lookUp.request.id.idiag_src, remote->words, sizeof(remote->words));
    lookUp.request.id.idiag_sport = htons(peerPort);
    std::memcpy(lookUp.request.id.idiag_dst, local->words, sizeof(local->words));
    lookUp.request.id.idiag_dport = htons(port);
    std::optional<uid_t> owner;
    if (!ask(lookUp, [&owner](const nlmsghdr *message) {
            owner = uid_t(static_cast<const inet_diag_msg *>(NLMSG_DATA(message))->idiag_uid);
        }))
        return std::nullopt;
    return owner;
}

std::optional<QSet<uid_t>> UdpSocketOwner::ownersOf(const QHostAddress &source, quint16 port)
{
    const std::optional<DiagAddress> address = diagAddressOf(source);
    if (!address)
        return std::nullopt;
    QSet<uid_t> owners;
    if ((address->isIPv4 && !collectOwners(AF_INET, *address, port, owners))
        || !collectOwners(AF_INET6, *address, port, owners))
        return std::nullopt;
    return owners;
}

std::optional<uid_t> UdpSocketOwner::of(const QHostAddress &source, quint16 port)
{
    const std::optional<QSet<uid_t>> owners = ownersOf(source, port);
    if (!owners || owners->size() != 1)
        return std::nullopt;
    return *owners->cbegin();
}
