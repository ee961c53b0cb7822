// The local address and the port names, computed from interface lists fed in
// place of the machine's (a Wi-Fi interface cannot be made on a test machine).

#include "interfacefeed.h"
#include "network/vyxipaddress.h"

#include <QTest>

using playerfailover::VYXIPAddress;

namespace {

using namespace interfacefeed;

VYXIPAddress fed(const Interfaces &interfaces)
{
    return VYXIPAddress(source(interfaces));
}

// "name=address" lines, sorted, so port maps compare whole.
QStringList portLines(const QMultiMap<QString, QHostAddress> &networks)
{
    QStringList lines;
    for (auto it = networks.cbegin(); it != networks.cend(); ++it)
        lines.append(it.key() + QLatin1Char('=') + it.value().toString());
    lines.sort();
    return lines;
}

} // namespace

class TestVyxIpAddress : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void localAddress_data()
    {
        QTest::addColumn<Interfaces>("interfaces");
        QTest::addColumn<QString>("expected");

        QTest::newRow("nothing") << Interfaces{} << "0.0.0.0";
        QTest::newRow("one address") << Interfaces{ethernet("enp1s0", 2, {"192.168.1.10"})} << "192.168.1.10";
        QTest::newRow("two addresses: the second wins")
            << Interfaces{ethernet("enp1s0", 2, {"192.168.1.10", "fe80::1", "192.168.1.11"})} << "192.168.1.11";
        QTest::newRow("two Ethernet interfaces: the last wins")
            << Interfaces{ethernet("enp1s0", 2, {"10.0.0.1"}), ethernet("enp2s0", 3, {"10.0.0.2"})} << "10.0.0.2";
        QTest::newRow("Ethernet before Wi-Fi")
            << Interfaces{wifi("wlp3s0", 4, {"172.16.0.5"}), ethernet("enp1s0", 2, {"192.168.1.10"})} << "192.168.1.10";
        QTest::newRow("cable unplugged: Wi-Fi")
            << Interfaces{ethernet("enp1s0", 2, {"192.168.1.10"}, upNotRunning), wifi("wlp3s0", 4, {"172.16.0.5"})}
            << "172.16.0.5";
        QTest::newRow("up but not running")
            << Interfaces{ethernet("enp1s0", 2, {"192.168.1.10"}, upNotRunning)} << "0.0.0.0";
        QTest::newRow("running without multicast")
            << Interfaces{ethernet("enp1s0", 2, {"192.168.1.10"}, noMulticast)} << "0.0.0.0";
        QTest::newRow("running, multicast, not flagged up") << Interfaces{ethernet(
            "enp1s0", 2, {"192.168.1.10"}, QNetworkInterface::IsRunning | QNetworkInterface::CanMulticast)}
                                                            << "192.168.1.10";
        QTest::newRow("other types ignored")
            << Interfaces{interface("lo", "lo", 1, QNetworkInterface::Loopback, active, {"127.0.0.1"}),
                          interface("tun0", "tun0", 5, QNetworkInterface::Virtual, active, {"10.8.0.1"})}
            << "0.0.0.0";
        QTest::newRow("IPv6 only") << Interfaces{ethernet("enp1s0", 2, {"2001:db8::5"})} << "0.0.0.0";
    }

    void localAddress()
    {
        QFETCH(Interfaces, interfaces);
        QFETCH(QString, expected);
        VYXIPAddress address = fed(interfaces);
        QCOMPARE(QHostAddress(address.getIP()).toString(), expected);
    }

    void activeNetworksPerType()
    {
        VYXIPAddress address = fed({ethernet("enp1s0", 2, {"192.168.1.10"}), wifi("wlp3s0", 4, {"172.16.0.5"}),
                                    wifi("wlp4s0", 6, {"172.16.0.6"}, upNotRunning)});
        const auto networks = address.getActiveNetworks();
        QCOMPARE(networks.size(), 2);
        QCOMPARE(networks.value(QNetworkInterface::Ethernet), QHostAddress("192.168.1.10"));
        QCOMPARE(networks.value(QNetworkInterface::Wifi), QHostAddress("172.16.0.5"));
    }

    void portNames_data()
    {
        QTest::addColumn<Interfaces>("interfaces");
        QTest::addColumn<QStringList>("expected");

        QTest::newRow("two enp: lower index is LAN#2")
            << Interfaces{ethernet("enp3s0", 3, {"10.0.0.3"}), ethernet("enp2s0", 2, {"10.0.0.2"})}
            << QStringList{"LAN#1=10.0.0.3", "LAN#2=10.0.0.2"};
        QTest::newRow("one enp is LAN#1")
            << Interfaces{ethernet("enp2s0", 2, {"10.0.0.2"})} << QStringList{"LAN#1=10.0.0.2"};
        QTest::newRow("three enp: the third keeps LAN#1")
            << Interfaces{ethernet("enp2s0", 2, {"10.0.0.2"}), ethernet("enp3s0", 3, {"10.0.0.3"}),
                          ethernet("enp4s0", 4, {"10.0.0.4"})}
            << QStringList{"LAN#1=10.0.0.3", "LAN#1=10.0.0.4", "LAN#2=10.0.0.2"};
        QTest::newRow("ethernet ending in a letter is LAN#1")
            << Interfaces{interface("ethernet_a", "Ethernet", 7, QNetworkInterface::Ethernet, active, {"10.0.0.7"})}
            << QStringList{"LAN#1=10.0.0.7"};
        QTest::newRow("ethernet ending in 2 is LAN#2")
            << Interfaces{interface("ethernet_b", "Ethernet 2", 7, QNetworkInterface::Ethernet, active, {"10.0.0.7"})}
            << QStringList{"LAN#2=10.0.0.7"};
        QTest::newRow("ethernet ending in 3 has no port")
            << Interfaces{interface("ethernet_c", "Ethernet 3", 7, QNetworkInterface::Ethernet, active, {"10.0.0.7"})}
            << QStringList{};
        QTest::newRow("ethernet with an empty readable name is LAN#1")
            << Interfaces{interface("ethernet_d", "", 7, QNetworkInterface::Ethernet, active, {"10.0.0.7"})}
            << QStringList{"LAN#1=10.0.0.7"};
        QTest::newRow("the ethernet rule is case-sensitive")
            << Interfaces{interface("Ethernet0", "Ethernet 3", 7, QNetworkInterface::Ethernet, active, {"10.0.0.7"})}
            << QStringList{};
        QTest::newRow("the ethernet rule comes before enp")
            << Interfaces{interface("ethernet_e", "enp 3", 7, QNetworkInterface::Ethernet, active, {"10.0.0.7"})}
            << QStringList{};
        QTest::newRow("two ethernet: the lower index becomes LAN#2 whatever its digit")
            << Interfaces{interface("ethernet_f", "Ethernet", 5, QNetworkInterface::Ethernet, active, {"10.0.0.5"}),
                          interface("ethernet_g", "Ethernet 2", 7, QNetworkInterface::Ethernet, active, {"10.0.0.7"})}
            << QStringList{"LAN#1=10.0.0.7", "LAN#2=10.0.0.5"};
        QTest::newRow("eth0 matches no rule") << Interfaces{ethernet("eth0", 2, {"10.0.0.2"})} << QStringList{};
        QTest::newRow("a stopped port still counts for the order")
            << Interfaces{ethernet("enp2s0", 2, {"10.0.0.2"}, upNotRunning), ethernet("enp3s0", 3, {"10.0.0.3"})}
            << QStringList{"LAN#1=10.0.0.3"};
        QTest::newRow("every IPv4 address of a port")
            << Interfaces{ethernet("enp2s0", 2, {"10.0.0.2", "fe80::2", "10.0.0.22"})}
            << QStringList{"LAN#1=10.0.0.2", "LAN#1=10.0.0.22"};
        QTest::newRow("Wi-Fi is WireLess#")
            << Interfaces{wifi("wlp3s0", 4, {"172.16.0.5"}), wifi("wlp5s0", 8, {"172.16.0.8"}, upNotRunning)}
            << QStringList{"WireLess#=172.16.0.5"};
        QTest::newRow("a Wi-Fi named like a wired port stays WireLess#")
            << Interfaces{wifi("enpwifi", 4, {"172.16.0.5"}), ethernet("enp2s0", 2, {"10.0.0.2"})}
            << QStringList{"LAN#1=10.0.0.2", "WireLess#=172.16.0.5"};
    }

    void portNames()
    {
        QFETCH(Interfaces, interfaces);
        QFETCH(QStringList, expected);
        VYXIPAddress address = fed(interfaces);
        address.fillDataIntoMap();
        QCOMPARE(portLines(address.getAllActiveNetworks()), expected);
    }

    void portNamesNeedTheMap()
    {
        const Interfaces interfaces{ethernet("enp2s0", 2, {"10.0.0.2"}), wifi("wlp3s0", 4, {"172.16.0.5"})};
        VYXIPAddress address = fed(interfaces);
        QCOMPARE(portLines(address.getAllActiveNetworks()), QStringList{"WireLess#=172.16.0.5"});

        address.fillDataIntoMap();
        QCOMPARE(portLines(address.getAllActiveNetworks()), (QStringList{"LAN#1=10.0.0.2", "WireLess#=172.16.0.5"}));
    }

    void refillForgetsVanishedInterfaces()
    {
        Interfaces current{ethernet("enp2s0", 2, {"10.0.0.2"}), ethernet("enp3s0", 3, {"10.0.0.3"})};
        VYXIPAddress address([&current] { return current; });
        address.fillDataIntoMap();
        QCOMPARE(portLines(address.getAllActiveNetworks()), (QStringList{"LAN#1=10.0.0.3", "LAN#2=10.0.0.2"}));

        current.removeFirst();
        address.fillDataIntoMap();
        QCOMPARE(portLines(address.getAllActiveNetworks()), QStringList{"LAN#1=10.0.0.3"});
    }

    void ledNames_data()
    {
        QTest::addColumn<int>("led");
        QTest::addColumn<QString>("expected");
        QTest::newRow("first wired port") << 0 << "LAN#1";
        QTest::newRow("second wired port") << 1 << "LAN#2";
        QTest::newRow("wireless port") << 2 << "WireLess#";
        QTest::newRow("unknown leaves the text") << 3 << "unchanged";
        QTest::newRow("negative leaves the text") << -1 << "unchanged";
    }

    void ledNames()
    {
        QFETCH(int, led);
        QFETCH(QString, expected);
        QString name = QStringLiteral("unchanged");
        VYXIPAddress address = fed({});
        address.convertCorrespondingLedToString(CORRESPONDING_LED(led), name);
        QCOMPARE(name, expected);
    }
};

QTEST_APPLESS_MAIN(TestVyxIpAddress)
#include "tst_vyxipaddress.moc"
