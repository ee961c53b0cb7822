#pragma once

#include "checkbound.h"
#include "network/vyxipaddress.h"
#include "portlinks.h"
#include "routeportfinder.h"
#include "servermonitorstruct.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <tuple>

class RateLimitedLog;

namespace serverMonitor {

// Route port, new state, server key.
using ServerCheckResult = std::tuple<QString, SERVER_STATE, long long>;

// How long each step of a check may take, and the whole check; tests shorten them.
struct CheckTimeouts {
    int transferTimeoutMs = 2000; // an HTTP request, or its name lookup, without data
    int routeWaitMs = 1000;       // the route's name lookup, and "ip route get"
    int pingWaitMs = 1000;        // one ping
    int connectWaitMs = 3000;     // a TCP connection
    // The whole check but its route queries, whatever its server does: the steps of the
    // longest one (a plain address: two requests, their routes, a route and three pings).
    int checkWaitMs = 10000;
};

// The check of one server: HTTPS/HTTP requests, ping from each port's address
// or a TCP connection, by the kind of its address. Runs on a pool thread and
// works on its own copy of the port state. Bounded as a whole from its
// construction (each route query on top, by its own wait), and ended within a
// moment once keepRunning turns false.
class ServerCheck
{
public:
    // keepRunning may be null (nothing stops the check but its bound); missingRoutes
    // bounds the "No route found" lines, and outlives the check.
    ServerCheck(PortLinks links, CheckTimeouts timeouts, playerfailover::VYXIPAddress::InterfaceSource interfaces,
                const std::atomic_bool *keepRunning, RateLimitedLog &missingRoutes);

    ServerCheckResult CheckStatusOfServer(const ServerMonitorStruct &server) const;
    // One GET, judged by its answer's status and headers; reachable when the server
    // answered without error or asked for credentials.
    ServerCheckResult httpRequest(const ServerMonitorStruct &server, const QString &url) const;
    // One ping of the target from the source address. Both must be addresses:
    // a text beginning with '-' would read as an option and is refused.
    bool isPingAvailableFromSourceIp(const QString &sourceIp, const QString &target) const;
    QString getRoutePort(const QString &host) const;

    // A ping answer counts when it shows a reply line with its time.
    static bool pingOutputShowsReply(const QByteArray &output);

private:
    ServerCheckResult checkWebAddress(const ServerMonitorStruct &server) const;
    ServerCheckResult checkPlainIPv4(const ServerMonitorStruct &server) const;
    ServerCheckResult checkTcpPort(const ServerMonitorStruct &server) const;

    PortLinks links;
    CheckTimeouts timeouts;
    CheckBound bound;
    RoutePortFinder routes;
};

} // namespace serverMonitor
