// The IP watch: scripted address sequences through fed interface lists, and real
// veth addresses coming and going in the test's own network namespace. A new address
// restarts a multicast controller of the test's own.

#include "failoverbench.h"
#include "interfacefeed.h"
#include "messagecapture.h"
#include "patience.h"
#include "privatenetwork.h"
#include "programdirectory.h"
#include "vyxrecord.h"

#include "multicast/multicastmessagecontroller.h"
#include "networkmonitor/networkmonitorcontroller.h"
#include "protocol/metatypes.h"
#include "settings/xmlreadwritecontrollerbase.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <chrono>
#include <memory>

using namespace std::chrono_literals;
using multicast::MulticastMessageController;
using networkMonitor::networkMonitorController;
using playerfailover::VYXIPAddress;

namespace {

// The watch's own log lines, collected while a test runs.
class WatchLog
{
public:
    WatchLog() : previous(qInstallMessageHandler(&WatchLog::handle)) { lines().clear(); }
    ~WatchLog() { qInstallMessageHandler(previous); }

    static QStringList &lines()
    {
        static QStringList collected;
        return collected;
    }

private:
    static void handle(QtMsgType, const QMessageLogContext &, const QString &message)
    {
        if (message.startsWith(QLatin1String("Network")) || message.startsWith(QLatin1String("Player Failover")))
            lines().append(message);
    }

    QtMessageHandler previous;
};

// One running Ethernet port with the given address, or no interface at all for an empty one.
VYXIPAddress scripted(const std::shared_ptr<QString> &current)
{
    return VYXIPAddress([current] {
        QList<NetworkInterfaceRecord> interfaces;
        if (!current->isEmpty()) {
            NetworkInterfaceRecord port;
            port.name = port.humanReadableName = QStringLiteral("enp1s0");
            port.index = 2;
            port.type = QNetworkInterface::Ethernet;
            port.flags = QNetworkInterface::IsUp | QNetworkInterface::IsRunning | QNetworkInterface::CanMulticast;
            port.addresses = {QHostAddress(*current)};
            interfaces.append(port);
        }
        return interfaces;
    });
}

// A running Ethernet port with one address of a /24 subnet, and whether the announcements' route
// leaves by it.
NetworkInterfaceRecord port(const QString &name, int index, const QString &address, bool announcementRoute)
{
    const NetworkInterfaceRecord record = interfacefeed::ethernet(name, index, {address + QStringLiteral("/24")});
    return announcementRoute ? interfacefeed::withAnnouncementRoute(record) : record;
}

// The log of one refresh per change, each change "previous>current".
QStringList refreshLines(const QStringList &changes)
{
    QStringList lines;
    for (const QString &change : changes) {
        const QString previous = change.section(QLatin1Char('>'), 0, 0);
        const QString current = change.section(QLatin1Char('>'), 1);
        lines << QStringLiteral("Network is change %1").arg(current)
              << QStringLiteral("Network is changed. Previous IP - [%1], Current IP - [%2]. Multicast Controller's VYX "
                                "IP Refresh Called.")
                     .arg(previous, current)
              << QStringLiteral("Player Failover enabled. Initializing MulticastControlle5r Called")
              << QStringLiteral("Network available now.Switching to primary port");
    }
    return lines;
}

// The device lists the multicast controller published, in order, each as its addresses.
class PublishedLists : public QObject
{
public:
    explicit PublishedLists(MulticastMessageController &controller)
    {
        connect(
            &controller, &MulticastMessageController::notifyMulticastVYXListChanged, this,
            [this](const QList<ConfigVYXDetail> &list) {
                QStringList addresses;
                for (const ConfigVYXDetail &d : list)
                    addresses << QHostAddress(d.ip).toString();
                lists << QStringLiteral("[%1]").arg(addresses.join(QLatin1Char(',')));
            },
            Qt::DirectConnection);
    }
    QStringList lists;
};

// What each refresh publishes: the list restarts as this device's own record, after
// being emptied twice when a receiver was running.
QStringList publishedByRefreshes(const QStringList &addresses)
{
    QStringList lists;
    for (const QString &address : addresses) {
        if (!lists.isEmpty())
            lists << "[]"
                  << "[]";
        lists << QStringLiteral("[%1]").arg(address);
    }
    return lists;
}

// A watch that restarts the test's multicast controller.
networkMonitor::AddressDependents restarting(MulticastMessageController *multicast)
{
    networkMonitor::AddressDependents dependents;
    dependents.multicast = multicast;
    return dependents;
}

bool ip(const QStringList &arguments)
{
    QString error;
    if (!privatenetwork::ip(arguments, &error)) {
        qWarning("%s", qPrintable(error));
        return false;
    }
    return true;
}

} // namespace

