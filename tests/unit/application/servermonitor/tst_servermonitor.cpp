// The server monitor with its worker thread: passes, intervals, link changes,
// the list operations and the keys, against servers on loopback inside the
// test's own network namespace, beside servers and a resolver that answer
// slowly, hugely, in circles or not at all.

#include "loopbackhttpserver.h"
#include "messagecapture.h"
#include "patience.h"
#include "privatenetwork.h"
#include "servermonitor/servermonitormanager.h"
#include "servermonitorfixture.h"
#include "silentresolver.h"
#include "slowwebservers.h"

#include <QTest>

#include <chrono>
#include <future>

using namespace serverMonitor;

namespace {

// Counts what the monitor publishes, delivered to this (the GUI) thread.
class Published : public QObject
{
public:
    Published()
    {
        connect(ServerMonitorManager::Inst(), &ServerMonitorManager::signalNetworkLEDStatusChanged, this,
                [this](const QList<ServerMonitorStruct> &servers) {
                    ++passes;
                    lastPass = servers;
                    // A pass that starts a check sets its countdown to the interval.
                    for (const ServerMonitorStruct &server : servers) {
                        if (server.countdown == server.refreshInterval)
                            checkStarts[server.key] << passes;
                    }
                });
        connect(ServerMonitorManager::Inst(), &ServerMonitorManager::notifySetServerMonitorListData, this,
                [this] { ++changes; });
    }

    // The fewest passes between two checks of the server: at least its interval counted down.
    int shortestGap(qint64 key, int fromStart = 0) const
    {
        const QList<int> starts = checkStarts.value(key);
        int shortest = std::numeric_limits<int>::max();
        for (qsizetype i = fromStart + 1; i < starts.size(); ++i)
            shortest = std::min(shortest, starts.at(i) - starts.at(i - 1));
        return shortest;
    }

    int passes = 0;
    // Per server key, the passes that started its check. A check whose result makes
    // it due again at once may end before its pass is published, and not be seen.
    QHash<qint64, QList<int>> checkStarts;
    int changes = 0;
    QList<ServerMonitorStruct> lastPass;
};

QString stateOf(const ServerMonitorStruct &server)
{
    return QStringLiteral("%1 [%2]").arg(int(server.state)).arg(server.routePort);
}

QString stateOf(ServerMonitor &monitor, int index)
{
    const QList<ServerMonitorStruct> servers = monitor.getAddedServerList();
    return index < servers.size() ? stateOf(servers.at(index)) : QStringLiteral("missing");
}

const QString confirmedOnLan1 = QStringLiteral("1 [LAN#1]");
const QString unconfirmedOnLan1 = QStringLiteral("0 [LAN#1]");
const QString unconfirmedNoPort = QStringLiteral("0 []");
const QString notMonitored = QStringLiteral("2 []");

QString url(const LoopbackHttpServer &http, const char *path)
{
    return QStringLiteral("http://127.0.0.1:%1/%2").arg(http.port()).arg(QLatin1String(path));
}

QList<qint64> keysOf(const QList<ServerMonitorStruct> &servers)
{
    QList<qint64> keys;
    for (const ServerMonitorStruct &server : servers)
        keys << server.key;
    return keys;
}

} // namespace

