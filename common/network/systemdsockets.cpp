/*
 * Keeps the descriptors that systemd passed at start in a mutex-guarded list and hands each one
 * out once, to the caller that asks for its bound UDP address and port. takeFromEnvironment must
 * run before any take, since until then the list is empty.
 */
#include "systemdsockets.h"

#include <QList>
#include <QMutex>

#include <cstdlib>

#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr int firstDescriptor = 3; // SD_LISTEN_FDS_START

QMutex handedOverMutex; // guards handedOver
QList<int> handedOver;  // not taken yet

bool isBoundTo(int fd, const QHostAddress &address, quint16 port)
{
    int type = 0;
    socklen_t typeLength = sizeof(type);
    sockaddr_storage local{};
    socklen_t length = sizeof(local);
    // Only datagram sockets count; a descriptor that is not a socket fails here.
    if (::getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &typeLength) != 0 || type != SOCK_DGRAM
        || ::getsockname(fd, reinterpret_cast<sockaddr *>(&local), &length) != 0)
        return false;
    QHostAddress bound;
    quint16 boundPort = 0;
    if (local.ss_family == AF_INET) {
        const auto *ipv4 = reinterpret_cast<const sockaddr_in *>(&local);
        bound = QHostAddress(ntohl(ipv4->sin_addr.s_addr));
        boundPort = ntohs(ipv4->sin_port);
    } else if (local.ss_family == AF_INET6) {
        const auto *ipv6 = reinterpret_cast<const sockaddr_in6 *>(&local);
        bound = QHostAddress(ipv6->sin6_addr.s6_addr);
        boundPort = ntohs(ipv6->sin6_port);
    }
    return boundPort == port && bound == address;
}

} // namespace

void SystemdSockets::takeFromEnvironment()
{
    bool pidOk = false;
    bool countOk = false;
    const qint64 pid = qEnvironmentVariable("LISTEN_PID").toLongLong(&pidOk);
    const int count = qEnvironmentVariableIntValue("LISTEN_FDS", &countOk);
    ::unsetenv("LISTEN_PID");
    ::unsetenv("LISTEN_FDS");
    ::unsetenv("LISTEN_FDNAMES");
    // The variables are already cleared whatever their values; a LISTEN_PID of another process
    // means they were inherited, and the descriptors are not this process's.
    if (!pidOk || !countOk || pid != ::getpid() || count <= 0)
        return;
    QMutexLocker locker(&handedOverMutex);
    for (int fd = firstDescriptor; fd < firstDescriptor + count; ++fd) {
        // A number in the range that is not open is skipped.
        const int flags = ::fcntl(fd, F_GETFD);
        if (flags < 0)
            continue;
        ::fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
        // Marked close-on-exec above, so a program this one starts does not inherit the socket.
        handedOver.append(fd);
    }
}

int SystemdSockets::take(const QHostAddress &address, quint16 port)
{
    QMutexLocker locker(&handedOverMutex);
    for (int i = 0; i < handedOver.size(); ++i) {
        const int fd = handedOver.at(i);
        if (isBoundTo(fd, address, port)) {
            // Removed so that the same socket is never handed out twice.
            handedOver.removeAt(i);
            return fd;
        }
    }
    return -1;
}
