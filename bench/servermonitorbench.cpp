// Runs the server monitor as the application does (network port monitor,
// monitor with its worker, manager, server table with the port LEDs, real
// paces) on the servers of the program directory's monitored-servers file, for
// a given time, then prints its own CPU time, its children's (ping, ip) and its
// memory. "lo" is presented as the wired port LAN#1, so servers on loopback
// are checked and routed over a port.
//
// vesk-bench-servermonitor <program directory> <seconds>

#include "core/applicationmetatypes.h"
#include "networkmonitor/networkmonitor.h"
#include "selfstatus.h"
#include "servermonitor/servermonitor.h"
#include "servermonitor/servermonitormanager.h"
#include "servermonitor/servermonitortablemodel.h"
#include "settings/xmlreadwritecontroller.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <cstdio>
#include <memory>
#include <sys/resource.h>

namespace {

// Takes the real interface list and rewrites only the entry named lo into an Ethernet port with
// multicast, under a port-like name; every other interface passes through unchanged.
QList<NetworkInterfaceRecord> interfacesWithLoopbackPort()
{
    QList<NetworkInterfaceRecord> interfaces = NetworkInterfaceRecord::allInterfaces();
    for (NetworkInterfaceRecord &interface : interfaces) {
        if (interface.name == QLatin1String("lo")) {
            interface.type = QNetworkInterface::Ethernet;
            interface.humanReadableName = QStringLiteral("enp0s0-lo");
            interface.flags |= QNetworkInterface::CanMulticast;
        }
    }
    return interfaces;
}

// Converts a timeval to seconds: 2 s and 500000 µs give 2.5.
double seconds(const timeval &time)
{
    return double(time.tv_sec) + double(time.tv_usec) / 1e6;
}

// Sums user and system CPU time; for RUSAGE_CHILDREN, getrusage counts only children that have
// ended and been waited for.
double cpuSeconds(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <program directory> <seconds>\n", argv[0]);
        return 2;
    }
    // A non-numeric argument reads as 0, so the single-shot quit fires as soon as the event loop
    // starts.
    const int runSeconds = QByteArray(argv[2]).toInt();
    application::registerMetaTypes();
    data::XMLReadWriteController::setProgramDirectory(QString::fromLocal8Bit(argv[1]));
    // Installed before any server monitor object exists, so the network monitor hands out the list
    // with lo rewritten as a port.
    networkmonitor::NetworkMonitor::getInst()->setInterfaceSource(&interfacesWithLoopbackPort);

    serverMonitor::ServerMonitorManager *manager = serverMonitor::ServerMonitorManager::Inst();
    serverMonitorModel::ServerMonitorTableModel model(0, 4);
    QObject::connect(manager, &serverMonitor::ServerMonitorManager::notifySetServerMonitorListData, &model,
                     &serverMonitorModel::ServerMonitorTableModel::updateServerList);
    QObject::connect(manager, &serverMonitor::ServerMonitorManager::signalNetworkLEDStatusChanged, &model,
                     &serverMonitorModel::ServerMonitorTableModel::slotNetworkLEDStatusChanged);
    // passes counts each LED-status change the manager signals, and ledRequests each LED call the
    // model asks for; both are only printed.
    int passes = 0;
    int ledRequests = 0;
    QObject::connect(manager, &serverMonitor::ServerMonitorManager::signalNetworkLEDStatusChanged, &app,
                     [&passes] { ++passes; });
    QObject::connect(&model, &serverMonitorModel::ServerMonitorTableModel::notifyNewInvokeLedWMICall, &app,
                     [&ledRequests] { ++ledRequests; });

    // The baseline is taken after all setup, so only the monitoring run is charged to the
    // process's own CPU figure.
    const double cpuAtStart = cpuSeconds(RUSAGE_SELF);
    QElapsedTimer wall;
    wall.start();
    auto monitor = std::make_unique<serverMonitor::ServerMonitor>();
    manager->setServerMonitor(monitor.get());
    model.init();
    // The timer belongs to app and ends exec() after runSeconds; everything started above runs
    // until then.
    QTimer::singleShot(runSeconds * 1000, &app, &QCoreApplication::quit);
    app.exec();

    const double elapsed = double(wall.elapsed()) / 1000.0;
    const QList<ServerMonitorStruct> servers = monitor->getAddedServerList();
    int confirmed = 0;
    for (const ServerMonitorStruct &server : servers)
        confirmed += server.state == CONFIRMED ? 1 : 0;
    // CPU figures are percent of the measured wall time, so 3 s of CPU over 60 s gives 5.000. The
    // memory figures read VmRSS and VmHWM and show -1 when /proc cannot be read.
    std::printf("servers=%d confirmed=%d passes=%d led_requests=%d wall_s=%.1f cpu_percent=%.3f "
                "children_cpu_percent=%.3f rss_kib=%ld peak_rss_kib=%ld\n",
                int(servers.size()), confirmed, passes, ledRequests, elapsed,
                100.0 * (cpuSeconds(RUSAGE_SELF) - cpuAtStart) / elapsed, 100.0 * cpuSeconds(RUSAGE_CHILDREN) / elapsed,
                selfStatusKib("VmRSS:"), selfStatusKib("VmHWM:"));
    // The manager is detached first so it holds no pointer to the monitor while that is destroyed.
    manager->setServerMonitor(nullptr);
    monitor->setStopServerMonitorThread(false);
    monitor.reset();
    return 0;
}
