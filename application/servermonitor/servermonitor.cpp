/*
 * Keeps the list of monitored servers, checks them in passes and publishes the results. The
 * constructor starts a worker thread that loops in doWork: it waits out the pause between passes
 * while folding finished results into the list, then dispatchChecks starts a pool task for each
 * server that is due. listMutex guards the server list, the port state, lastKey and
 * missingPortReported. wakeMutex guards keepRunning and finishedChecks, and the condition variable
 * wakes the worker for a new result or a stop. Only the worker thread touches checksUnderWay.
 */
#include "servermonitor.h"

#include "networkmonitor/networkmonitor.h"
#include "serveraddress.h"
#include "servermonitormanager.h"
#include "settings/xmlreadwritecontroller.h"

#include <QDateTime>

#include <algorithm>
#include <chrono>

namespace serverMonitor {

namespace {

// A server without a route has none at every check: its line is repeated at most this often.
constexpr std::chrono::minutes missingRouteLogInterval{10};
const char missingRouteSummary[] = "Left out %1 more \"No route found\" lines for [%2] in the last %3 s";

} // namespace

ServerMonitor::ServerMonitor(QObject *parent, ServerMonitorTiming monitorTiming)
    : QObject(parent),
      manager(ServerMonitorManager::Inst()),
      timing(monitorTiming),
      interfaces(networkmonitor::NetworkMonitor::getInst()->interfaceSource()),
      missingRoutes(missingRouteLogInterval, &std::chrono::steady_clock::now, QString::fromLatin1(missingRouteSummary))
{
    // These connections are matched by their signature text at run time, so each slot name must be
    // written exactly as it is declared.
    const networkmonitor::NetworkMonitor *ports = networkmonitor::NetworkMonitor::getInst();
    connect(ports, SIGNAL(notifyEthernet1ConnectStatus(bool, QString, QString)), this,
            SLOT(onEthernet1ConenctStatus(bool, QString, QString)));
    connect(ports, SIGNAL(notifyEthernet2ConnectStatus(bool, QString, QString)), this,
            SLOT(onEthernet2ConenctStatus(bool, QString, QString)));
    connect(ports, SIGNAL(notifyWirelessConnectStatus(bool, QString, QString)), this,
            SLOT(onWirelessConenctStatus(bool, QString, QString)));

    // The list is loaded before the worker starts, so the constructor works on it without the
    // lock.
    serverList = data::XMLReadWriteController::Inst()->getXMLServerData();
    // Files written before keys were unique may repeat one; a repeated key would
    // let one server's result or removal reach another.
    for (qsizetype i = 0; i < serverList.size(); ++i) {
        // lastKey rises to the largest key seen so far, so a replacement key handed out later lies
        // above every earlier key.
        const qint64 key = serverList.at(i).key;
        lastKey = std::max(lastKey, key);
        const bool repeated = std::any_of(serverList.cbegin(), serverList.cbegin() + i,
                                          [key](const ServerMonitorStruct &earlier) { return earlier.key == key; });
        // Only a later copy is given a new key, and the first holder keeps its own: keys [5, 5, 3]
        // become [5, 6, 3].
        if (repeated)
            serverList[i].key = lastKey = unusedKey(key);
    }

    createThreads();
}

ServerMonitor::~ServerMonitor()
{
    // Passing false ends the worker's wait and also reaches running checks through keepRunning.
    setStopServerMonitorThread(false);
    // The worker is joined first: it is the thread that starts checks, so none is added once it
    // has ended.
    if (worker && worker->joinable())
        worker->join();
    // The checks use this object; the stop ends them within a moment.
    checkPool.waitForDone();
}

void ServerMonitor::setStopServerMonitorThread(bool run)
{
    {
        // keepRunning is written under wakeMutex so the worker cannot test its predicate, miss the
        // change and then sleep.
        const std::lock_guard<std::mutex> lock(wakeMutex);
        keepRunning = run;
    }
    wake.notify_all();
}

QList<ServerMonitorStruct> ServerMonitor::getAddedServerList()
{
    const std::lock_guard<std::mutex> lock(listMutex);
    // A copy is returned, so callers read it after the lock is released.
    return serverList;
}

int ServerMonitor::getCurrentNumServers()
{
    const std::lock_guard<std::mutex> lock(listMutex);
    return int(serverList.size());
}

void ServerMonitor::AddNewServer(QString serverName, QString routePort, int refreshInterval, bool monitoringEnabled)
{
    const std::lock_guard<std::mutex> lock(listMutex);
    ServerMonitorStruct server;
    server.state = NOT_CONFIRMED;
    server.serverName = serverName;
    server.routePort = routePort;
    server.refreshInterval = refreshInterval;
    server.monitoringEnabled = monitoringEnabled;
    server.validationEnabled = true;
    server.countdown = 0;
    // The current second is only a candidate; unusedKey moves it on, so two servers added within
    // the same second still get different keys.
    server.key = lastKey = unusedKey(QDateTime::currentSecsSinceEpoch());
    serverList.append(server);
}

// The caller holds listMutex, or is the constructor, which has the list to itself. Scanning every
// key keeps the result unique even when lastKey lags behind a key in the list: with lastKey 100
// and the candidate 100, the key is 101.
qint64 ServerMonitor::unusedKey(qint64 candidate) const
{
    // Seconds since the epoch, moved on past the last key handed out and past every key in the list.
    qint64 key = std::max(candidate, lastKey + 1);
    for (const ServerMonitorStruct &server : serverList)
        key = std::max(key, server.key + 1);
    return key;
}

void ServerMonitor::removeServer(ServerMonitorStruct server)
{
    const std::lock_guard<std::mutex> lock(listMutex);
    for (qsizetype i = 0; i < serverList.size(); ++i) {
        qInfo("serverlist.at(i).key:: %lld, serverData.key::%lld", serverList.at(i).key, server.key);
        // Servers are matched by key alone; a server not in the list leaves the list unchanged.
        if (serverList.at(i).key == server.key) {
            qInfo("Removing index :: %d, for server ::%s", int(i), qUtf8Printable(server.serverName));
            serverList.removeAt(i);
            return;
        }
    }
}

void ServerMonitor::setServerMonitoring(int index, bool flag)
{
    const std::lock_guard<std::mutex> lock(listMutex);
    // An index out of range is ignored.
    if (index < 0 || index >= serverList.size())
        return;
    ServerMonitorStruct &server = serverList[index];
    server.monitoringEnabled = flag;
    // A countdown of 0 makes the server due at the next pass.
    if (flag) {
        server.state = NOT_CONFIRMED;
        server.countdown = 0;
    } else {
        server.state = SERVER_NOT_MONITORING;
        server.routePort.clear();
    }
}

// The list is rebuilt in the order of stored. An entry that matches on both key and name keeps its
// state, countdown and route port, while a new or renamed entry starts fresh; servers missing from
// stored are dropped.
void ServerMonitor::takeOver(const QList<ServerMonitorStruct> &stored)
{
    const std::lock_guard<std::mutex> lock(listMutex);
    QList<ServerMonitorStruct> servers;
    for (const ServerMonitorStruct &entry : stored) {
        const auto held = std::find_if(serverList.cbegin(), serverList.cend(),
                                       [&entry](const ServerMonitorStruct &server) {
                                           return server.key == entry.key && server.serverName == entry.serverName;
                                       });
        ServerMonitorStruct server = held != serverList.cend() ? *held : ServerMonitorStruct();
        if (held == serverList.cend()) {
            server.serverName = entry.serverName;
            server.key = entry.key;
        }
        server.refreshInterval = entry.refreshInterval;
        // State is reset only when monitoring was switched or the entry is new, so a stored list
        // that only changes intervals leaves the current states as they are.
        if (server.monitoringEnabled != entry.monitoringEnabled || held == serverList.cend()) {
            server.monitoringEnabled = entry.monitoringEnabled;
            server.state = entry.monitoringEnabled ? NOT_CONFIRMED : SERVER_NOT_MONITORING;
            server.countdown = 0;
            if (!entry.monitoringEnabled)
                server.routePort.clear();
        }
        // lastKey is raised so that keys handed out later stay above every key that was taken
        // over.
        lastKey = std::max(lastKey, server.key);
        servers.append(server);
    }
    serverList = servers;
}

bool ServerMonitor::isServerNameIsWebPage(const QString &address)
{
    return ServerAddress::isServerNameIsWebPage(address);
}

ServerCheckResult ServerMonitor::CheckStatusOfServer(ServerMonitorStruct server)
{
    PortLinks snapshot;
    {
        const std::lock_guard<std::mutex> lock(listMutex);
        // The port state is copied under the lock, and the check then runs on that copy while the
        // ports may change.
        snapshot = links;
    }
    // A new ServerCheck is built for each call, so its bound starts when the check starts, and a
    // stop reaches it through keepRunning.
    return ServerCheck(snapshot, timing.checks, interfaces, &keepRunning, missingRoutes).CheckStatusOfServer(server);
}

void ServerMonitor::updateServerState(ServerCheckResult result, int index)
{
    const auto &[port, state, key] = result;
    {
        const std::lock_guard<std::mutex> lock(listMutex);
        // The key test drops a result when this index now holds another server after a removal or
        // takeOver. waitForPass offers each result to every index, and only the one entry with
        // that key takes it.
        if (index < 0 || index >= serverList.size() || serverList.at(index).key != key)
            return;
        ServerMonitorStruct &server = serverList[index];
        // When nothing changed, nothing is written and nothing is published.
        if (server.state == state && server.routePort == port)
            return;
        switch (state) {
        // On a failure a known route port is kept and only an empty one is filled in; a countdown
        // of 0 makes the server due again at the next pass.
        case NOT_CONFIRMED:
            server.countdown = 0;
            if (server.routePort.trimmed().isEmpty())
                server.routePort = port;
            break;
        case CONFIRMED: server.routePort = port; break;
        case SERVER_NOT_MONITORING: break;
        }
        // While no port is up no route port is shown, whatever the check found.
        if (!links.anyUp())
            server.routePort.clear();
        server.state = state;
    }
    // Published as the list stands when this object's thread takes it: a copy taken here
    // could arrive after a server added in the meantime, and hide it.
    QMetaObject::invokeMethod(
        this, [this] { Q_EMIT manager->notifySetServerMonitorListData(getAddedServerList()); }, Qt::QueuedConnection);
}

void ServerMonitor::onEthernet1ConenctStatus(bool flag, QString, QString ipAddress)
{
    portStatusChanged(links.lan1, flag, ipAddress);
}

void ServerMonitor::onEthernet2ConenctStatus(bool flag, QString, QString ipAddress)
{
    portStatusChanged(links.lan2, flag, ipAddress);
}

void ServerMonitor::onWirelessConenctStatus(bool flag, QString, QString ipAddress)
{
    portStatusChanged(links.wireless, flag, ipAddress);
}

void ServerMonitor::portStatusChanged(PortLink &link, bool flag, const QString &address)
{
    const std::lock_guard<std::mutex> lock(listMutex);
    // The address is stored even when the up state is unchanged.
    link.address = address;
    // A change of the up state makes every server due at the next pass.
    if (link.up != flag) {
        link.up = flag;
        updateServerListOnNetworkChange();
    }
    // Once a port is up again, a later loss of every port is warned about anew.
    if (links.anyUp())
        missingPortReported = false;
}

void ServerMonitor::reportMissingPort()
{
    const std::lock_guard<std::mutex> lock(listMutex);
    // The warning is given once for each stretch without ports, and only while there are servers
    // to check.
    if (serverList.isEmpty() || links.anyUp() || missingPortReported)
        return;
    missingPortReported = true;
    // Ports are known only by their names; a machine whose ports are named otherwise
    // would otherwise never check a server, without a word.
    qWarning("No network port found (wired ports named enp* or ethernet*, or a Wi-Fi port): "
             "server checks wait for one");
}

void ServerMonitor::updateServerListOnNetworkChange()
{
    // The caller holds listMutex.
    for (ServerMonitorStruct &server : serverList)
        server.countdown = 0;
}

void ServerMonitor::createThreads()
{
    // The worker is started last in the constructor, once the list is loaded and the connections
    // are made.
    worker = std::make_unique<std::thread>(&ServerMonitor::doWork, this);
}

void ServerMonitor::doWork()
{
    const std::chrono::milliseconds pause(timing.passPauseMs);
    // The first pass also waits out the pause; waitForPass returns false only on a stop.
    while (waitForPass(std::chrono::steady_clock::now() + pause)) {
        reportMissingPort();
        dispatchChecks();
        Q_EMIT manager->signalNetworkLEDStatusChanged(getAddedServerList());
    }
}

bool ServerMonitor::waitForPass(std::chrono::steady_clock::time_point passAt)
{
    for (;;) {
        QList<ServerCheckResult> results;
        {
            std::unique_lock<std::mutex> lock(wakeMutex);
            // The wait ends at passAt, on a finished result or on a stop. Results are taken in a
            // single swap, so pool threads wait on the lock only briefly.
            wake.wait_until(lock, passAt, [this] { return !keepRunning || !finishedChecks.isEmpty(); });
            if (!keepRunning)
                return false;
            results.swap(finishedChecks);
        }
        // Keys are unique, so updateServerState finds the one entry a result belongs to.
        for (const ServerCheckResult &result : std::as_const(results)) {
            const qint64 key = std::get<long long>(result);
            // The key leaves checksUnderWay even when its server is gone or switched off, so it
            // never holds back a new check.
            checksUnderWay.remove(key);
            // Started before its monitoring was switched off: the server stays off.
            if (!isMonitored(key))
                continue;
            // getCurrentNumServers takes the lock again on each round, so the loop follows a list
            // that changes meanwhile.
            for (int i = 0; i < getCurrentNumServers(); ++i)
                updateServerState(result, i);
        }
        // Results that arrive before passAt are folded in and the wait resumes; the pass starts
        // only when its time has come.
        if (std::chrono::steady_clock::now() >= passAt)
            return true;
    }
}

bool ServerMonitor::isMonitored(qint64 key)
{
    const std::lock_guard<std::mutex> lock(listMutex);
    return std::any_of(serverList.cbegin(), serverList.cend(), [key](const ServerMonitorStruct &server) {
        return server.key == key && server.monitoringEnabled;
    });
}

void ServerMonitor::dispatchChecks()
{
    for (int i = 0;; ++i) {
        // The lock is taken for each server and released before updateServerState or startCheck,
        // since updateServerState takes listMutex itself. The size is read again each time, so a
        // list that shrinks ends the loop.
        std::unique_lock<std::mutex> lock(listMutex);
        if (i >= serverList.size())
            return;
        ServerMonitorStruct &server = serverList[i];
        if (!links.anyUp()) {
            // With no port up, each server is marked unconfirmed through updateServerState, as a
            // check result would be, and no check is started.
            const ServerCheckResult noLink{QString(), NOT_CONFIRMED, server.key};
            lock.unlock();
            updateServerState(noLink, i);
            continue;
        }
        // The countdown counts passes: with refreshInterval 3 a server is checked, skipped for the
        // next three passes (3 to 2, 2 to 1, 1 to 0) and checked again at the one after.
        if (server.countdown > 0) {
            --server.countdown;
            continue;
        }
        // Due while its last check is still under way: it starts once that one has ended.
        if (checksUnderWay.contains(server.key))
            continue;
        // The copy is taken under the lock before the countdown is reset, and the check works on
        // that copy alone.
        const ServerMonitorStruct copy = server;
        server.countdown = server.refreshInterval;
        lock.unlock();
        startCheck(copy);
    }
}

void ServerMonitor::startCheck(const ServerMonitorStruct &server)
{
    // Only the worker thread touches checksUnderWay, so it is used without a lock.
    checksUnderWay.insert(server.key);
    // A thread for every check under way: none waits for another's.
    if (checkPool.maxThreadCount() < checksUnderWay.size())
        checkPool.setMaxThreadCount(int(checksUnderWay.size()));
    // The task reads this object's members; the destructor's waitForDone keeps the object alive
    // until every task has ended.
    checkPool.start([this, server] {
        const ServerCheckResult result = CheckStatusOfServer(server);
        const std::lock_guard<std::mutex> lock(wakeMutex);
        // The result is appended under wakeMutex and the worker is notified, so waitForPass wakes
        // at once to fold it in.
        finishedChecks.append(result);
        wake.notify_all();
    });
}

} // namespace serverMonitor
