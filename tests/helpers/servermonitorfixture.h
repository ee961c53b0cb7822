#pragma once

#include "interfacefeed.h"
#include "programdirectory.h"
#include "servermonitor/servermonitor.h"

#include <memory>

// What a server-monitor test stands on: the settings store in a throw-away
// program directory, the network port monitor fed a port list the test
// switches (no ports at first), and short paces. Build one per test program,
// before anything asks for the store.
class ServerMonitorFixture
{
public:
    ServerMonitorFixture();

    // Feeds the network port monitor and has it publish at once.
    void setPorts(const interfacefeed::Interfaces &interfaces);
    // "lo" as LAN#1 with 127.0.0.1: checks against loopback servers route over it.
    void plugIn();
    void unplug();

    // Puts the servers in the store, builds the monitor and hands it the current ports (on a loaded
    // machine its first pass may run before that).
    std::unique_ptr<serverMonitor::ServerMonitor>
    startMonitor(const QList<ServerMonitorStruct> &servers = {},
                 const serverMonitor::ServerMonitorTiming &timing = fastTiming());
    // As the window does at the end: stop the worker and the checks under way, then join.
    static void stopMonitor(std::unique_ptr<serverMonitor::ServerMonitor> &monitor);

    static serverMonitor::ServerMonitorTiming fastTiming();
    // No pass runs while a test lasts: only the test changes the list.
    static serverMonitor::ServerMonitorTiming idleTiming();
    static ServerMonitorStruct server(const QString &address, int refreshInterval = 60, qint64 key = 0);

    const ProgramDirectory &directory() const { return programDirectory; }

private:
    ProgramDirectory programDirectory;
    interfacefeed::Interfaces ports;
};