class TestNetworkMonitorController : public QObject
{
    Q_OBJECT

private:
    // This device's address as the multicast controller's identity reports it.
    std::function<quint32()> ownIp;
    std::unique_ptr<MulticastMessageController> multicast;

private Q_SLOTS:
    void initTestCase() { protocol::registerMetaTypes(); }

    void init()
    {
        dataB::XMLReadWriteControllerbase::Inst()->setPlayerFailOverValue(0);
        MulticastMessageController::Sources sources;
        sources.ownRecord = [this] { return vyxrecord::make(vyxrecord::keyA, ownIp(), {}); };
        multicast = std::make_unique<MulticastMessageController>(sources);
    }

    void cleanup()
    {
        multicast.reset();
        // What a watch handed to the process's address queries goes with it.
        OwnAddressRule::setKept({});
        OwnAddressRule::setCurrent({});
    }

    void scriptedSequence_data()
    {
        QTest::addColumn<QStringList>("sequence"); // first: the address at construction; "" none
        QTest::addColumn<QStringList>("refreshedTo");

        QTest::newRow("A -> 0 -> B") << QStringList{"192.168.1.10", "192.168.1.10", "", "192.168.1.20"}
                                     << QStringList{"0.0.0.0>192.168.1.20"};
        QTest::newRow("A stays") << QStringList{"192.168.1.10", "192.168.1.10", "192.168.1.10"} << QStringList{};
        QTest::newRow("A -> 0") << QStringList{"192.168.1.10", ""} << QStringList{};
        QTest::newRow("A -> 0 -> A again")
            << QStringList{"192.168.1.10", "", "", "192.168.1.10"} << QStringList{"0.0.0.0>192.168.1.10"};
        QTest::newRow("none -> A") << QStringList{"", "", "10.0.0.5"} << QStringList{"0.0.0.0>10.0.0.5"};
        QTest::newRow("A -> B -> A") << QStringList{"10.0.0.5", "10.0.0.6", "10.0.0.5"}
                                     << QStringList{"10.0.0.5>10.0.0.6", "10.0.0.6>10.0.0.5"};
    }

    void scriptedSequence()
    {
        QFETCH(QStringList, sequence);
        QFETCH(QStringList, refreshedTo);
        WatchLog log;
        PublishedLists published(*multicast);
        auto current = std::make_shared<QString>(sequence.takeFirst());
        ownIp = [current] { return vyxrecord::ipv4(*current); };
        networkMonitorController watch(scripted(current), 1h, restarting(multicast.get()));
        QSignalSpy refreshes(&watch, &networkMonitorController::notifyNetworkUpSwitchToPrimaryPort);
        QVERIFY(WatchLog::lines().isEmpty()); // the poll made while constructing changes nothing

        for (const QString &address : sequence) {
            *current = address;
            watch.NetworkHeartbeatTickTimer();
        }
        QCOMPARE(refreshes.size(), refreshedTo.size());
        QCOMPARE(WatchLog::lines(), refreshLines(refreshedTo));
        QStringList newAddresses;
        for (const QString &change : refreshedTo)
            newAddresses << change.section(QLatin1Char('>'), 1);
        QCOMPARE(published.lists, publishedByRefreshes(newAddresses));
    }