class TestServerMonitor : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { fixture.unplug(); }

    // A server with interval R that keeps its result is checked every R+1 passes at
    // most, whatever its checks take; one that turns out unreachable is checked again
    // on the next pass first.
    void checkedOnTheirIntervals()
    {
        LoopbackHttpServer reachable(200);
        LoopbackHttpServer failing(404);
        fixture.plugIn();
        Published published;
        auto monitor = fixture.startMonitor({ServerMonitorFixture::server(url(reachable, "a"), 2, 1),
                                             ServerMonitorFixture::server(url(failing, "b"), 2, 2)});
        QTRY_VERIFY_WITH_TIMEOUT(published.checkStarts.value(1).size() >= 4
                                     && published.checkStarts.value(2).size() >= 4,
                                 patience::busyMachineMs);
        ServerMonitorFixture::stopMonitor(monitor);
        QCoreApplication::processEvents();

        QVERIFY(published.shortestGap(1) >= 3);
        QVERIFY(published.shortestGap(2, 1) >= 3);
        // Every check started reached its server; the stop may have cut the last one short.
        const int reachableStarts = int(published.checkStarts.value(1).size());
        QVERIFY(reachable.requestCount() >= reachableStarts - 1 && reachable.requestCount() <= reachableStarts);
        const int failingStarts = int(published.checkStarts.value(2).size());
        QVERIFY(failing.requestCount() >= failingStarts - 1 && failing.requestCount() <= failingStarts + 1);
        QCOMPARE(stateOf(published.lastPass.at(0)), confirmedOnLan1);
        QCOMPARE(stateOf(published.lastPass.at(1)), unconfirmedOnLan1);
        // One change each: unconfirmed without a port to the first result.
        QCOMPARE(published.changes, 2);
    }

    // Servers that trickle a body, send a huge one, redirect in a slow circle, or whose
    // name the resolver never answers, hold back neither the passes, nor the other
    // rows, nor memory, nor the stop: each check runs on its own, bounded.
    void slowServersHoldNothingBack()
    {
        SilentResolver resolver;
        QVERIFY2(resolver.error().isEmpty(), qPrintable(resolver.error()));
        // Gone after the servers: a stop that waited for their checks ends with them when the test fails.
        std::unique_ptr<ServerMonitor> monitor;
        std::future<void> stop;
        LoopbackHttpServer control(200);
        const SlowWebServers slow;
        fixture.plugIn();
        Published published;
        const QStringList addresses = slow.urls() << QStringLiteral("http://silent.vesk.test/") << url(control, "x");
        QList<ServerMonitorStruct> servers;
        for (const QString &address : addresses)
            servers << ServerMonitorFixture::server(address, 2, servers.size() + 1);
        monitor = fixture.startMonitor(servers);
        // The control row keeps its interval while the silent name's check, ten seconds
        // long, is still under way.
        QTRY_VERIFY_WITH_TIMEOUT(control.requestCount() >= 4, patience::busyMachineMs);
        QVERIFY(published.shortestGap(5) >= 3);
        QTRY_COMPARE_WITH_TIMEOUT(stateOf(*monitor, 0), confirmedOnLan1, patience::busyMachineMs);
        QTRY_COMPARE_WITH_TIMEOUT(stateOf(*monitor, 1), confirmedOnLan1, patience::busyMachineMs);
        QVERIFY(resolver.queries() > 0);
        // What the connections' buffers hold at most: no check read on past the headers.
        const LoopbackHttpServer &huge = slow.huge;
        QVERIFY2(
            huge.bodyBytesSent() < huge.requestCount() * qint64(32 * 1024 * 1024),
            qPrintable(QStringLiteral("%1 bytes in %2 answers").arg(huge.bodyBytesSent()).arg(huge.requestCount())));

        // The stop ends the checks under way rather than waiting for them.
        stop = std::async(std::launch::async, [&monitor] { ServerMonitorFixture::stopMonitor(monitor); });
        QVERIFY2(stop.wait_for(std::chrono::milliseconds(patience::freezeMs)) == std::future_status::ready,
                 "the stop waits for a check");
    }

    // A server reached without a route to any port (here over IPv6, which the routes
    // do not cover) says so once, not at every check.
    void missingRouteLoggedOnce()
    {
        LoopbackHttpServer http(200, QHostAddress::LocalHostIPv6);
        QVERIFY(http.isListening());
        const MessageCapture log;
        fixture.plugIn();
        auto monitor = fixture.startMonitor(
            {ServerMonitorFixture::server(QStringLiteral("http://[::1]:%1/").arg(http.port()), 1, 1)});
        QTRY_VERIFY_WITH_TIMEOUT(http.requestCount() >= 5, patience::busyMachineMs);
        QCOMPARE(stateOf(*monitor, 0), QStringLiteral("1 []"));
        ServerMonitorFixture::stopMonitor(monitor);
        QCOMPARE(log.messages(QtInfoMsg).filter(QRegularExpression(QStringLiteral("^No route found"))),
                 QStringList{"No route found "});
    }

    void linkLostAndBack()
    {
        LoopbackHttpServer http(200);
        fixture.plugIn();
        auto monitor = fixture.startMonitor({ServerMonitorFixture::server(url(http, "x"), 86400, 1)});
        QTRY_COMPARE_WITH_TIMEOUT(stateOf(*monitor, 0), confirmedOnLan1, patience::busyMachineMs);
        QCOMPARE(http.requestCount(), 1);

        fixture.unplug();
        QTRY_COMPARE_WITH_TIMEOUT(stateOf(*monitor, 0), unconfirmedNoPort, patience::busyMachineMs);
        QCOMPARE(http.requestCount(), 1); // decided without a check

        fixture.plugIn(); // every server is due again
        QTRY_COMPARE_WITH_TIMEOUT(stateOf(*monitor, 0), confirmedOnLan1, patience::busyMachineMs);
        QCOMPARE(http.requestCount(), 2);
        ServerMonitorFixture::stopMonitor(monitor);
    }

    void monitoringOffAndOn()
    {
        LoopbackHttpServer http(200);
        fixture.plugIn();
        auto monitor = fixture.startMonitor({ServerMonitorFixture::server(url(http, "x"), 86400, 1)});
        QTRY_COMPARE_WITH_TIMEOUT(stateOf(*monitor, 0), confirmedOnLan1, patience::busyMachineMs);

        monitor->setServerMonitoring(0, false);
        QCOMPARE(stateOf(*monitor, 0), notMonitored);
        QVERIFY(!monitor->getAddedServerList().at(0).monitoringEnabled);
        monitor->setServerMonitoring(5, true); // no such row
        monitor->setServerMonitoring(-1, true);
        QCOMPARE(stateOf(*monitor, 0), notMonitored);

        monitor->setServerMonitoring(0, true); // due on the next pass
        QTRY_COMPARE_WITH_TIMEOUT(stateOf(*monitor, 0), confirmedOnLan1, patience::busyMachineMs);
        QCOMPARE(http.requestCount(), 2);
        ServerMonitorFixture::stopMonitor(monitor);
    }

    // A check under way when monitoring is switched off ends without switching it back.
    void monitoringOffDuringACheck()
    {
        LoopbackHttpServer target(200);
        LoopbackHttpServer slow(200);
        slow.setRedirect(url(target, "x").toUtf8(), 500);
        fixture.plugIn();
        Published published;
        auto monitor = fixture.startMonitor({ServerMonitorFixture::server(url(slow, "x"), 86400, 1)});
        QTRY_COMPARE_WITH_TIMEOUT(slow.requestCount(), 1, patience::busyMachineMs);

        monitor->setServerMonitoring(0, false);
        QTRY_COMPARE_WITH_TIMEOUT(target.requestCount(), 1, patience::busyMachineMs);
        const int passesBefore = published.passes;
        QTRY_VERIFY_WITH_TIMEOUT(published.passes >= passesBefore + 2, patience::busyMachineMs);
        QCOMPARE(stateOf(*monitor, 0), notMonitored);
        ServerMonitorFixture::stopMonitor(monitor);
    }

    // Keys are handed out once: servers added within one second differ, and
    // removing one never takes another.
    void addAndRemoveByKey()
    {
        auto monitor = fixture.startMonitor();
        monitor->AddNewServer("127.0.0.1:1", QString(), 30, true);
        monitor->AddNewServer("127.0.0.1:2", QString(), 40, false);
        monitor->AddNewServer("127.0.0.1:3", QString(), 50, true);
        const QList<ServerMonitorStruct> added = monitor->getAddedServerList();
        QCOMPARE(monitor->getCurrentNumServers(), 3);
        QCOMPARE(added.at(1).serverName, QStringLiteral("127.0.0.1:2"));
        QCOMPARE(added.at(1).refreshInterval, 40);
        QVERIFY(!added.at(1).monitoringEnabled);
        QCOMPARE(stateOf(added.at(1)), unconfirmedNoPort);
        QVERIFY(added.at(0).key >= QDateTime::currentSecsSinceEpoch() - 5);
        QVERIFY(added.at(0).key != added.at(1).key && added.at(1).key != added.at(2).key
                && added.at(0).key != added.at(2).key);

        monitor->removeServer(added.at(1));
        QCOMPARE(keysOf(monitor->getAddedServerList()), (QList<qint64>{added.at(0).key, added.at(2).key}));
        monitor->removeServer(added.at(1)); // gone already: nothing changes
        QCOMPARE(monitor->getCurrentNumServers(), 2);

        // A key just removed is not handed out again.
        monitor->AddNewServer("127.0.0.1:4", QString(), 30, true);
        QVERIFY(!keysOf(added).contains(monitor->getAddedServerList().last().key));
        ServerMonitorFixture::stopMonitor(monitor);
    }

    // A file written before keys were unique may repeat one: each server gets a key of its own.
    void repeatedKeysFromTheFile()
    {
        auto monitor = fixture.startMonitor({ServerMonitorFixture::server("127.0.0.1:1", 30, 1000),
                                             ServerMonitorFixture::server("127.0.0.1:2", 30, 1000),
                                             ServerMonitorFixture::server("127.0.0.1:3", 30, 1001)});
        const QList<qint64> keys = keysOf(monitor->getAddedServerList());
        QCOMPARE(keys.at(0), 1000);
        QCOMPARE(keys.at(2), 1001);
        QVERIFY(keys.at(1) > 1001);

        monitor->removeServer(monitor->getAddedServerList().at(1));
        const QList<ServerMonitorStruct> left = monitor->getAddedServerList();
        QCOMPARE(left.size(), 2);
        QCOMPARE(left.at(0).serverName, QStringLiteral("127.0.0.1:1"));
        QCOMPARE(left.at(1).serverName, QStringLiteral("127.0.0.1:3"));
        ServerMonitorFixture::stopMonitor(monitor);
    }

    // With no port up nothing is checked: every server stays unconfirmed without a port,
    // and the log says why once, and again only after a port came and went.
    void noPortNoCheck()
    {
        const MessageCapture log;
        const QString waiting = QStringLiteral(
            "No network port found (wired ports named enp* or ethernet*, or a Wi-Fi port): server checks wait for one");
        LoopbackHttpServer http(200);
        Published published;
        auto monitor = fixture.startMonitor({ServerMonitorFixture::server(url(http, "x"), 30, 1)});
        QTRY_VERIFY_WITH_TIMEOUT(published.passes >= 3, patience::busyMachineMs);
        QCOMPARE(stateOf(*monitor, 0), unconfirmedNoPort);
        QCOMPARE(http.requestCount(), 0);
        QCOMPARE(log.messages(QtWarningMsg).count(waiting), 1);

        fixture.plugIn();
        QTRY_COMPARE_WITH_TIMEOUT(stateOf(*monitor, 0), confirmedOnLan1, patience::busyMachineMs);
        fixture.unplug();
        QTRY_COMPARE_WITH_TIMEOUT(log.messages(QtWarningMsg).count(waiting), 2, patience::busyMachineMs);
        ServerMonitorFixture::stopMonitor(monitor);
    }

    // Stopping ends the worker: nothing is published afterwards.
    void stopEndsThePasses()
    {
        Published published;
        auto monitor = fixture.startMonitor();
        QTRY_VERIFY_WITH_TIMEOUT(published.passes >= 1, patience::busyMachineMs);
        ServerMonitorFixture::stopMonitor(monitor);
        QCoreApplication::processEvents();
        const int passes = published.passes;
        QTest::qWait(3 * ServerMonitorFixture::fastTiming().passPauseMs);
        QCOMPARE(published.passes, passes);
    }

    // A stop during the pause before a pass ends the worker at once (the pause here is an hour).
    void stopDuringThePause()
    {
        Published published;
        auto monitor = fixture.startMonitor({}, ServerMonitorFixture::idleTiming());
        ServerMonitorFixture::stopMonitor(monitor);
        QCoreApplication::processEvents();
        QCOMPARE(published.passes, 0);
    }

private:
    ServerMonitorFixture fixture;
};

VESK_TEST_MAIN_IN_PRIVATE_NETWORK(TestServerMonitor)
#include "tst_servermonitor.moc"
