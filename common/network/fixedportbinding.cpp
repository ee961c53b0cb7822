/*
 * Gets a socket bound to one fixed address and port. bind() takes a socket that systemd handed
 * over when there is one; otherwise it binds its own, retrying every retryIntervalMs on the timer
 * until it succeeds. Either path sizes the receive buffer and then emits bound() with the
 * descriptor. While binding fails, it names the accounts that hold the port and logs again only
 * when they change.
 */
#include "fixedportbinding.h"

#include "lanudpsocket.h"
#include "socketownercheck.h"
#include "systemdsockets.h"
#include "udpsocketowner.h"

#include <QStringList>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

FixedPortBinding::FixedPortBinding(LanUdpSocket *socket, QHostAddress address, quint16 port, QString bindFailure,
                                   QObject *parent, Sharing sharing)
    : QObject(parent),
      socket(socket),
      address(std::move(address)),
      port(port),
      bindFailure(std::move(bindFailure)),
      sharing(sharing),
      name(QStringLiteral("%1:%2").arg(this->address.toString()).arg(port))
{
    retry.setInterval(retryIntervalMs);
    connect(&retry, &QTimer::timeout, this, &FixedPortBinding::tryToBind, Qt::DirectConnection);
}

void FixedPortBinding::bind()
{
    // take() returns a negative number when systemd handed over no socket for this address and
    // port.
    const int handedOver = SystemdSockets::take(address, port);
    if (handedOver >= 0)
        adopt(handedOver);
    else
        tryToBind();
}

bool FixedPortBinding::isBound() const
{
    return socket->state() == QAbstractSocket::BoundState;
}

void FixedPortBinding::adopt(int fd)
{
    // systemd binds its sockets with SO_REUSEADDR, which would let any account bind the same
    // address and port beside it and take what arrives.
    const int off = 0;
    if (::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &off, sizeof(off)) != 0)
        qWarning("%s from systemd keeps SO_REUSEADDR: %s", qUtf8Printable(name), strerror(errno));
    // Port sharing as this binding has it, whatever the socket unit asked for.
    const int reusePort = sharing == Sharing::OwnAccount ? 1 : 0;
    if (::setsockopt(fd, SOL_SOCKET, SO_REUSEPORT, &reusePort, sizeof(reusePort)) != 0)
        qWarning("%s from systemd keeps its SO_REUSEPORT: %s", qUtf8Printable(name), strerror(errno));
    // What Qt sets on the sockets it makes: the destination of each datagram, which tells its
    // sender's owner apart from the receiving socket.
    const int on = 1;
    // An IPv6 address needs the IPv6 option as well, and one warning covers either failure.
    if (::setsockopt(fd, IPPROTO_IP, IP_PKTINFO, &on, sizeof(on)) != 0
        || (address.protocol() == QAbstractSocket::IPv6Protocol
            && ::setsockopt(fd, IPPROTO_IPV6, IPV6_RECVPKTINFO, &on, sizeof(on)) != 0))
        qWarning("%s from systemd does not tell the destinations of datagrams: %s", qUtf8Printable(name),
                 strerror(errno));
    // If Qt cannot take the descriptor, the binding falls back to binding its own socket and
    // retrying.
    if (!socket->setSocketDescriptor(fd, QAbstractSocket::BoundState)) {
        qCritical("%s from systemd cannot be used: %s", qUtf8Printable(name), qUtf8Printable(socket->errorString()));
        tryToBind();
        return;
    }
    qInfo("%s taken over from systemd", qUtf8Printable(name));
    const std::optional<QSet<uid_t>> holders = UdpSocketOwner::ownersOf(address, port);
    // Any holders other than root (uid 0) alone are reported, whether another account's socket or
    // more than one owner.
    if (holders && (holders->size() > 1 || !holders->contains(0)))
        qCritical("%s is shared with sockets of %s, bound beside systemd's before this program started",
                  qUtf8Printable(name), qUtf8Printable(holdersText()));
    sizeReceiveBuffer(fd);
    Q_EMIT bound(fd);
}

