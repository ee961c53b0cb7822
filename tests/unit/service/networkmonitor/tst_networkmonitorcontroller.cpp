// The IP watch: scripted address sequences through fed interface lists, and real
// veth addresses coming and going in the test's own network namespace.

#include "privatenetwork.h"

#include "networkmonitor/networkmonitorcontroller.h"

#include <QSignalSpy>
#include <QThread>
#include <QtTest>

#include <chrono>
#include <memory>

using namespace std::chrono_literals;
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
        if (message.startsWith(QLatin1String("Network")))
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

QStringList refreshLines(const QStringList &addresses)
{
    QStringList lines;
    for (const QString &address : addresses)
        lines << QStringLiteral("Network is change %1").arg(address)
              << QStringLiteral("Network available now.Switching to primary port");
    return lines;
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

private Q_SLOTS:
    void scriptedSequence_data()
    {
        QTest::addColumn<QStringList>("sequence");  // first: the address at construction; "" none
        QTest::addColumn<QStringList>("refreshedTo");

        QTest::newRow("A -> 0 -> B") << QStringList{"192.168.1.10", "192.168.1.10", "", "192.168.1.20"}
                                     << QStringList{"192.168.1.20"};
        QTest::newRow("A stays") << QStringList{"192.168.1.10", "192.168.1.10", "192.168.1.10"} << QStringList{};
        QTest::newRow("A -> 0") << QStringList{"192.168.1.10", ""} << QStringList{};
        QTest::newRow("A -> 0 -> A again") << QStringList{"192.168.1.10", "", "", "192.168.1.10"}
                                           << QStringList{"192.168.1.10"};
        QTest::newRow("none -> A") << QStringList{"", "", "10.0.0.5"} << QStringList{"10.0.0.5"};
        QTest::newRow("A -> B -> A") << QStringList{"10.0.0.5", "10.0.0.6", "10.0.0.5"}
                                     << QStringList{"10.0.0.6", "10.0.0.5"};
    }

    void scriptedSequence()
    {
        QFETCH(QStringList, sequence);
        QFETCH(QStringList, refreshedTo);
        WatchLog log;
        auto current = std::make_shared<QString>(sequence.takeFirst());
        networkMonitorController watch(scripted(current), 1h);
        QSignalSpy refreshes(&watch, &networkMonitorController::notifyNetworkUpSwitchToPrimaryPort);
        QVERIFY(WatchLog::lines().isEmpty());  // the poll made while constructing changes nothing

        for (const QString &address : sequence) {
            *current = address;
            watch.NetworkHeartbeatTickTimer();
        }
        QCOMPARE(refreshes.size(), refreshedTo.size());
        QCOMPARE(WatchLog::lines(), refreshLines(refreshedTo));
    }

    void pollsOnItsTimerInItsThread()
    {
        auto current = std::make_shared<QString>(QStringLiteral("10.0.0.5"));
        networkMonitorController watch(scripted(current), 20ms);
        Qt::HANDLE emittedIn = nullptr;
        connect(&watch, &networkMonitorController::notifyNetworkUpSwitchToPrimaryPort, this,
                [&] { emittedIn = QThread::currentThreadId(); });
        QSignalSpy refreshes(&watch, &networkMonitorController::notifyNetworkUpSwitchToPrimaryPort);

        QTest::qWait(100);
        QCOMPARE(refreshes.size(), 0);
        *current = QStringLiteral("10.0.0.6");
        QTRY_COMPARE_WITH_TIMEOUT(refreshes.size(), 1, 1000);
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
        networkMonitorController watch(VYXIPAddress(), 50ms);
        QSignalSpy refreshes(&watch, &networkMonitorController::notifyNetworkUpSwitchToPrimaryPort);
        QCOMPARE(VYXIPAddress().getIP(), 0u);

        QVERIFY(ip({"addr", "add", "10.20.0.1/24", "dev", "vmon0"}));
        QTRY_COMPARE_WITH_TIMEOUT(refreshes.size(), 1, 2000);
        QCOMPARE(QHostAddress(VYXIPAddress().getIP()), QHostAddress("10.20.0.1"));

        QVERIFY(ip({"addr", "del", "10.20.0.1/24", "dev", "vmon0"}));
        QTRY_COMPARE_WITH_TIMEOUT(VYXIPAddress().getIP(), 0u, 2000);
        QTest::qWait(200);
        QCOMPARE(refreshes.size(), 1);

        QVERIFY(ip({"addr", "add", "10.20.0.2/24", "dev", "vmon0"}));
        QTRY_COMPARE_WITH_TIMEOUT(refreshes.size(), 2, 2000);

        // The far end going down takes the carrier away: the port no longer runs.
        QVERIFY(ip({"link", "set", "vmon1", "down"}));
        QTRY_COMPARE_WITH_TIMEOUT(VYXIPAddress().getIP(), 0u, 2000);
        QTest::qWait(200);  // a few polls see the port gone
        QCOMPARE(refreshes.size(), 2);
        QVERIFY(ip({"link", "set", "vmon1", "up"}));
        QTRY_COMPARE_WITH_TIMEOUT(refreshes.size(), 3, 3000);

        QCOMPARE(WatchLog::lines(), refreshLines({"10.20.0.1", "10.20.0.2", "10.20.0.2"}));
        QVERIFY(ip({"link", "del", "vmon0"}));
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