    void pollsOnItsTimerInItsThread()
    {
        auto current = std::make_shared<QString>(QStringLiteral("10.0.0.5"));
        ownIp = [current] { return vyxrecord::ipv4(*current); };
        networkMonitorController watch(scripted(current), 20ms, restarting(multicast.get()));
        Qt::HANDLE emittedIn = nullptr;
        connect(&watch, &networkMonitorController::notifyNetworkUpSwitchToPrimaryPort, this,
                [&] { emittedIn = QThread::currentThreadId(); });
        QSignalSpy refreshes(&watch, &networkMonitorController::notifyNetworkUpSwitchToPrimaryPort);

        QTest::qWait(100);
        QCOMPARE(refreshes.size(), 0);
        *current = QStringLiteral("10.0.0.6");
        QTRY_COMPARE_WITH_TIMEOUT(refreshes.size(), 1, patience::busyMachineMs);
        QCOMPARE(emittedIn, QThread::currentThreadId());
        QTest::qWait(100);
        QCOMPARE(refreshes.size(), 1);
    }

    void realAddressesComeAndGo()
    {
        // The veth pair lives in this test's own namespace and vanishes with it.
        QVERIFY(ip({"link", "add", "vmon0", "type", "veth", "peer", "name", "vmon1"}));
        QVERIFY(ip({"link", "set", "vmon0", "up"}));
        QVERIFY(ip({"link", "set", "vmon1", "up"}));

        WatchLog log;
        ownIp = [] { return VYXIPAddress().getIP(); };
        PublishedLists published(*multicast);
        networkMonitorController watch(VYXIPAddress(), 50ms, restarting(multicast.get()));
        QSignalSpy refreshes(&watch, &networkMonitorController::notifyNetworkUpSwitchToPrimaryPort);
        QCOMPARE(VYXIPAddress().getIP(), 0u);

        QVERIFY(ip({"addr", "add", "10.20.0.1/24", "dev", "vmon0"}));
        QTRY_COMPARE_WITH_TIMEOUT(refreshes.size(), 1, patience::busyMachineMs);
        QCOMPARE(QHostAddress(VYXIPAddress().getIP()), QHostAddress("10.20.0.1"));

        QVERIFY(ip({"addr", "del", "10.20.0.1/24", "dev", "vmon0"}));
        QTRY_COMPARE_WITH_TIMEOUT(VYXIPAddress().getIP(), 0u, patience::busyMachineMs);
        QTest::qWait(200);
        QCOMPARE(refreshes.size(), 1);

        QVERIFY(ip({"addr", "add", "10.20.0.2/24", "dev", "vmon0"}));
        QTRY_COMPARE_WITH_TIMEOUT(refreshes.size(), 2, patience::busyMachineMs);

        // The far end going down takes the carrier away: the port no longer runs.
        QVERIFY(ip({"link", "set", "vmon1", "down"}));
        QTRY_COMPARE_WITH_TIMEOUT(VYXIPAddress().getIP(), 0u, patience::busyMachineMs);
        QTest::qWait(200); // a few polls see the port gone
        QCOMPARE(refreshes.size(), 2);
        QVERIFY(ip({"link", "set", "vmon1", "up"}));
        QTRY_COMPARE_WITH_TIMEOUT(refreshes.size(), 3, patience::busyMachineMs);

        QCOMPARE(WatchLog::lines(), refreshLines({"0.0.0.0>10.20.0.1", "0.0.0.0>10.20.0.2", "0.0.0.0>10.20.0.2"}));
        QCOMPARE(published.lists, publishedByRefreshes({"10.20.0.1", "10.20.0.2", "10.20.0.2"}));
        QVERIFY(ip({"link", "del", "vmon0"}));
    }