bool FixedPortBinding::bindSharedWithOwnAccount(QUdpSocket *socket, const QHostAddress &address, quint16 port,
                                                QString *error)
{
    sockaddr_storage local{};
    socklen_t length = 0;
    // The address is built by hand because the socket is made with ::socket(); Qt receives the
    // descriptor only once it is bound.
    if (address.protocol() == QAbstractSocket::IPv4Protocol) {
        auto *ipv4 = reinterpret_cast<sockaddr_in *>(&local);
        ipv4->sin_family = AF_INET;
        ipv4->sin_port = htons(port);
        // toIPv4Address() gives host order, hence htonl. The IPv6 bytes are already in network
        // order and are copied as they are.
        ipv4->sin_addr.s_addr = htonl(address.toIPv4Address());
        length = sizeof(sockaddr_in);
    } else if (address.protocol() == QAbstractSocket::IPv6Protocol) {
        auto *ipv6 = reinterpret_cast<sockaddr_in6 *>(&local);
        ipv6->sin6_family = AF_INET6;
        ipv6->sin6_port = htons(port);
        const Q_IPV6ADDR bytes = address.toIPv6Address();
        std::memcpy(ipv6->sin6_addr.s6_addr, bytes.c, sizeof(bytes.c));
        length = sizeof(sockaddr_in6);
    } else {
        *error = QStringLiteral("not an IP address");
        return false;
    }
    // The option must be set before the bind: Qt's bind modes set SO_REUSEADDR, never this.
    const int fd = ::socket(local.ss_family, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    const int on = 1;
    // On Linux, SO_REUSEPORT lets another socket bind the same port only when it also sets the
    // option and has the same effective user.
    if (fd < 0 || ::setsockopt(fd, SOL_SOCKET, SO_REUSEPORT, &on, sizeof(on)) != 0
        || ::bind(fd, reinterpret_cast<const sockaddr *>(&local), length) != 0) {
        *error = QString::fromLocal8Bit(strerror(errno));
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    // The descriptor is closed here on failure because the socket did not take it.
    if (!socket->setSocketDescriptor(fd, QAbstractSocket::BoundState)) {
        *error = socket->errorString();
        ::close(fd);
        return false;
    }
    return true;
}

bool FixedPortBinding::bindOnce(QString *error)
{
    if (sharing == Sharing::OwnAccount)
        return bindSharedWithOwnAccount(socket, address, port, error);
    if (socket->bind(address, port, QAbstractSocket::DontShareAddress))
        return true;
    *error = socket->errorString();
    return false;
}

void FixedPortBinding::tryToBind()
{
    // Exclusive: no other local process may bind the port beside this socket and take what it is sent.
    QString error;
    if (bindOnce(&error)) {
        retry.stop();
        if (failedTries > 0)
            qInfo("Bound %s after %d tries: its holder let it go", qUtf8Printable(name), failedTries + 1);
        sizeReceiveBuffer(int(socket->socketDescriptor()));
        Q_EMIT bound(int(socket->socketDescriptor()));
        return;
    }
    const QString holders = holdersText();
    // The failure is logged on the first try and again only when the holders' text changes.
    // holdersText sorts the uids, so the same holders always give the same text.
    if (failedTries++ == 0 || holders != loggedHolders) {
        qCritical("%s", qUtf8Printable(bindFailure.arg(name, error)));
        qCritical("%s is held by %s; trying again every %d s", qUtf8Printable(name), qUtf8Printable(holders),
                  retryIntervalMs / 1000);
        loggedHolders = holders;
    }
    // abort() returns the socket to the unconnected state so that the next try can bind it afresh.
    socket->abort();
    retry.start();
}

void FixedPortBinding::sizeReceiveBuffer(int fd) const
{
    // Root may exceed the system's limit for a buffer, which is about a fifth of this; another
    // account gets that limit.
    const int size = receiveBufferBytes;
    // SO_RCVBUFFORCE, which needs CAP_NET_ADMIN, is tried first and SO_RCVBUF second. A warning
    // follows only when both fail.
    if (::setsockopt(fd, SOL_SOCKET, SO_RCVBUFFORCE, &size, sizeof(size)) != 0
        && ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof(size)) != 0)
        qWarning("%s keeps its receive buffer: %s", qUtf8Printable(name), strerror(errno));
}

QString FixedPortBinding::holdersText() const
{
    const std::optional<QSet<uid_t>> holders = UdpSocketOwner::ownersOf(address, port);
    // No answer from UdpSocketOwner and an answer with no owners give different texts, so a change
    // from one to the other is logged again.
    if (!holders)
        return QStringLiteral("sockets the kernel does not name");
    if (holders->isEmpty())
        return QStringLiteral("no socket of this network namespace");
    QList<uid_t> uids = holders->values();
    std::sort(uids.begin(), uids.end());
    QStringList texts;
    for (const uid_t uid : uids)
        texts.append(SocketOwnerCheck::accountText(uid));
    return texts.join(QStringLiteral(", "));
}
