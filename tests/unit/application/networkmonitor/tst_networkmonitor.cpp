// The network port monitor and the interface-index map, on interface lists fed
// in place of the machine's.

#include "interfacefeed.h"
#include "networkmonitor/networkadapters.h"
#include "networkmonitor/networkmonitor.h"
#include "patience.h"

#include <QTest>

using networkmonitor::NetworkMonitor;
using namespace interfacefeed;

namespace {

// Every signal of the monitor as one line, in the order emitted.
class SignalLog : public QObject
{
public:
    // Connects each monitor signal to a lambda that appends one line; the log is the connection
    // context, so the lambdas stop firing once the log is destroyed.
    explicit SignalLog(NetworkMonitor *monitor)
    {
        connect(monitor, &NetworkMonitor::notifyNetworkHeartbeatLive, this, [this] { lines << "live"; });
        connect(monitor, &NetworkMonitor::notifyNetworkHeartBeatFailure, this, [this] { lines << "failure"; });
        connect(monitor, &NetworkMonitor::notifyEthernetConnectStatus, this,
                [this](int connected) { lines << QStringLiteral("ethernet %1").arg(connected); });
        connect(monitor, &NetworkMonitor::notifyWifiConnectStatus, this,
                [this](int connected) { lines << QStringLiteral("wifi %1").arg(connected); });
        for (auto signal : {&NetworkMonitor::notifyEthernet1ConnectStatus, &NetworkMonitor::notifyWirelessConnectStatus,
                            &NetworkMonitor::notifyEthernet2ConnectStatus})
            connect(monitor, signal, this, [this](bool present, const QString &port, const QString &address) {
                lines << QStringLiteral("%1 %2 [%3]").arg(port, present ? "up" : "down", address);
            });
    }

    // Filled in emission order and compared whole, so a change in signal order fails the tests.
    QStringList lines;
};

struct Flags {
    bool lan1;
    bool lan2;
    bool wifi;
};

Flags flagsOf(const NetworkMonitor &monitor)
{
    return {monitor.getLAN1NetworkStatus(), monitor.getLAN2NetworkStatus(), monitor.getWIFINetworkStatus()};
}

QString text(const Flags &flags)
{
    // Each bool goes through the int overload of arg, so {true, false, false} prints as "1 0 0".
    return QStringLiteral("%1 %2 %3").arg(flags.lan1).arg(flags.lan2).arg(flags.wifi);
}

// The six lines one tick is expected to emit when nothing counts as connected: both link values 0,
// then failure instead of live, then the three ports down with an empty address, always in the
// order LAN#1, WireLess#, LAN#2.
const QStringList nothing{"ethernet 0", "wifi 0", "failure", "LAN#1 down []", "WireLess# down []", "LAN#2 down []"};

} // namespace

