// One check of one server, as the server monitor runs it ("lo" presented as the
// wired port LAN#1), then its wall time and the process's peak memory.
//
// vesk-bench-servercheck <address>

#include "logger/ratelimitedlog.h"
#include "servermonitor/servercheck.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>

#include <cstdio>

namespace {

QList<NetworkInterfaceRecord> interfacesWithLoopbackPort()
{
    QList<NetworkInterfaceRecord> interfaces = NetworkInterfaceRecord::allInterfaces();
    for (NetworkInterfaceRecord &interface : interfaces) {
        if (interface.name == QLatin1String("lo"))
            interface.type = QNetworkInterface::Ethernet;
    }
    return interfaces;
}

// The peak resident memory (VmHWM of /proc/self/status) in KiB.
long peakKib()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

} // namespace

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
                                                                               &interfacesWithLoopbackPort, nullptr,
                                                                               missingRoutes)
                                                        .CheckStatusOfServer(server);
    const qint64 elapsed = wall.elapsed();
    std::printf("state=%d wall_ms=%lld peak_rss_kib=%ld\n", int(std::get<SERVER_STATE>(result)), elapsed, peakKib());
    return 0;
}
