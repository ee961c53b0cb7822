/*
 * Sets up the singletons a server-monitor test stands on. The application store is pointed at the
 * fixture's temporary program directory, and the network monitor reads its interfaces from the
 * fixture's `ports` member through a lambda. Each port change calls the monitor's heartbeat tick
 * directly, so the new list is published at once. The timing helpers return plain values for
 * `startMonitor`.
 */
#include "servermonitorfixture.h"

#include "applicationstore.h"
#include "core/applicationmetatypes.h"
#include "networkmonitor/networkmonitor.h"
#include "patience.h"
#include "settings/xmlreadwritecontroller.h"

ServerMonitorFixture::ServerMonitorFixture()
{
    application::registerMetaTypes();
    applicationstore::useProgramDirectory(programDirectory);
    // The lambda captures `this`, so the fixture must outlive every call the singleton monitor
    // makes to its interface source.
    networkmonitor::NetworkMonitor::getInst()->setInterfaceSource([this] { return ports; });
    // Starts with no ports, so a test has a network only after `plugIn()`.
    setPorts({});
}

void ServerMonitorFixture::setPorts(const interfacefeed::Interfaces &interfaces)
{
    ports = interfaces;
    networkmonitor::NetworkMonitor::getInst()->NetworkHeartbeatTickTimer();
}

void ServerMonitorFixture::plugIn()
{
    setPorts({interfacefeed::loopbackAsWiredPort()});
}

void ServerMonitorFixture::unplug()
{
    setPorts({});
}

std::unique_ptr<serverMonitor::ServerMonitor>
ServerMonitorFixture::startMonitor(const QList<ServerMonitorStruct> &servers,
                                   const serverMonitor::ServerMonitorTiming &timing)
{
    // The servers go into the store before the monitor is built, so it can find them there.
    data::XMLReadWriteController::Inst()->setXmlServerData(servers);
    auto monitor = std::make_unique<serverMonitor::ServerMonitor>(nullptr, timing);
    // The tick after construction hands the new monitor the current ports.
    networkmonitor::NetworkMonitor::getInst()->NetworkHeartbeatTickTimer();
    return monitor;
}

void ServerMonitorFixture::stopMonitor(std::unique_ptr<serverMonitor::ServerMonitor> &monitor)
{
    monitor->setStopServerMonitorThread(false);
    // Resetting the pointer destroys the monitor.
    monitor.reset();
}

serverMonitor::ServerMonitorTiming ServerMonitorFixture::fastTiming()
{
    serverMonitor::ServerMonitorTiming timing;
    timing.passPauseMs = 50;
    // Checks here reach loopback servers that answer at once; the bounds only need to
    // hold on a loaded machine, where a child process or a reply may take seconds.
    timing.checks.transferTimeoutMs = 10000;
    timing.checks.routeWaitMs = 10000;
    timing.checks.pingWaitMs = 10000;
    timing.checks.connectWaitMs = 10000;
    timing.checks.checkWaitMs = patience::busyMachineMs;
    return timing;
}

serverMonitor::ServerMonitorTiming ServerMonitorFixture::idleTiming()
{
    serverMonitor::ServerMonitorTiming timing = fastTiming();
    // One hour between passes outlasts any test, so no pass runs during it.
    timing.passPauseMs = 3600 * 1000;
    return timing;
}

ServerMonitorStruct ServerMonitorFixture::server(const QString &address, int refreshInterval, qint64 key)
{
    ServerMonitorStruct record;
    record.serverName = address;
    record.refreshInterval = refreshInterval;
    record.key = key;
    return record;
}
