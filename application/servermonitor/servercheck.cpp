/*
 * Decides whether one server can be reached, and which port the route to it uses.
 * CheckStatusOfServer handles a disabled server and the case where no port is up without any
 * network work. Otherwise it picks a path by the address kind: HTTP requests through HttpProbe,
 * requests followed by pings, or a TCP connect. The waits of each path go through the shared
 * CheckBound, which also carries keepRunning, so a stop ends the check early.
 */
#include "servercheck.h"

#include "httpprobe.h"
#include "serveraddress.h"
#include "system/systemcommand.h"

#include <QEventLoop>
#include <QMetaEnum>
#include <QNetworkReply>
#include <QTcpSocket>
#include <QUrl>

#include <limits>
#include <utility>

namespace serverMonitor {

ServerCheck::ServerCheck(PortLinks portLinks, CheckTimeouts checkTimeouts,
                         playerfailover::VYXIPAddress::InterfaceSource interfaces, const std::atomic_bool *keepRunning,
                         RateLimitedLog &missingRoutes)
    : links(portLinks),
      timeouts(checkTimeouts),
      bound(checkTimeouts.checkWaitMs, keepRunning),
      // A route is asked for after the check's answer, however long that took: the port LED needs it.
      routes(std::move(portLinks), std::move(interfaces), checkTimeouts.routeWaitMs,
             CheckBound(std::numeric_limits<int>::max(), keepRunning), missingRoutes)
{
}

ServerCheckResult ServerCheck::CheckStatusOfServer(const ServerMonitorStruct &server) const
{
    // Both early answers carry an empty route port.
    if (!server.monitoringEnabled)
        return {QString(), SERVER_NOT_MONITORING, server.key};
    if (!links.anyUp())
        return {QString(), NOT_CONFIRMED, server.key};

    switch (ServerAddress::kindOf(server.serverName)) {
    case ServerAddressKind::WebAddress: return checkWebAddress(server);
    case ServerAddressKind::PlainIPv4: return checkPlainIPv4(server);
    case ServerAddressKind::IPv4WithPort: return checkTcpPort(server);
    case ServerAddressKind::Unknown: break;
    }
    // Unknown leaves the switch and is reported as not confirmed.
    return {QString(), NOT_CONFIRMED, server.key};
}

ServerCheckResult ServerCheck::checkWebAddress(const ServerMonitorStruct &server) const
{
    // The result starts as NOT_CONFIRMED so that an empty URL list still returns one; when no URL
    // confirms, the last URL's result is returned.
    ServerCheckResult result{QString(), NOT_CONFIRMED, server.key};
    const QStringList urls = ServerAddress::webCheckUrls(server.serverName);
    for (const QString &url : urls) {
        result = httpRequest(server, url);
        if (std::get<SERVER_STATE>(result) == CONFIRMED)
            return result;
    }
    return result;
}

ServerCheckResult ServerCheck::checkPlainIPv4(const ServerMonitorStruct &server) const
{
    const QStringList urls = ServerAddress::getHttpURLList(server.serverName);
    for (const QString &url : urls) {
        const ServerCheckResult result = httpRequest(server, url);
        if (std::get<SERVER_STATE>(result) == CONFIRMED)
            return result;
    }

    // The route is looked up on its own here, after both requests failed, so that an unconfirmed
    // result still names a port.
    const QString port = getRoutePort(server.serverName);
    if (QUrl(server.serverName).isValid()) {
        // Sources are tried wireless first, then LAN#1, then LAN#2. A port is used by its address
        // alone, whether or not it is up; an empty address returns false at once.
        for (const PortLink *source : {&links.wireless, &links.lan1, &links.lan2}) {
            if (isPingAvailableFromSourceIp(source->address, server.serverName))
                return {port, CONFIRMED, server.key};
        }
    }
    return {port, NOT_CONFIRMED, server.key};
}

ServerCheckResult ServerCheck::checkTcpPort(const ServerMonitorStruct &server) const
{
    QString ip;
    int portNumber = 0;
    const bool usable = ServerAddress::extractIpAddressAndPort(server.serverName, ip, portNumber);
    // The route is looked up before the usability test, so even an out-of-range port reports a
    // route port.
    const QString route = getRoutePort(ip);
    if (!usable) {
        qWarning("No port %s: the number lies outside 0-65535", qUtf8Printable(server.serverName));
        return {route, NOT_CONFIRMED, server.key};
    }

    QTcpSocket socket;
    QEventLoop loop;
    QObject::connect(&socket, &QTcpSocket::connected, &loop, &QEventLoop::quit);
    QObject::connect(&socket, &QTcpSocket::errorOccurred, &loop, &QEventLoop::quit);
    socket.connectToHost(ip, quint16(portNumber), QIODevice::ReadWrite, QAbstractSocket::AnyIPProtocol);
    // connectToHost can end in the connected or unconnected state at once; the loop runs only
    // while a lookup or connect is still under way, for up to connectWaitMs within the check's
    // bound.
    if (socket.state() != QAbstractSocket::ConnectedState && socket.state() != QAbstractSocket::UnconnectedState)
        bound.run(loop, timeouts.connectWaitMs);
    const bool connected = socket.state() == QAbstractSocket::ConnectedState;
    // abort drops the connection at once instead of closing it gracefully.
    socket.abort();
    return {route, connected ? CONFIRMED : NOT_CONFIRMED, server.key};
}

ServerCheckResult ServerCheck::httpRequest(const ServerMonitorStruct &server, const QString &url) const
{
    const QUrl target(url);
    const QString host = target.host(QUrl::FullyDecoded);
    // The network access manager's own name lookup cannot be stopped, and the program's
    // exit waits for it: it is given only names the resolver answers within the request's bound.
    HostLookup::Answer address;
    // The error starts as cancelled, so a host whose lookup got no answer within the wait is
    // reported as a cancelled request and nothing is sent.
    QNetworkReply::NetworkError error = QNetworkReply::OperationCanceledError;
    if (!host.isEmpty())
        address = HostLookup::resolve(host, timeouts.transferTimeoutMs, bound);
    // A URL without a host skips the lookup and goes straight to the probe.
    if (host.isEmpty() || address.answered)
        error = HttpProbe(timeouts.transferTimeoutMs, bound).get(target);

    // The route query reuses this lookup's answer, so the name is resolved only once for both the
    // request and the route.
    const QString route = routes.routePortOf(host, address);
    if (error == QNetworkReply::NoError || error == QNetworkReply::AuthenticationRequiredError)
        return {route, CONFIRMED, server.key};

    qInfo("HTTP request Failure %s %s", QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(error),
          qUtf8Printable(host));
    return {route, NOT_CONFIRMED, server.key};
}

bool ServerCheck::isPingAvailableFromSourceIp(const QString &sourceIp, const QString &target) const
{
    if (sourceIp.isEmpty() || target.isEmpty())
        return false;
    if (sourceIp.startsWith(QLatin1Char('-')) || target.startsWith(QLatin1Char('-'))) {
        qWarning("Ping refused: %s from %s is not an address", qUtf8Printable(target), qUtf8Printable(sourceIp));
        return false;
    }
    // A wait of zero means the check's bound has no time left, and no ping is started.
    const int waitMs = bound.waitMs(timeouts.pingWaitMs);
    if (waitMs == 0)
        return false;
    // -w 3 makes ping give up by itself after three seconds, -c 1 sends a single echo and -I sets
    // the source; the command is also cut off at waitMs.
    const systemcommand::Result ping = systemcommand::run(QStringLiteral("ping"),
                                                          {QStringLiteral("-w"), QStringLiteral("3"),
                                                           QStringLiteral("-c"), QStringLiteral("1"),
                                                           QStringLiteral("-I"), sourceIp, target},
                                                          waitMs);
    return pingOutputShowsReply(ping.standardOutput);
}

QString ServerCheck::getRoutePort(const QString &host) const
{
    return routes.getRoutePort(host);
}

bool ServerCheck::pingOutputShowsReply(const QByteArray &output)
{
    return output.contains("seq=") && output.contains("time=");
}

} // namespace serverMonitor
