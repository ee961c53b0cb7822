#include "singleinstancelock.h"

#include "network/abstractsocketaddress.h"
#include "network/socketownercheck.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Starts that take the name between this start's look and its bind: it looks again, this
// often at most.
constexpr int attempts = 3;
// Second starts that may wait for the holder at once.
constexpr int backlog = 16;

int newSocket()
{
    // Close-on-exec: the programs the application starts and restarts must not inherit the
    // name and keep it after the application ends.
    return ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
}

QString errorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

SingleInstanceLock::SingleInstanceLock(QString lockName)
    : lockName(std::move(lockName)),
      address(QStringLiteral("vesk-mavo/%1/%2").arg(::geteuid()).arg(this->lockName).toUtf8())
{
}

SingleInstanceLock::~SingleInstanceLock()
{
    if (listening >= 0)
        ::close(listening);
}

QString SingleInstanceLock::name() const
{
    return QLatin1Char('@') + QString::fromUtf8(address);
}

SingleInstanceLock::Outcome SingleInstanceLock::tryLock()
{
    for (int attempt = 0; attempt < attempts; ++attempt) {
        uid_t holder = 0;
        switch (askHolder(&holder)) {
        case Holder::thisAccount: return Outcome::heldByAnotherInstance;
        case Holder::anotherAccount:
            failureText = QStringLiteral("%1 is held by another account, %2")
                              .arg(name(), SocketOwnerCheck::accountText(holder));
            return Outcome::unavailable;
        case Holder::notAnswering:
            failureText = QStringLiteral("the holder of %1 does not answer").arg(name());
            return Outcome::unavailable;
        case Holder::unknown: return Outcome::unavailable;
        case Holder::none: break;
        }
        if (listen())
            return Outcome::taken;
        if (errno != EADDRINUSE) {
            failureText = QStringLiteral("%1 cannot be made: %2").arg(name(), errorText(errno));
            return Outcome::unavailable;
        }
        // Another start took the name since this one looked: look again.
    }
    failureText = QStringLiteral("%1 changed hands while this start looked at it").arg(name());
    return Outcome::unavailable;
}

SingleInstanceLock::Holder SingleInstanceLock::askHolder(uid_t *holder)
{
    const int fd = newSocket();
    if (fd < 0) {
        failureText = QStringLiteral("%1 cannot be looked up: %2").arg(name(), errorText(errno));
        return Holder::unknown;
    }
    sockaddr_un peer;
    const socklen_t length = abstractSocketAddress(address, &peer);
    Holder result = Holder::unknown;
    if (::connect(fd, reinterpret_cast<const sockaddr *>(&peer), length) == 0) {
        // The kernel keeps the credentials of the process that made the listening socket.
        ucred credentials{};
        socklen_t size = sizeof(credentials);
        if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0) {
            *holder = credentials.uid;
            result = credentials.uid == ::geteuid() ? Holder::thisAccount : Holder::anotherAccount;
        } else {
            failureText = QStringLiteral("the holder of %1 cannot be told: %2").arg(name(), errorText(errno));
        }
    } else if (errno == ECONNREFUSED || errno == ENOENT) {
        result = Holder::none; // not bound, or bound by a start that does not listen yet
    } else if (errno == EAGAIN) {
        result = Holder::notAnswering; // its queue of second starts is full
    } else {
        failureText = QStringLiteral("%1 cannot be looked up: %2").arg(name(), errorText(errno));
    }
    ::close(fd);
    return result;
}

bool SingleInstanceLock::listen()
{
    const int fd = newSocket();
    if (fd < 0)
        return false;
    sockaddr_un own;
    const socklen_t length = abstractSocketAddress(address, &own);
    if (::bind(fd, reinterpret_cast<const sockaddr *>(&own), length) != 0 || ::listen(fd, backlog) != 0) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return false;
    }
    listening = fd;
    return true;
}
