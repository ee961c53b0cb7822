/*
 * Runs a UDP socket under another uid and gid by forking a child that drops its groups and ids,
 * binds the socket and then obeys commands sent over two pipes. planFor turns the options into a
 * BindPlan before the fork, so the child only makes system calls: bindSocket, then the loop in
 * serve. The parent first reads the bound port, where 0 means failure. After that, each send or
 * receive writes a one-byte command with fixed-size fields in host byte order and reads a fixed
 * answer, so the two sides must stay in step. close shuts both pipes, which ends the child's loop,
 * and then reaps the child.
 */
#include "accountsocket.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <grp.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Loops until exactly size bytes have arrived and retries a read cut short by a signal. End of
// input or any other error gives false, so a message that arrives only in part counts as a
// failure.
bool readAll(int fd, void *data, size_t size)
{
    auto *bytes = static_cast<char *>(data);
    while (size > 0) {
        const ssize_t got = ::read(fd, bytes, size);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        bytes += got;
        size -= size_t(got);
    }
    return true;
}

// The writing twin of readAll: a short write continues from where it stopped, and an error or a
// zero-byte write gives false.
bool writeAll(int fd, const void *data, size_t size)
{
    const auto *bytes = static_cast<const char *>(data);
    while (size > 0) {
        const ssize_t put = ::write(fd, bytes, size);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        bytes += put;
        size -= size_t(put);
    }
    return true;
}

// Where the child binds, worked out before the fork: the child does no more than system calls.
struct BindPlan {
    int family = AF_INET;
    sockaddr_storage address{};
    socklen_t length = 0;
    bool reuseAddress = false;
    bool reusePort = false;
    // An int rather than a bool because setsockopt takes the option's value as an int.
    int v6Only = 0;
    sockaddr_storage peer{}; // connected to when peerLength is not 0
    socklen_t peerLength = 0;
    in_addr sendFrom{}; // the source of each datagram when not 0
};

// 127.0.0.1:port as an address of the family (the mapped form for IPv6).
socklen_t loopbackAddress(int family, quint16 port, sockaddr_storage &storage)
{
    // Sets only the family, the port and the address bytes, so the caller must pass zeroed
    // storage; both callers pass value-initialised storage.
    if (family == AF_INET6) {
        auto *to = reinterpret_cast<sockaddr_in6 *>(&storage);
        to->sin6_family = AF_INET6;
        to->sin6_port = htons(port);
        to->sin6_addr.s6_addr[10] = 0xff; // ::ffff:127.0.0.1
        to->sin6_addr.s6_addr[11] = 0xff;
        to->sin6_addr.s6_addr[12] = 127;
        to->sin6_addr.s6_addr[15] = 1;
        return sizeof(*to);
    }
    auto *to = reinterpret_cast<sockaddr_in *>(&storage);
    to->sin_family = AF_INET;
    to->sin_port = htons(port);
    to->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return sizeof(*to);
}

BindPlan planFor(const AccountSocket::Options &options)
{
    BindPlan plan;
    plan.reuseAddress = options.reuseAddress;
    plan.reusePort = options.reusePort;
    plan.v6Only = options.v6Only ? 1 : 0;
    // Any address that is not IPv6 is taken as IPv4.
    if (options.address.protocol() == QAbstractSocket::IPv6Protocol) {
        auto *address = reinterpret_cast<sockaddr_in6 *>(&plan.address);
        plan.family = AF_INET6;
        address->sin6_family = AF_INET6;
        address->sin6_port = htons(options.port);
        const Q_IPV6ADDR bytes = options.address.toIPv6Address();
        std::copy(std::begin(bytes.c), std::end(bytes.c), address->sin6_addr.s6_addr);
        plan.length = sizeof(*address);
    } else {
        auto *address = reinterpret_cast<sockaddr_in *>(&plan.address);
        address->sin_family = AF_INET;
        address->sin_port = htons(options.port);
        address->sin_addr.s_addr = htonl(options.address.toIPv4Address());
        plan.length = sizeof(*address);
    }
    // The peer uses the bound socket's family, so an IPv6 socket connects to the mapped form of
    // 127.0.0.1.
    if (options.connectTo != 0)
        plan.peerLength = loopbackAddress(plan.family, options.connectTo, plan.peer);
    // sendFrom is read as an IPv4 address whatever its protocol.
    if (!options.sendFrom.isNull())
        plan.sendFrom.s_addr = htonl(options.sendFrom.toIPv4Address());
    return plan;
}