    void withFailoverOnHeartbeatsAndPairingStartAgain()
    {
        ProgramDirectory dir;
        dataB::XMLReadWriteControllerbase::Inst()->setProgramDirectory(dir.path());
        dataB::XMLReadWriteControllerbase::Inst()->setPlayerFailOverValue(1);
        FailoverBench bench(vyxrecord::make(vyxrecord::keyA, vyxrecord::ipv4("127.0.0.1"), {}));
        bench.heartbeat().init(0);
        PairedInfoStruct watched;
        watched.setSelfKey(vyxrecord::keyB);
        bench.heartbeat().setHeartBeatMonitoringIPlist({watched});
        QSignalSpy pairingRefreshed(&bench.pairing(), &playerfailover::VYXPairingController::notifyVYXListChanged);

        WatchLog log;
        auto current = std::make_shared<QString>(QStringLiteral("10.0.0.5"));
        ownIp = [current] { return vyxrecord::ipv4(*current); };
        networkMonitor::AddressDependents dependents = restarting(multicast.get());
        dependents.heartbeat = &bench.heartbeat();
        dependents.pairing = &bench.pairing();
        dependents.ownPorts = [] { return 3; };
        networkMonitorController watch(scripted(current), 1h, dependents);
        *current = QStringLiteral("10.0.0.6");
        watch.NetworkHeartbeatTickTimer();

        QCOMPARE(WatchLog::lines(),
                 (QStringList{"Network is change 10.0.0.6",
                              "Network is changed. Heartbeat Controller's VYX IP Refresh Called",
                              "Player Failover enabled. Initializing HeartBeatController Called",
                              "Network is changed. Previous IP - [10.0.0.5], Current IP - [10.0.0.6]. Multicast "
                              "Controller's VYX IP Refresh Called.",
                              "Player Failover enabled. Initializing MulticastControlle5r Called",
                              "Player Failover enabled. Initializing VYX Pairing Controller using VYX IP Refresh",
                              "Network available now.Switching to primary port"}));
        // Monitoring starts afresh: lists forgotten, sending on with the first port now connected.
        QVERIFY(bench.heartbeat().isInitialised());
        QVERIFY(bench.heartbeat().getHeartBeatMonitoringIPlist().isEmpty());
        QVERIFY(bench.heartbeat().getHeartBeatSendStatus());
        QCOMPARE(pairingRefreshed.size(), 1);
        QCOMPARE(bench.pairing().getCurrentVyx().keyText(), vyxrecord::keyA);
        bench.heartbeat().vyxIpRefresh();
    }

    // Where the own address is and why is logged at the start and whenever it changes: a second
    // interface in another subnet, even with the announcements' route, leaves a configured
    // player where its pair table's players are.
    void logsTheOwnAddressChoiceWhenItChanges()
    {
        auto interfaces = std::make_shared<QList<NetworkInterfaceRecord>>();
        auto pairAddresses = std::make_shared<QList<quint32>>();
        *interfaces = {port("enp1s0", 2, "10.43.21.12", false)};
        ownIp = [] { return vyxrecord::ipv4("10.43.21.12"); };
        MessageCapture log;
        networkMonitorController watch(VYXIPAddress([interfaces] { return *interfaces; },
                                                    [pairAddresses] {
                                                        return OwnAddressRule::Anchors{*pairAddresses, {}};
                                                    }),
                                       1h, restarting(multicast.get()));
        QSignalSpy refreshes(&watch, &networkMonitorController::notifyNetworkUpSwitchToPrimaryPort);

        *pairAddresses = {vyxrecord::ipv4("10.43.21.11"), vyxrecord::ipv4("10.43.21.12")};
        watch.NetworkHeartbeatTickTimer();
        interfaces->append(port("enp2s0", 5, "192.168.77.11", true));
        watch.NetworkHeartbeatTickTimer();
        watch.NetworkHeartbeatTickTimer();
        QCOMPARE(refreshes.size(), 0);

        // A pair table without addresses keeps the player on the subnet it had, until that goes.
        pairAddresses->clear();
        watch.NetworkHeartbeatTickTimer();
        QCOMPARE(refreshes.size(), 0);
        interfaces->removeFirst();
        watch.NetworkHeartbeatTickTimer();
        QCOMPARE(refreshes.size(), 1);
        interfaces->clear();
        watch.NetworkHeartbeatTickTimer();

        QCOMPARE(log.messages().filter(QRegularExpression(QStringLiteral("^(Own|No own) address"))),
                 (QStringList{"Own address [10.43.21.12] on [enp1s0]: the first interface",
                              "Own address [10.43.21.12] on [enp1s0]: the subnet of the pair table's players",
                              "Own address [10.43.21.12] on [enp1s0]: the subnet it had",
                              "Own address [192.168.77.11] on [enp2s0]: the route of the announcements",
                              "No own address: no running Ethernet or Wi-Fi interface has an IPv4 address"}));
    }

