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

// One socket family's dump of the UDP sockets with the given local port: the kernel
// filters by port, so only those sockets travel.
struct DumpRequest {
    nlmsghdr header;
    inet_diag_req_v2 request;
};

class NetlinkSocket
{
public:
    NetlinkSocket() : fd(::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG)) {}
    ~NetlinkSocket()
    {
        if (fd >= 0)
            ::close(fd);
    }
    NetlinkSocket(const NetlinkSocket &) = delete;
    NetlinkSocket &operator=(const NetlinkSocket &) = delete;

    const int fd;
};

bool isZero(const __be32 (&words)[4], int count)
{
    for (int i = 0; i < count; ++i) {
        if (words[i] != 0)
            return false;
    }
    return true;
}

// Whether a socket with this local address (and, for IPv6, this v6-only flag) sends
// datagrams whose source is `source`, an IPv4 address in network order, or the IPv6
// address in `source6` when the sender is IPv6.
struct Source {
    bool isIPv4;
    quint32 ipv4; // network order
    Q_IPV6ADDR ipv6;
};

bool covers(const inet_diag_msg &socket, bool v6only, const Source &source)
{
    if (socket.idiag_family == AF_INET)
        return source.isIPv4 && (socket.id.idiag_src[0] == 0 || socket.id.idiag_src[0] == source.ipv4);
    if (socket.idiag_family != AF_INET6)
        return false;
    if (isZero(socket.id.idiag_src, 4))
        return !(source.isIPv4 && v6only);
    if (source.isIPv4) {
        // A dual-stack socket bound to the mapped form of the address.
        return socket.id.idiag_src[0] == 0 && socket.id.idiag_src[1] == 0 && socket.id.idiag_src[2] == htonl(0xffff)
               && socket.id.idiag_src[3] == source.ipv4;
    }
    return std::memcmp(socket.id.idiag_src, source.ipv6.c, sizeof(source.ipv6.c)) == 0;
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

// Adds the owners of the family's sockets that cover the source to `owners`; false
// when the kernel could not be asked.
bool collectOwners(int family, const Source &source, quint16 port, QSet<uid_t> &owners)
{
    NetlinkSocket netlink;
    if (netlink.fd < 0)
        return false;
    static constexpr quint32 sequence = 1;
    DumpRequest dump{};
    dump.header.nlmsg_len = sizeof(dump);
    dump.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    dump.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    dump.header.nlmsg_seq = sequence;
    dump.request.sdiag_family = quint8(family);
    dump.request.sdiag_protocol = IPPROTO_UDP;
    dump.request.idiag_states = ~0U;
    dump.request.id.idiag_sport = htons(port);
    dump.request.id.idiag_cookie[0] = INET_DIAG_NOCOOKIE;
    dump.request.id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    if (::sendto(netlink.fd, &dump, sizeof(dump), 0, reinterpret_cast<const sockaddr *>(&kernel), sizeof(kernel))
        != ssize_t(sizeof(dump)))
        return false;

    alignas(nlmsghdr) char buffer[32768];
    for (;;) {
        const ssize_t received = ::recv(netlink.fd, buffer, sizeof(buffer), MSG_TRUNC);
        if (received < 0 && errno == EINTR)
            continue;
        if (received <= 0 || size_t(received) > sizeof(buffer))
            return false;
        int length = int(received);
        for (auto *message = reinterpret_cast<const nlmsghdr *>(buffer); NLMSG_OK(message, length);
             message = NLMSG_NEXT(message, length)) {
            if (message->nlmsg_seq != sequence)
                continue;
            if (message->nlmsg_type == NLMSG_DONE)
                return true;
            if (message->nlmsg_type == NLMSG_ERROR)
                return false;
            if (message->nlmsg_type != SOCK_DIAG_BY_FAMILY || message->nlmsg_len < NLMSG_LENGTH(sizeof(inet_diag_msg)))
                continue;
            const auto *socket = static_cast<const inet_diag_msg *>(NLMSG_DATA(message));
            if (socket->id.idiag_sport == htons(port) && covers(*socket, v6OnlyOf(message), source))
                owners.insert(uid_t(socket->idiag_uid));
        }
    }
}

} // namespace

std::optional<uid_t> UdpSocketOwner::of(const QHostAddress &address, quint16 port)
{
    Source source{};
    source.ipv4 = htonl(address.toIPv4Address(&source.isIPv4));
    if (!source.isIPv4) {
        if (address.protocol() != QAbstractSocket::IPv6Protocol)
            return std::nullopt;
        source.ipv6 = address.toIPv6Address();
    }
    QSet<uid_t> owners;
    if ((source.isIPv4 && !collectOwners(AF_INET, source, port, owners))
        || !collectOwners(AF_INET6, source, port, owners))
        return std::nullopt;
    if (owners.size() != 1)
        return std::nullopt;
    return *owners.cbegin();
}