// The child's socket, bound as planned, its port written to `out`; -1 on failure.
int bindSocket(BindPlan plan, int out)
{
    const int fd = ::socket(plan.family, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    quint16 port = 0;
    // Each step runs only when the one before it succeeded, and an option that is off skips its
    // setsockopt. getsockname overwrites the plan's address (this function holds a copy), so port
    // 0 in the options yields the port the system picked.
    if (fd >= 0 && (!plan.reuseAddress || ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on)) == 0)
        && (!plan.reusePort || ::setsockopt(fd, SOL_SOCKET, SO_REUSEPORT, &on, sizeof(on)) == 0)
        && (plan.family != AF_INET6
            || ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &plan.v6Only, sizeof(plan.v6Only)) == 0)
        && ::bind(fd, reinterpret_cast<sockaddr *>(&plan.address), plan.length) == 0
        && (plan.peerLength == 0 || ::connect(fd, reinterpret_cast<sockaddr *>(&plan.peer), plan.peerLength) == 0)
        && ::getsockname(fd, reinterpret_cast<sockaddr *>(&plan.address), &plan.length) == 0)
        port = ntohs(plan.family == AF_INET6 ? reinterpret_cast<sockaddr_in6 *>(&plan.address)->sin6_port
                                             : reinterpret_cast<sockaddr_in *>(&plan.address)->sin_port);
    // The parent blocks on these two bytes in the constructor, and 0 tells it that binding failed.
    writeAll(out, &port, sizeof(port));
    return port ? fd : -1;
}

// One datagram to the address, from the planned source when there is one.
bool sendOne(int fd, const BindPlan &plan, const char *data, size_t size, sockaddr_storage &to, socklen_t length)
{
    iovec bytes{const_cast<char *>(data), size};
    msghdr message{};
    message.msg_name = &to;
    message.msg_namelen = length;
    message.msg_iov = &bytes;
    message.msg_iovlen = 1;
    // Sized for exactly one in_pktinfo header; alignas keeps the header pointer from CMSG_FIRSTHDR
    // aligned.
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(in_pktinfo))] = {};
    if (plan.sendFrom.s_addr != 0) {
        message.msg_control = control;
        message.msg_controllen = sizeof(control);
        cmsghdr *header = CMSG_FIRSTHDR(&message);
        header->cmsg_level = IPPROTO_IP;
        header->cmsg_type = IP_PKTINFO;
        header->cmsg_len = CMSG_LEN(sizeof(in_pktinfo));
        in_pktinfo info{};
        // ipi_spec_dst chooses the source address. ipi_ifindex stays 0, which leaves the choice of
        // interface to the kernel.
        info.ipi_spec_dst = plan.sendFrom;
        std::copy_n(reinterpret_cast<const char *>(&info), sizeof(info), reinterpret_cast<char *>(CMSG_DATA(header)));
    }
    // A short or failed send counts as not sent.
    return ::sendmsg(fd, &message, 0) == ssize_t(size);
}

// The child's loop: 'S' port count length bytes sends a datagram to loopback count times
// (answer: 1 when each went whole, or 0), 'R' timeout receives one (answer: its length, -1
// for none, then the bytes); the end of its input ends it.
[[noreturn]] void serve(int fd, const BindPlan &plan, int in, int out)
{
    const int family = plan.family;
    // 64 KiB holds the largest UDP payload. Being static keeps it off the stack, and only this
    // single-threaded child uses it.
    static char buffer[65536];
    char command = 0;
    // Any other command byte is skipped. The loop ends when the parent closes its writing end and
    // the read sees end of input.
    while (readAll(in, &command, 1)) {
        if (command == 'S') {
            quint16 port = 0;
            quint32 count = 0;
            quint32 size = 0;
            // A short read, or a size larger than the buffer, breaks the loop and ends the child,
            // since nothing after it could be read in step.
            if (!readAll(in, &port, sizeof(port)) || !readAll(in, &count, sizeof(count))
                || !readAll(in, &size, sizeof(size)) || size > sizeof(buffer) || !readAll(in, buffer, size))
                break;
            sockaddr_storage storage{};
            const socklen_t length = loopbackAddress(family, port, storage);
            char sent = 1;
            // Stops at the first datagram not sent whole, so the answer is 0 if any send failed. A
            // count of 0 sends nothing and answers 1.
            for (quint32 i = 0; i < count && sent; ++i)
                sent = sendOne(fd, plan, buffer, size, storage, length);
            writeAll(out, &sent, 1);
        } else if (command == 'R') {
            qint32 timeoutMs = 0;
            if (!readAll(in, &timeoutMs, sizeof(timeoutMs)))
                break;
            pollfd wait{fd, POLLIN, 0};
            qint32 size = -1;
            // Only a ready poll leads to recv; a timeout or a poll error answers -1, as does a
            // failed recv. An empty datagram answers 0 with no bytes after it. A negative timeout
            // makes poll wait with no end.
            if (::poll(&wait, 1, timeoutMs) == 1)
                size = qint32(::recv(fd, buffer, sizeof(buffer), 0));
            writeAll(out, &size, sizeof(size));
            if (size > 0)
                writeAll(out, buffer, size_t(size));
        }
    }
    ::_exit(0);
}

} // namespace

