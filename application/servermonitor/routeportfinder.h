#pragma once

#include "network/vyxipaddress.h"
#include "portlinks.h"

#include <QList>
#include <QString>

namespace serverMonitor {

// Finds the network port the route to a host leaves by: the host is resolved,
// "ip route get" names the interface, and the port whose address that very
// interface holds is the answer.
class RoutePortFinder
{
public:
    RoutePortFinder(PortLinks links, playerfailover::VYXIPAddress::InterfaceSource interfaces, int waitMs);

    // "LAN#1", "LAN#2", "WireLess#", or empty when the host does not resolve or
    // the route names no port that is up.
    QString getRoutePort(const QString &host) const;

    // The interface name after "dev" in a route answer; empty without one.
    static QString routeDevice(const QString &routeOutput);
    // The up port, in the order LAN#1, LAN#2, wireless, whose address is held by
    // the interface the route answer names. Names are compared whole: "eth1" is not "eth10".
    static QString portOfRoute(const QString &routeOutput, const PortLinks &links,
                               const QList<NetworkInterfaceRecord> &interfaces);

private:
    // Dotted text of the first IPv4 address the host resolves to; empty when none.
    static QString resolveIPv4(const QString &host);

    PortLinks links;
    playerfailover::VYXIPAddress::InterfaceSource interfaces;
    int waitMs;
};

} // namespace serverMonitor
