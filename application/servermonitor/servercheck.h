#pragma once

#include "network/vyxipaddress.h"
#include "portlinks.h"
#include "routeportfinder.h"
#include "servermonitorstruct.h"

#include <QByteArray>
#include <QString>

#include <tuple>

namespace serverMonitor {

// Route port, new state, server key.
using ServerCheckResult = std::tuple<QString, SERVER_STATE, long long>;

// How long each step of a check may take; tests shorten them.
struct CheckTimeouts {
    int transferTimeoutMs = 2000; // an HTTP request without data
    int routeWaitMs = 1000;       // "ip route get"
    int pingWaitMs = 1000;        // one ping
    int connectWaitMs = 3000;     // a TCP connection
};

// The check of one server: HTTPS/HTTP requests, ping from each port's address
// or a TCP connection, by the kind of its address. Runs on a pool thread and
// works on its own copy of the port state.
class ServerCheck
{
public:
    ServerCheck(PortLinks links, CheckTimeouts timeouts, playerfailover::VYXIPAddress::InterfaceSource interfaces);

    ServerCheckResult CheckStatusOfServer(const ServerMonitorStruct &server) const;
    // One GET; reachable when the server answered without error or asked for credentials.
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
    RoutePortFinder routes;
};

} // namespace serverMonitor
