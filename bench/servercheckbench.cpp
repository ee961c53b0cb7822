// One check of one server, as the server monitor runs it (127.0.0.1 taken for
// the address of the wired port LAN#1), then its wall time and the process's
// peak memory.
//
// vesk-bench-servercheck <address>

#include "logger/ratelimitedlog.h"
#include "selfstatus.h"
#include "servermonitor/servercheck.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <address>\n", argv[0]);
        return 2;
    }
    serverMonitor::PortLinks links;
    links.lan1 = {true, QStringLiteral("127.0.0.1")};
    RateLimitedLog missingRoutes;
    ServerMonitorStruct server;
    server.serverName = QString::fromLocal8Bit(argv[1]);

    QElapsedTimer wall;
    wall.start();
    const serverMonitor::ServerCheckResult result = serverMonitor::ServerCheck(links, serverMonitor::CheckTimeouts(),
                                                                               &NetworkInterfaceRecord::allInterfaces,
                                                                               nullptr, missingRoutes)
                                                        .CheckStatusOfServer(server);
    const qint64 elapsed = wall.elapsed();
    std::printf("state=%d wall_ms=%lld peak_rss_kib=%ld\n", int(std::get<SERVER_STATE>(result)), elapsed,
                selfStatusKib("VmHWM:"));
    return 0;
}