AccountSocket::AccountSocket(uid_t uid, gid_t gid, const Options &options)
{
    // Without root the ids cannot be changed, so the object stays invalid with no child (child -1,
    // boundPort 0).
    if (::geteuid() != 0)
        return;
    const BindPlan plan = planFor(options);
    int down[2];
    int up[2];
    // Both pipes are close-on-exec. Each side closes the ends it does not use, so that closing
    // toChild in the parent gives the child end of input.
    if (::pipe2(down, O_CLOEXEC) != 0)
        return;
    if (::pipe2(up, O_CLOEXEC) != 0) {
        ::close(down[0]);
        ::close(down[1]);
        return;
    }
    child = ::fork();
    if (child == 0) {
        ::close(down[1]);
        ::close(up[0]);
        // setgroups runs first while the process is still root, and the gid is set before the uid
        // because after setresuid the process could no longer change its gid. A failure still
        // answers port 0 so the parent is not left waiting, then exits with 126.
        if (::setgroups(0, nullptr) != 0 || ::setresgid(gid, gid, gid) != 0 || ::setresuid(uid, uid, uid) != 0) {
            const quint16 none = 0;
            writeAll(up[1], &none, sizeof(none));
            ::_exit(126);
        }
        const int fd = bindSocket(plan, up[1]);
        if (fd < 0)
            ::_exit(1);
        // serve never returns; the child ends inside it.
        serve(fd, plan, down[0], up[1]);
    }
    ::close(down[0]);
    ::close(up[1]);
    toChild = down[1];
    fromChild = up[0];
    // A failed fork leaves child negative, yet the parent's pipe ends are kept so that close()
    // shuts them.
    if (child < 0 || !readAll(fromChild, &boundPort, sizeof(boundPort)))
        boundPort = 0;
}

AccountSocket::~AccountSocket()
{
    // Ends the child, so no process outlives the object.
    close();
}

bool AccountSocket::send(quint16 toPort, const QByteArray &datagram)
{
    // The same exchange as flood with a count of 1.
    return flood(toPort, datagram, 1);
}

// Writes 'S', the port, the count, the size and the bytes in the order serve reads them, then
// blocks for the one-byte answer. Any pipe failure, or an invalid object, gives false.
bool AccountSocket::flood(quint16 toPort, const QByteArray &datagram, quint32 count)
{
    const quint32 size = quint32(datagram.size());
    char sent = 0;
    return isValid() && writeAll(toChild, "S", 1) && writeAll(toChild, &toPort, sizeof(toPort))
           && writeAll(toChild, &count, sizeof(count)) && writeAll(toChild, &size, sizeof(size))
           && writeAll(toChild, datagram.constData(), size) && readAll(fromChild, &sent, 1) && sent == 1;
}

// Sends 'R' and the timeout, then reads the length. A length of -1 (nothing within the time) or a
// pipe failure gives nothing, and a length of 0 gives an empty datagram.
std::optional<QByteArray> AccountSocket::receive(int timeoutMs)
{
    const qint32 timeout = timeoutMs;
    qint32 size = -1;
    if (!isValid() || !writeAll(toChild, "R", 1) || !writeAll(toChild, &timeout, sizeof(timeout))
        || !readAll(fromChild, &size, sizeof(size)) || size < 0)
        return std::nullopt;
    QByteArray datagram(size, '\0');
    if (!readAll(fromChild, datagram.data(), size_t(size)))
        return std::nullopt;
    return datagram;
}

// Closing the pipes ends the loop in serve, and waitpid then reaps the child, retrying when a
// signal interrupts it. The fields are reset, so a second call does nothing and isValid turns
// false.
void AccountSocket::close()
{
    if (toChild >= 0)
        ::close(toChild);
    if (fromChild >= 0)
        ::close(fromChild);
    toChild = fromChild = -1;
    if (child > 0) {
        while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
    child = -1;
    boundPort = 0;
}
