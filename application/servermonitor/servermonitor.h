#pragma once

#include "logger/ratelimitedlog.h"
#include "network/vyxipaddress.h"
#include "portlinks.h"
#include "servercheck.h"
#include "servermonitorstruct.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QThreadPool>

#include <atomic>
#include <chrono>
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
// on its own interval: a worker thread paces the passes, the checks run on a
// pool of the monitor's own, a thread per check under way. A pass starts the
// checks that are due and waits for none: results are applied as they come, so a
// slow server delays neither the passes nor another server's check. Changes and
// the list after each pass leave through the manager's signals.
class ServerMonitor : public QObject
{
    Q_OBJECT

public:
    // Takes the settings store's list and starts the worker; the first pass runs one pause later.
    explicit ServerMonitor(QObject *parent = nullptr, ServerMonitorTiming timing = ServerMonitorTiming());
    // Stops and joins the worker, and waits for the checks under way, which the stop ends within a moment.
    ~ServerMonitor() override;

    // false: the worker ends at once, and so do the checks under way, within a moment.
    void setStopServerMonitorThread(bool keepRunning);

    QList<ServerMonitorStruct> getAddedServerList();
    int getCurrentNumServers();
    void AddNewServer(QString serverName, QString routePort, int refreshInterval, bool monitoringEnabled);
    // Removes the first server whose key equals the given one.
    void removeServer(ServerMonitorStruct server);
    void setServerMonitoring(int index, bool flag);
    // The stored list in its place: a server the list held already (the same key and address)
    // keeps its state and port, a new one is due at once; keys go on past the highest.
    void takeOver(const QList<ServerMonitorStruct> &stored);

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
    // Waits for the time of the next pass, applying the results that come meanwhile;
    // false when the worker is to stop instead.
    bool waitForPass(std::chrono::steady_clock::time_point passAt);
    bool isMonitored(qint64 key);
    // Starts the check of every due server of this pass that is not being checked; counts the others down.
    void dispatchChecks();
    void startCheck(const ServerMonitorStruct &server);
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
    std::mutex wakeMutex; // guards finishedChecks, and pairs keepRunning with it, so no stop or result is missed
    std::condition_variable wake;
    QList<ServerCheckResult> finishedChecks;

    std::mutex listMutex; // guards serverList, links, missingPortReported and lastKey
    QList<ServerMonitorStruct> serverList;
    PortLinks links;
    bool missingPortReported = false;
    qint64 lastKey = 0; // the key handed out last; keys are never handed out twice

    QSet<qint64> checksUnderWay; // keys of the servers being checked; worker thread only
    RateLimitedLog missingRoutes;
    QThreadPool checkPool;
    std::unique_ptr<std::thread> worker;
};

} // namespace serverMonitor