class TestNetworkMonitor : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void oneTick_data()
    {
        QTest::addColumn<Interfaces>("interfaces");
        QTest::addColumn<QStringList>("emitted");
        QTest::addColumn<QString>("flags"); // LAN#1 LAN#2 wireless

        QTest::newRow("no cable, no Wi-Fi") << Interfaces{} << nothing << "0 0 0";
        // A wired port that is up but not running counts as absent, so the tick looks the same as
        // with an empty list.
        QTest::newRow("Ethernet up but not running")
            << Interfaces{ethernet("enp1s0", 2, {"10.0.0.1"}, upNotRunning)} << nothing << "0 0 0";
        QTest::newRow("Wi-Fi only")
            << Interfaces{wifi("wlp3s0", 4, {"172.16.0.5"})}
            << QStringList{"ethernet 0",   "wifi 1", "live", "LAN#1 down []", "WireLess# up [172.16.0.5]",
                           "LAN#2 down []"}
            << "0 0 1";
        // The rows expect enp3s0 (index 3) as LAN#1 and enp2s0 (index 2) as LAN#2, while the
        // ethernet value stays 1 with two wired ports.
        QTest::newRow("two wired ports and Wi-Fi")
            << Interfaces{ethernet("enp2s0", 2, {"10.0.0.2"}), ethernet("enp3s0", 3, {"10.0.0.3"}),
                          wifi("wlp4s0", 4, {"172.16.0.5"})}
            << QStringList{"ethernet 1",         "wifi 1", "live", "LAN#1 up [10.0.0.3]", "WireLess# up [172.16.0.5]",
                           "LAN#2 up [10.0.0.2]"}
            << "1 1 1";
        QTest::newRow("two addresses under LAN#1: the last listed")
            << Interfaces{ethernet("enp1s0", 2, {"10.0.0.1", "fe80::1", "10.0.0.11"})}
            << QStringList{"ethernet 1", "wifi 0", "live", "LAN#1 up [10.0.0.11]", "WireLess# down []", "LAN#2 down []"}
            << "1 0 0";
        // A running eth0 gives ethernet 1 and live, yet no port takes it and every flag stays 0.
        QTest::newRow("an Ethernet address without a port name")
            << Interfaces{ethernet("eth0", 2, {"10.0.0.2"})}
            << QStringList{"ethernet 1", "wifi 0", "live", "LAN#1 down []", "WireLess# down []", "LAN#2 down []"}
            << "0 0 0";
    }

    // Sets the source before the log connects and then calls NetworkHeartbeatTickTimer once
    // directly, so the log holds exactly one tick's output and the flags are read after it.
    void oneTick()
    {
        QFETCH(Interfaces, interfaces);
        QFETCH(QStringList, emitted);
        QFETCH(QString, flags);

        NetworkMonitor monitor;
        monitor.setInterfaceSource(source(interfaces));
        SignalLog log(&monitor);
        monitor.NetworkHeartbeatTickTimer();
        QCOMPARE(log.lines, emitted);
        QCOMPARE(text(flagsOf(monitor)), flags);
    }

    // A source alone neither emits anything nor sets a flag, even with a running Wi-Fi interface
    // in the feed.
    void nothingBeforeTheFirstTick()
    {
        NetworkMonitor monitor;
        monitor.setInterfaceSource(source({wifi("wlp3s0", 4, {"172.16.0.5"})}));
        SignalLog log(&monitor);
        QCOMPARE(text(flagsOf(monitor)), QStringLiteral("0 0 0"));
        QVERIFY(log.lines.isEmpty());
    }

    // The timer drives the ticks, and an unchanged state is published again every
    // time: two link counts, live or failure, three ports.
    void sameStateTickAfterTick()
    {
        NetworkMonitor monitor;
        monitor.setInterfaceSource(source({ethernet("enp1s0", 2, {"10.0.0.1"})}));
        // A short poll interval, so ten timer ticks arrive well inside the wait.
        monitor.setPollInterval(5);
        SignalLog log(&monitor);
        // Each tick emits six lines, so sixty lines mean at least ten ticks; the timeout allows
        // for a busy machine.
        QTRY_VERIFY_WITH_TIMEOUT(log.lines.size() >= 10 * 6, patience::busyMachineMs);
        const QStringList first = log.lines.mid(0, 6);
        // Index 3 is the LAN#1 line, after the two link values and live or failure.
        QCOMPARE(first.at(3), QStringLiteral("LAN#1 up [10.0.0.1]"));
        for (int tick = 1; tick < 10; ++tick)
            QCOMPARE(log.lines.mid(tick * 6, 6), first);
    }

    void flagsFollowTheLinks()
    {
        // Declared before the monitor so it outlives it; the source lambda holds it by reference,
        // and changes between ticks reach the next tick.
        Interfaces current{ethernet("enp2s0", 2, {"10.0.0.2"}), ethernet("enp3s0", 3, {"10.0.0.3"}),
                           wifi("wlp4s0", 4, {"172.16.0.5"})};
        NetworkMonitor monitor;
        monitor.setInterfaceSource([&current] { return current; });
        monitor.NetworkHeartbeatTickTimer();
        QCOMPARE(text(flagsOf(monitor)), QStringLiteral("1 1 1"));

        // Index 1 is enp3s0, which one tick publishes as LAN#1.
        current[1].flags = upNotRunning; // cable out of LAN#1, Wi-Fi gone; LAN#2 stays
        current[2].flags = upNotRunning;
        monitor.NetworkHeartbeatTickTimer();
        QCOMPARE(text(flagsOf(monitor)), QStringLiteral("0 1 0"));

        // An empty list drops every flag back to 0.
        current = {};
        monitor.NetworkHeartbeatTickTimer();
        QCOMPARE(text(flagsOf(monitor)), QStringLiteral("0 0 0"));
    }

    // Each pair is index=led, with 0 for the first port and 1 for the second; the pairs come out
    // in ascending index because QMap iterates in key order.
    void adapterMap_data()
    {
        QTest::addColumn<Interfaces>("interfaces");
        QTest::addColumn<QString>("map"); // "index=led ..."

        // The interfaces are up but not running and hold no address, so only the two names and the
        // type can decide the map; the rows show the readable name decides, e.g. name "x" with
        // "enp0s2" gives 5=1.
        const auto wired = [](const QString &name, const QString &readable, int index) {
            return interface(name, readable, index, QNetworkInterface::Ethernet, upNotRunning, {});
        };
        QTest::newRow("enp3s0 is the first port") << Interfaces{wired("enp3s0", "enp3s0", 3)} << "3=0";
        QTest::newRow("ethernet ending in 2 is the second")
            << Interfaces{wired("ethernet_b", "Ethernet 2", 7)} << "7=1";
        QTest::newRow("ethernet ending in 3 is the first") << Interfaces{wired("ethernet_c", "Ethernet 3", 7)} << "7=0";
        QTest::newRow("ethernet ending in a letter is the first")
            << Interfaces{wired("ethernet_a", "Ethernet", 7)} << "7=0";
        // Per the row name, a decimal digit two from outside ASCII also selects the second port.
        QTest::newRow("any decimal two counts")
            << Interfaces{wired("ethernet_d", QStringLiteral("Ethernet ") + QChar(0x0662), 7)} << "7=1";
        QTest::newRow("enp ending in 2 is the second") << Interfaces{wired("x", "enp0s2", 5)} << "5=1";
        QTest::newRow("eth0 fits no rule") << Interfaces{wired("eth0", "eth0", 2)} << "";
        QTest::newRow("Wi-Fi gets no entry") << Interfaces{wifi("enpwifi2", 4, {})} << "";
        // Both entries carry index 2: enp1s0 first writes 0, then "Ethernet 2" writes 1, leaving
        // 2=1.
        QTest::newRow("a repeated index: the later wins")
            << Interfaces{wired("enp1s0", "enp1s0", 2), wired("ethernet_b", "Ethernet 2", 2)} << "2=1";
        QTest::newRow("two ports") << Interfaces{wired("enp2s0", "enp2s0", 2), wired("enp3s2", "enp3s2", 3)}
                                   << "2=0 3=1";
    }

    void adapterMap()
    {
        QFETCH(Interfaces, interfaces);
        QFETCH(QString, map);

        Interfaces current = interfaces;
        NetworkAdapters adapters([&current] { return current; });
        adapters.fillDataIntoMap();
        QStringList entries;
        const QMap<int, CORRESPONDING_LED> leds = adapters.interfaceLeds();
        for (auto entry = leds.cbegin(); entry != leds.cend(); ++entry)
            entries << QStringLiteral("%1=%2").arg(entry.key()).arg(int(entry.value()));
        QCOMPARE(entries.join(QLatin1Char(' ')), map);

        current = {}; // a refill starts from an empty map
        adapters.fillDataIntoMap();
        QVERIFY(adapters.interfaceLeds().isEmpty());
    }
};

// Runs without a GUI; the QTRY macros spin the event loop that drives the monitor's timer.
QTEST_GUILESS_MAIN(TestNetworkMonitor)
#include "tst_networkmonitor.moc"
