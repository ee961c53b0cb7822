// The network port monitor on the machine's real interface list: two wired
// ports made of veth pairs inside the test's own network namespace, cables
// pulled by taking the far end down.

#include "networkmonitor/networkmonitor.h"
#include "patience.h"
#include "privatenetwork.h"

#include <QTest>

using networkmonitor::NetworkMonitor;

namespace {

// Port name -> address text as the last tick published it; absent ports are left out.
class PortLog : public QObject
{
public:
    explicit PortLog(NetworkMonitor *monitor)
    {
        for (auto signal : {&NetworkMonitor::notifyEthernet1ConnectStatus, &NetworkMonitor::notifyWirelessConnectStatus,
                            &NetworkMonitor::notifyEthernet2ConnectStatus})
            connect(monitor, signal, this, [this](bool present, const QString &port, const QString &address) {
                if (present)
                    ports.insert(port, address);
                else
                    ports.remove(port);
            });
    }

    QMap<QString, QString> ports;
};

} // namespace

class TestNetworkMonitorLinks : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Made in this order, enp2s0 gets the lower index: the board's second wired port.
        QString error;
        QVERIFY2(privatenetwork::addWiredPort("enp2s0", "peer2", "10.20.0.1/24", &error), qPrintable(error));
        QVERIFY2(privatenetwork::addWiredPort("enp1s0", "peer1", "10.10.0.1/24", &error), qPrintable(error));
    }

    void cablesInAndOut()
    {
        NetworkMonitor monitor;
        PortLog log(&monitor);
        const QMap<QString, QString> both{{"LAN#1", "10.10.0.1"}, {"LAN#2", "10.20.0.1"}};

        QTRY_COMPARE_WITH_TIMEOUT((monitor.NetworkHeartbeatTickTimer(), log.ports), both, patience::busyMachineMs);
        QVERIFY(monitor.getLAN1NetworkStatus());
        QVERIFY(monitor.getLAN2NetworkStatus());
        QVERIFY(!monitor.getWIFINetworkStatus());

        // The interface stays up but stops running: it counts as absent.
        QVERIFY(privatenetwork::ip({"link", "set", "peer1", "down"}));
        const QMap<QString, QString> secondOnly{{"LAN#2", "10.20.0.1"}};
        QTRY_COMPARE_WITH_TIMEOUT((monitor.NetworkHeartbeatTickTimer(), log.ports), secondOnly,
                                  patience::busyMachineMs);
        QVERIFY(!monitor.getLAN1NetworkStatus());
        QVERIFY(monitor.getLAN2NetworkStatus());

        QVERIFY(privatenetwork::ip({"link", "set", "peer1", "up"}));
        QTRY_COMPARE_WITH_TIMEOUT((monitor.NetworkHeartbeatTickTimer(), log.ports), both, patience::busyMachineMs);
        QVERIFY(monitor.getLAN1NetworkStatus());
    }
};

VESK_TEST_MAIN_IN_PRIVATE_NETWORK(TestNetworkMonitorLinks)
#include "tst_networkmonitorlinks.moc"