    // A pair table without addresses: the watch moves the own address to the subnet its partners
    // are heard on and keeps it there, whatever the routes say and whoever announces a silent
    // partner's key elsewhere, and every query of the process chooses the same.
    void keepsTheSubnetItsPartnersAreHeardOn()
    {
        auto interfaces = std::make_shared<QList<NetworkInterfaceRecord>>(
            QList{port("enp1s0", 2, "10.43.21.12", false), port("enp2s0", 5, "192.168.77.11", true)});
        const auto machine = [interfaces] { return *interfaces; };
        auto heard = std::make_shared<QList<quint32>>();
        ownIp = [machine] { return VYXIPAddress(machine).getIP(); };
        MessageCapture log;
        networkMonitor::AddressDependents dependents = restarting(multicast.get());
        dependents.partnersHeardAt = [heard] { return *heard; };
        networkMonitorController watch(VYXIPAddress(machine), 1h, dependents);
        QSignalSpy refreshes(&watch, &networkMonitorController::notifyNetworkUpSwitchToPrimaryPort);

        *heard = {vyxrecord::ipv4("10.43.21.11")};
        watch.NetworkHeartbeatTickTimer();
        QCOMPARE(refreshes.size(), 1);
        QCOMPARE(QHostAddress(VYXIPAddress(machine).getIP()), QHostAddress("10.43.21.12"));
        // The device list starts again with the new address; a host on the other LAN announces
        // the silent partner's key; the announcements' route goes to the pair's port and back.
        for (const QString &elsewhere : {QString(), QStringLiteral("192.168.77.50")}) {
            *heard = elsewhere.isEmpty() ? QList<quint32>{} : QList<quint32>{vyxrecord::ipv4(elsewhere)};
            watch.NetworkHeartbeatTickTimer();
            std::swap((*interfaces)[0].announcementRoute, (*interfaces)[1].announcementRoute);
            watch.NetworkHeartbeatTickTimer();
        }
        QCOMPARE(refreshes.size(), 1);
        QCOMPARE(QHostAddress(VYXIPAddress(machine).getIP()), QHostAddress("10.43.21.12"));
        QVERIFY(OwnAddressRule::onCurrentPairSubnet(vyxrecord::ipv4("10.43.21.99")));
        QVERIFY(!OwnAddressRule::onCurrentPairSubnet(vyxrecord::ipv4("192.168.77.50")));

        QCOMPARE(log.messages().filter(QRegularExpression(QStringLiteral("^(Own|No own) address"))),
                 (QStringList{"Own address [192.168.77.11] on [enp2s0]: the route of the announcements",
                              "Own address [10.43.21.12] on [enp1s0]: the subnet its partners were last heard on"}));
    }

    void oneProcessWideInstance()
    {
        const auto first = networkMonitorController::getInst();
        QVERIFY(first);
        QCOMPARE(networkMonitorController::getInst(), first);
    }
};

VESK_TEST_MAIN_IN_PRIVATE_NETWORK(TestNetworkMonitorController)
#include "tst_networkmonitorcontroller.moc"
