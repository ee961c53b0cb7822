/*
 * Binds a loopback TCP socket to a port the kernel chooses, without listening, so connections to
 * that port are refused. An application proxy factory then sends every request through a SOCKS5
 * proxy at that port. The destructor removes the factory, restores the system-configuration flag
 * and closes the socket.
 */
#include "unreachableproxy.h"

#include <QNetworkProxyFactory>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

class RefusingProxyFactory : public QNetworkProxyFactory
{
public:
    explicit RefusingProxyFactory(quint16 port) : port(port) {}

    QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery &) override
    {
        // Every query gets the same single proxy.
        return {QNetworkProxy(QNetworkProxy::Socks5Proxy, QStringLiteral("127.0.0.1"), port)};
    }

private:
    const quint16 port;
};

} // namespace

UnreachableProxy::UnreachableProxy() : usedSystemConfiguration(QNetworkProxyFactory::usesSystemConfiguration())
{
    // Keeping the socket bound holds the port, so no other program takes it while the test runs.
    heldPort = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // The port is left 0 so the kernel picks one; getsockname then reads it back.
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    if (heldPort < 0 || ::bind(heldPort, reinterpret_cast<sockaddr *>(&address), sizeof(address)) != 0
        || ::getsockname(heldPort, reinterpret_cast<sockaddr *>(&address), &length) != 0)
        qFatal("no loopback port for the refusing proxy");
    // Qt takes ownership of the factory.
    QNetworkProxyFactory::setApplicationProxyFactory(new RefusingProxyFactory(ntohs(address.sin_port)));
}

UnreachableProxy::~UnreachableProxy()
{
    QNetworkProxyFactory::setApplicationProxyFactory(nullptr);
    // Removing the factory and restoring the flag puts proxy lookup back as it was before this
    // object.
    QNetworkProxyFactory::setUseSystemConfiguration(usedSystemConfiguration);
    ::close(heldPort);
}
