/*
 * Turns a host into the name of the port its traffic leaves by. getRoutePort resolves the host and
 * passes the answer to routePortOf, which asks "ip route get" for the route to the resolved IPv4
 * address. routeDevice picks the interface name out of that text, and portOfRoute matches the
 * interface's addresses against the copied port state. When no port comes out, the host is logged
 * through the shared rate-limited log.
 */
#include "routeportfinder.h"

#include "logger/ratelimitedlog.h"
#include "protocol/ledrecords.h"
#include "system/systemcommand.h"

#include <QRegularExpression>

#include <utility>

namespace serverMonitor {

RoutePortFinder::RoutePortFinder(PortLinks portLinks, playerfailover::VYXIPAddress::InterfaceSource source, int wait,
                                 CheckBound checkBound, RateLimitedLog &missingRouteLog)
    : links(std::move(portLinks)),
      interfaces(std::move(source)),
      waitMs(wait),
      bound(checkBound),
      missingRoutes(missingRouteLog)
{
}

QString RoutePortFinder::getRoutePort(const QString &host) const
{
    // The empty host is turned away here as well as in routePortOf, so no resolver thread is
    // started for it.
    if (host.isEmpty())
        return QString();
    return routePortOf(host, HostLookup::resolve(host, waitMs, bound));
}

QString RoutePortFinder::routePortOf(const QString &host, const HostLookup::Answer &address) const
{
    if (host.isEmpty())
        return QString();

    QString output;
    const int routeWaitMs = bound.waitMs(waitMs);
    // The command runs only when the lookup gave an IPv4 address and the bound still grants a wait
    // above zero; otherwise the output stays empty.
    if (!address.ipv4.isEmpty() && routeWaitMs > 0) {
        // The address is the resolver's own dotted text, so it cannot read as an option.
        const systemcommand::Result route = systemcommand::run(
            QStringLiteral("ip"), {QStringLiteral("route"), QStringLiteral("get"), QStringLiteral("to"), address.ipv4},
            routeWaitMs);
        output = QString::fromUtf8(route.standardOutput);
    }

    // The interface list is read from the source at each query, so it is current when the route is
    // matched.
    const QString port = output.isEmpty() ? QString() : portOfRoute(output, links, interfaces());
    // The log is consulted only on a miss, so a host that does have a route never uses up its
    // share.
    if (port.isEmpty() && missingRoutes.admit(host))
        qInfo("No route found %s", qUtf8Printable(output));
    return port;
}

QString RoutePortFinder::routeDevice(const QString &routeOutput)
{
    static const QRegularExpression whitespace(QStringLiteral("\\s+"));
    const QStringList tokens = routeOutput.split(whitespace, Qt::SkipEmptyParts);
    const qsizetype dev = tokens.indexOf(QStringLiteral("dev"));
    // A "dev" that is the last token has nothing after it and gives an empty name.
    return dev >= 0 && dev + 1 < tokens.size() ? tokens.at(dev + 1) : QString();
}

QString RoutePortFinder::portOfRoute(const QString &routeOutput, const PortLinks &links,
                                     const QList<NetworkInterfaceRecord> &interfaces)
{
    const QString device = routeDevice(routeOutput);
    if (device.isEmpty())
        return QString();

    QList<QHostAddress> deviceAddresses;
    // If two records share the name, the later one's addresses win; with no match the list stays
    // empty and no port can match.
    for (const NetworkInterfaceRecord &interface : interfaces) {
        if (interface.name == device)
            deviceAddresses = interface.addresses;
    }

    const std::pair<const char *, const PortLink *> ports[] = {
        {LANPORT_1, &links.lan1}, {LANPORT_2, &links.lan2}, {WIFIPORT, &links.wireless}};
    for (const auto &[name, link] : ports) {
        // Addresses are compared as QHostAddress rather than as text, and a port that is down or
        // has no address is passed over.
        if (link->up && !link->address.isEmpty() && deviceAddresses.contains(QHostAddress(link->address)))
            return QString::fromLatin1(name);
    }
    return QString();
}

} // namespace serverMonitor
