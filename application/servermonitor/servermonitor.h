#pragma once

#include "network/vyxipaddress.h"
#include "portlinks.h"
#include "servercheck.h"
#include "servermonitorstruct.h"

#include <QFuture>
#include <QList>
#include <QObject>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace serverMonitor {

class ServerMonitorManager;

// How fast the worker runs and the checks give up; tests shorten them.
struct ServerMonitorTiming {
    int passPauseMs = 1000; // pause before each pass
    CheckTimeouts checks;
};

// Keeps the monitored servers (at most 15, the window counts) and checks each
// on its own interval: a worker thread paces the passes, the checks run on the
// global thread pool. Changes and the list after each pass leave through the
// manager's signals.
class ServerMonitor : public QObject
{
    Q_OBJECT

public:
    // Takes the settings store's list and starts the worker; the first pass runs one pause later.
    explicit ServerMonitor(QObject *parent = nullptr, ServerMonitorTiming timing = ServerMonitorTiming());
    // Stops and joins the worker, which finishes its current pass first.
    ~ServerMonitor() override;

    // false: the worker ends after its current pass; a pause under way ends at once.
    void setStopServerMonitorThread(bool keepRunning);

    QList<ServerMonitorStruct> getAddedServerList();
    int getCurrentNumServers();
    void AddNewServer(QString serverName, QString routePort, int refreshInterval, bool monitoringEnabled);
    // Removes the first server whose key equals the given one.
    void removeServer(ServerMonitorStruct server);
    void setServerMonitoring(int index, bool flag);

    static bool isServerNameIsWebPage(const QString &address);

    // The full check of one server against the current port state; runs on the pool.
    ServerCheckResult CheckStatusOfServer(ServerMonitorStruct server);
    // Applies a check result to the entry at index, if that entry still has the result's key.
    void updateServerState(ServerCheckResult result, int index);

public Q_SLOTS:
    void onEthernet1ConenctStatus(bool flag, QString InterFaceName, QString ipAddress);
    void onEthernet2ConenctStatus(bool flag, QString InterFaceName, QString ipAddress);
    void onWirelessConenctStatus(bool flag, QString InterFaceName, QString ipAddress);

private:
    void createThreads();
    void doWork();
    // The pause before a pass; false when the worker is to stop instead.
    bool pauseBeforePass();
    // Starts the check of every due server of this pass; counts the others down.
    void dispatchChecks();
    // Says once, until a port comes up, that checks wait because no network port is up.
    void reportMissingPort();
    void portStatusChanged(PortLink &link, bool flag, const QString &address);
    // Both need listMutex held.
    void updateServerListOnNetworkChange();
    qint64 unusedKey(qint64 candidate) const;

    ServerMonitorManager *manager;
    const ServerMonitorTiming timing;
    const playerfailover::VYXIPAddress::InterfaceSource interfaces;
    std::atomic_bool keepRunning{true};
    std::mutex stopMutex; // pairs keepRunning with stopWake, so a stop is never missed
    std::condition_variable stopWake;

    std::mutex listMutex; // guards serverList, links, missingPortReported and lastKey
    QList<ServerMonitorStruct> serverList;
    PortLinks links;
    bool missingPortReported = false;
    qint64 lastKey = 0; // the key handed out last; keys are never handed out twice

    QList<QFuture<ServerCheckResult>> pendingChecks; // worker thread only
    std::unique_ptr<std::thread> worker;
};

} // namespace serverMonitor
