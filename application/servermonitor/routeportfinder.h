#pragma once

#include "checkbound.h"
#include "hostlookup.h"
#include "network/vyxipaddress.h"
#include "portlinks.h"

#include <QList>
#include <QString>

class RateLimitedLog;

namespace serverMonitor {

// Finds the network port the route to a host leaves by: the host is resolved,
// "ip route get" names the interface, and the port whose address that very
// interface holds is the answer. A host without a route is logged at a bounded
// rate, since it has none at every check.
class RoutePortFinder
{
public:
    RoutePortFinder(PortLinks links, playerfailover::VYXIPAddress::InterfaceSource interfaces, int waitMs,
                    CheckBound bound, RateLimitedLog &missingRoutes);

    // "LAN#1", "LAN#2", "WireLess#", or empty when the host does not resolve or
    // the route names no port that is up.
    QString getRoutePort(const QString &host) const;
    // The same for a host already looked up.
    QString routePortOf(const QString &host, const HostLookup::Answer &address) const;

    // The interface name after "dev" in a route answer; empty without one.
    static QString routeDevice(const QString &routeOutput);
    // The up port, in the order LAN#1, LAN#2, wireless, whose address is held by
    // the interface the route answer names. Names are compared whole: "eth1" is not "eth10".
    static QString portOfRoute(const QString &routeOutput, const PortLinks &links,
                               const QList<NetworkInterfaceRecord> &interfaces);

private:
    PortLinks links;
    playerfailover::VYXIPAddress::InterfaceSource interfaces;
    int waitMs; // the name lookup, and "ip route get", each
    CheckBound bound;
    RateLimitedLog &missingRoutes;
};

} // namespace serverMonitor
