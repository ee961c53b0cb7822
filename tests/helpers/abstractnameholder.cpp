/*
 * Makes abstract-namespace stream sockets under another effective uid and switches back to the
 * process's own uid at once, so only the socket records that account as its owner.
 */
#include "abstractnameholder.h"

#include "network/abstractsocketaddress.h"

#include <QtGlobal>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace abstractsocket {

namespace {

// The socket, made and bound or connected under the uid's effective id.
int makeAs(const QByteArray &name, uid_t uid, bool listening)
{
    sockaddr_un address;
    const socklen_t length = abstractSocketAddress(name, &address);
    const uid_t own = ::geteuid();
    // The switch happens only for another uid, so a caller without root can still make sockets as
    // itself; a failed switch returns -1 before any socket exists.
    if (uid != own && ::seteuid(uid) != 0)
        return -1;
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const auto *at = reinterpret_cast<const sockaddr *>(&address);
    const bool made = fd >= 0
                      && (listening ? ::bind(fd, at, length) == 0 && ::listen(fd, 16) == 0
                                    : ::connect(fd, at, length) == 0);
    // Staying under the other uid would run the rest of the process as that account, so the
    // process stops instead.
    if (uid != own && ::seteuid(own) != 0)
        qFatal("cannot return to uid %u", unsigned(own));
    // No half-made socket is returned; it is closed first.
    if (!made && fd >= 0) {
        ::close(fd);
        fd = -1;
    }
    return fd;
}

} // namespace

int listenAs(const QByteArray &name, uid_t uid)
{
    return makeAs(name, uid, true);
}

int connectAs(const QByteArray &name, uid_t uid)
{
    return makeAs(name, uid, false);
}

} // namespace abstractsocket

AbstractNameHolder::~AbstractNameHolder()
{
    if (fd >= 0)
        ::close(fd);
}
