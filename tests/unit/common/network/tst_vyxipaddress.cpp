// The local address and the port names, computed from interface lists fed in
// place of the machine's (a Wi-Fi interface cannot be made on a test machine), and the
// route of the announcements read from the kernel's routing table.

#include "interfacefeed.h"
#include "network/vyxipaddress.h"

#include <QTest>

using playerfailover::VYXIPAddress;

namespace {

using namespace interfacefeed;

// Builds a VYXIPAddress that reads only the given interface list and whose own-address anchors
// hold only the given pair addresses, so each row's result depends on nothing on the machine. Each
// pair address becomes its IPv4 number, and the lambda keeps its own copy of the list, so it stays
// valid after this call returns.
VYXIPAddress fed(const Interfaces &interfaces, const QStringList &pairAddresses = {})
{
    QList<quint32> pairs;
    for (const QString &address : pairAddresses)
        pairs << QHostAddress(address).toIPv4Address();
    return VYXIPAddress(source(interfaces), [pairs] { return OwnAddressRule::Anchors{pairs, {}}; });
}

// "name=address" lines, sorted, so port maps compare whole.
QStringList portLines(const QMultiMap<QString, QHostAddress> &networks)
{
    QStringList lines;
    for (auto it = networks.cbegin(); it != networks.cend(); ++it)
        lines.append(it.key() + QLatin1Char('=') + it.value().toString());
    // Sorting makes the comparison independent of the map's iteration order. A multimap can hold
    // several addresses under one name, as "LAN#1" does in the three-port and several-address
    // rows.
    lines.sort();
    return lines;
}

} // namespace

// Covers the choice of the local address, the interface the kernel's routing table gives for the
// announcements, the active address per interface type, the port names and the LED names.
class TestVyxIpAddress : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each row gives the interfaces, the pair table's addresses and the expected "address
    // interface: reason" line. Together the rows show the order of preference: the pair's subnet
    // first, then the announcements' route, then the first running interface, with Ethernet before
    // Wi-Fi.
    void localAddress_data()
    {
        QTest::addColumn<Interfaces>("interfaces");
        QTest::addColumn<QStringList>("pairAddresses");
        QTest::addColumn<QString>("expected"); // "address interface: reason"

        const QString first = "the first interface";
        const QString route = "the route of the announcements";
        const QString pairSubnet = "the subnet of the pair table's players";
        const QStringList pair{"10.43.21.11", "10.43.21.12"};
        QTest::newRow("nothing") << Interfaces{} << QStringList{}
                                 << "0.0.0.0 : no running Ethernet or Wi-Fi interface has an IPv4 address";
        QTest::newRow("one address") << Interfaces{ethernet("enp1s0", 2, {"192.168.1.10"})} << QStringList{}
                                     << "192.168.1.10 enp1s0: " + first;
        // Of one interface's IPv4 addresses the last listed is taken, and the IPv6 address between
        // them is skipped.
        QTest::newRow("two addresses: the second wins")
            << Interfaces{ethernet("enp1s0", 2, {"192.168.1.10", "fe80::1", "192.168.1.11"})} << QStringList{}
            << "192.168.1.11 enp1s0: " + first;
        // The order comes from the index, not from the list: enp2s0 is listed first but has index
        // 3, so enp1s0 with index 2 wins.
        QTest::newRow("two Ethernet interfaces: the lowest index wins")
            << Interfaces{ethernet("enp2s0", 3, {"10.0.0.2"}), ethernet("enp1s0", 2, {"10.0.0.1"})} << QStringList{}
            << "10.0.0.1 enp1s0: " + first;
        QTest::newRow("the announcements' route")
            << Interfaces{ethernet("enp1s0", 2, {"10.0.0.1"}),
                          withAnnouncementRoute(ethernet("enx0c37", 7, {"10.9.0.7"}))}
            << QStringList{} << "10.9.0.7 enx0c37: " + route;
        QTest::newRow("a second interface with the announcements' route: the pair's subnet wins")
            << Interfaces{ethernet("enp1s0", 2, {"10.43.21.12/24"}),
                          withAnnouncementRoute(ethernet("enp2s0", 3, {"192.168.77.11/24"}))}
            << pair << "10.43.21.12 enp1s0: " + pairSubnet;
        // The /16 prefix on the Wi-Fi address still covers 10.43.21.x, so the subnet rule outranks
        // both the index order and Ethernet before Wi-Fi.
        QTest::newRow("the pair's subnet on a later interface and on Wi-Fi")
            << Interfaces{ethernet("enp1s0", 2, {"192.168.77.11/24"}), wifi("wlp3s0", 4, {"10.43.21.12/16"})} << pair
            << "10.43.21.12 wlp3s0: " + pairSubnet;
        QTest::newRow("of two subnets on one port, the pair's, though listed first")
            << Interfaces{ethernet("enp1s0", 2, {"10.43.21.12/24", "172.16.0.5/24"})} << pair
            << "10.43.21.12 enp1s0: " + pairSubnet;
        // Both addresses share the pair's subnet, and the later one is taken, as with two plain
        // addresses.
        QTest::newRow("a renewed lease beside the old one: the new")
            << Interfaces{ethernet("enp1s0", 2, {"10.43.21.12/24", "10.43.21.31/24"})} << pair
            << "10.43.21.31 enp1s0: " + pairSubnet;
        QTest::newRow("the subnet holding more of the pair")
            << Interfaces{ethernet("enp1s0", 2, {"10.43.22.12/24"}), ethernet("enp2s0", 3, {"10.43.21.12/24"})}
            << QStringList{"10.43.22.1", "10.43.21.11", "10.43.21.13"} << "10.43.21.12 enp2s0: " + pairSubnet;
        QTest::newRow("the pair elsewhere: the announcements' route")
            << Interfaces{ethernet("enp1s0", 2, {"10.1.0.12/24"}),
                          withAnnouncementRoute(ethernet("enp2s0", 3, {"10.2.0.5/24"}))}
            << pair << "10.2.0.5 enp2s0: " + route;
        QTest::newRow("an unknown prefix holds its own address only")
            << Interfaces{ethernet("enp1s0", 2, {"10.43.21.12"}), ethernet("enp2s0", 3, {"10.43.21.99"})}
            << QStringList{"10.43.21.99"} << "10.43.21.99 enp2s0: " + pairSubnet;
        // An interface that is not running is skipped even though it holds the pair's subnet, and
        // the choice falls to the first-interface rule.
        QTest::newRow("the pair's port unplugged: another")
            << Interfaces{ethernet("enp1s0", 2, {"10.43.21.12/24"}, upNotRunning),
                          ethernet("enp2s0", 3, {"192.168.77.11/24"})}
            << pair << "192.168.77.11 enp2s0: " + first;
        QTest::newRow("Ethernet before Wi-Fi")
            << Interfaces{wifi("wlp3s0", 2, {"172.16.0.5"}), ethernet("enp1s0", 4, {"192.168.1.10"})} << QStringList{}
            << "192.168.1.10 enp1s0: " + first;
        QTest::newRow("cable unplugged: Wi-Fi")
            << Interfaces{ethernet("enp1s0", 2, {"192.168.1.10"}, upNotRunning), wifi("wlp3s0", 4, {"172.16.0.5"})}
            << QStringList{} << "172.16.0.5 wlp3s0: " + first;
        // Both running and multicast are required, as this row and the next show. The row after
        // them shows that the up flag alone is not.
        QTest::newRow("up but not running")
            << Interfaces{ethernet("enp1s0", 2, {"192.168.1.10"}, upNotRunning)} << QStringList{}
            << "0.0.0.0 : no running Ethernet or Wi-Fi interface has an IPv4 address";
        QTest::newRow("running without multicast")
            << Interfaces{ethernet("enp1s0", 2, {"192.168.1.10"}, noMulticast)} << QStringList{}
            << "0.0.0.0 : no running Ethernet or Wi-Fi interface has an IPv4 address";
        QTest::newRow("running, multicast, not flagged up") << Interfaces{ethernet(
            "enp1s0", 2, {"192.168.1.10"}, QNetworkInterface::IsRunning | QNetworkInterface::CanMulticast)}
                                                            << QStringList{} << "192.168.1.10 enp1s0: " + first;
        // Loopback and virtual interfaces are never candidates, even when the loopback address is
        // itself a pair address.
        QTest::newRow("other types ignored")
            << Interfaces{interface("lo", "lo", 1, QNetworkInterface::Loopback, active, {"127.0.0.1"}),
                          interface("tun0", "tun0", 5, QNetworkInterface::Virtual, active, {"10.8.0.1"})}
            << QStringList{"127.0.0.1"} << "0.0.0.0 : no running Ethernet or Wi-Fi interface has an IPv4 address";
        QTest::newRow("IPv6 only") << Interfaces{ethernet("enp1s0", 2, {"2001:db8::5"})} << QStringList{}
                                   << "0.0.0.0 : no running Ethernet or Wi-Fi interface has an IPv4 address";
    }

    // Formats the choice in the same way as the row's expected line. It also checks that getIP
    // returns the very address ownAddress chose.
    void localAddress()
    {
        QFETCH(Interfaces, interfaces);
        QFETCH(QStringList, pairAddresses);
        QFETCH(QString, expected);
        VYXIPAddress address = fed(interfaces, pairAddresses);
        const OwnAddressRule::Choice choice = address.ownAddress();
        // The choice holds the address as an IPv4 number, so it is turned back into a QHostAddress
        // for printing. describe gives the text of the reason.
        QCOMPARE(QStringLiteral("%1 %2: %3")
                     .arg(QHostAddress(choice.address).toString(), choice.interfaceName,
                          QString::fromLatin1(OwnAddressRule::describe(choice.reason))),
                 expected);
        QCOMPARE(address.getIP(), choice.address);
    }

    // The service's own address follows the pair table it took, in every object made afterwards.
    void theProcessWidePairAddresses()
    {
        const auto interfaces = source(
            {ethernet("enp1s0", 2, {"192.168.77.11/24"}), ethernet("enp2s0", 3, {"10.43.21.12/24"})});
        // The zero in the list is dropped: the next line shows the anchors keep only 10.43.21.11.
        OwnAddressRule::setPairAddresses({QHostAddress("10.43.21.11").toIPv4Address(), 0});
        QCOMPARE(OwnAddressRule::anchors().pairAddresses, QList<quint32>{QHostAddress("10.43.21.11").toIPv4Address()});
        QCOMPARE(QHostAddress(VYXIPAddress(interfaces).getIP()), QHostAddress("10.43.21.12"));
        // Clearing the list brings back the first-interface rule and leaves no process-wide state
        // behind for later tests.
        OwnAddressRule::setPairAddresses({});
        QCOMPARE(QHostAddress(VYXIPAddress(interfaces).getIP()), QHostAddress("192.168.77.11"));
    }

    // The tables follow the kernel's tab-separated routing-table text with a header line. The
    // expected value is the interface whose route the group address takes, or empty when none
    // does.
    void routeFromTheKernelsTable_data()
    {
        QTest::addColumn<QByteArray>("table");
        QTest::addColumn<QString>("expected");
        const QByteArray header =
            "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";
        const QByteArray pairLan = "enp1s0\t00152B0A\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n";
        const QByteArray groupRoute = "enp1s0\t000000EF\t00000000\t0001\t0\t0\t0\t000000FF\t0\t0\t0\n";
        const QByteArray defaultRoute = "enp2s0\t00000000\t014DA8C0\t0003\t0\t0\t0\t00000000\t0\t0\t0\n";
        // The only route is for another network, so nothing holds the group.
        QTest::newRow("no route holds it") << header + pairLan << "";
        QTest::newRow("the default route") << header + pairLan + defaultRoute << "enp2s0";
        // The route of the group wins although it is listed after the default route, so listing
        // order does not decide.
        QTest::newRow("a route of the group before the default route")
            << header + defaultRoute + groupRoute + pairLan << "enp1s0";
        // Two default routes differ only in the metric column, 600 against 100, and the lower one
        // wins although it is listed second.
        QTest::newRow("the lowest metric") << header
                                                  + "wlp3s0\t00000000\t0101A8C0\t0003\t0\t0\t600\t00000000\t0\t0\t0\n"
                                                    "enp1s0\t00000000\t0101A8C0\t0003\t0\t0\t100\t00000000\t0\t0\t0\n"
                                           << "enp1s0";
        // Flags 0002 lack the 0001 bit that the other rows carry, and such a route is ignored.
        QTest::newRow("a route that is not up")
            << header + "enp2s0\t00000000\t014DA8C0\t0002\t0\t0\t0\t00000000\t0\t0\t0\n"
            << "";
        // Text without a header or valid fields yields an empty name, not an error.
        QTest::newRow("garbage") << QByteArray("enp2s0 zz\n\n\t\n") << "";
    }

    void routeFromTheKernelsTable()
    {
        QFETCH(QByteArray, table);
        QFETCH(QString, expected);
        QCOMPARE(NetworkInterfaceRecord::routeInterface(table, QHostAddress("239.255.43.21").toIPv4Address()),
                 expected);
    }

    // Yields one address per interface type. The second Wi-Fi is not running and is left out, so
    // only two entries remain.
    void activeNetworksPerType()
    {
        VYXIPAddress address = fed({ethernet("enp1s0", 2, {"192.168.1.10"}), wifi("wlp3s0", 4, {"172.16.0.5"}),
                                    wifi("wlp4s0", 6, {"172.16.0.6"}, upNotRunning)});
        const auto networks = address.getActiveNetworks();
        QCOMPARE(networks.size(), 2);
        QCOMPARE(networks.value(QNetworkInterface::Ethernet), QHostAddress("192.168.1.10"));
        QCOMPARE(networks.value(QNetworkInterface::Wifi), QHostAddress("172.16.0.5"));
    }

    // Port names come from interface names and indexes. For enp ports the lower index is LAN#2.
    // For names starting with "ethernet" the readable name decides, and a Wi-Fi is named by its
    // type alone.
    void portNames_data()
    {
        QTest::addColumn<Interfaces>("interfaces");
        QTest::addColumn<QStringList>("expected");

        // enp2s0 has the lower index, 2, and becomes LAN#2 although it is listed second. The other
        // port is LAN#1.
        QTest::newRow("two enp: lower index is LAN#2")
            << Interfaces{ethernet("enp3s0", 3, {"10.0.0.3"}), ethernet("enp2s0", 2, {"10.0.0.2"})}
            << QStringList{"LAN#1=10.0.0.3", "LAN#2=10.0.0.2"};
        QTest::newRow("one enp is LAN#1")
            << Interfaces{ethernet("enp2s0", 2, {"10.0.0.2"})} << QStringList{"LAN#1=10.0.0.2"};
        // Only the lowest index gets LAN#2, and both other ports are LAN#1.
        QTest::newRow("three enp: the third keeps LAN#1")
            << Interfaces{ethernet("enp2s0", 2, {"10.0.0.2"}), ethernet("enp3s0", 3, {"10.0.0.3"}),
                          ethernet("enp4s0", 4, {"10.0.0.4"})}
            << QStringList{"LAN#1=10.0.0.3", "LAN#1=10.0.0.4", "LAN#2=10.0.0.2"};
        // For the ethernet rule the readable name's last character decides: "2" gives LAN#2, "3"
        // gives no port, and a letter or an empty name gives LAN#1.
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
        // "Ethernet0" with a capital E misses the ethernet rule, does not start with enp either,
        // and so gets no port.
        QTest::newRow("the ethernet rule is case-sensitive")
            << Interfaces{interface("Ethernet0", "Ethernet 3", 7, QNetworkInterface::Ethernet, active, {"10.0.0.7"})}
            << QStringList{};
        // The ethernet rule takes the interface first, and its readable name ends in 3, so the
        // "enp" in that name never counts.
        QTest::newRow("the ethernet rule comes before enp")
            << Interfaces{interface("ethernet_e", "enp 3", 7, QNetworkInterface::Ethernet, active, {"10.0.0.7"})}
            << QStringList{};
        // With two ethernet ports the index overrides the digit: index 5 with the readable name
        // "Ethernet" becomes LAN#2, and index 7 becomes LAN#1.
        QTest::newRow("two ethernet: the lower index becomes LAN#2 whatever its digit")
            << Interfaces{interface("ethernet_f", "Ethernet", 5, QNetworkInterface::Ethernet, active, {"10.0.0.5"}),
                          interface("ethernet_g", "Ethernet 2", 7, QNetworkInterface::Ethernet, active, {"10.0.0.7"})}
            << QStringList{"LAN#1=10.0.0.7", "LAN#2=10.0.0.5"};
        QTest::newRow("eth0 matches no rule") << Interfaces{ethernet("eth0", 2, {"10.0.0.2"})} << QStringList{};
        // The stopped enp2s0 still holds the lower index, so enp3s0 is LAN#1 and no LAN#2 entry
        // appears.
        QTest::newRow("a stopped port still counts for the order")
            << Interfaces{ethernet("enp2s0", 2, {"10.0.0.2"}, upNotRunning), ethernet("enp3s0", 3, {"10.0.0.3"})}
            << QStringList{"LAN#1=10.0.0.3"};
        QTest::newRow("every IPv4 address of a port")
            << Interfaces{ethernet("enp2s0", 2, {"10.0.0.2", "fe80::2", "10.0.0.22"})}
            << QStringList{"LAN#1=10.0.0.2", "LAN#1=10.0.0.22"};
        QTest::newRow("Wi-Fi is WireLess#")
            << Interfaces{wifi("wlp3s0", 4, {"172.16.0.5"}), wifi("wlp5s0", 8, {"172.16.0.8"}, upNotRunning)}
            << QStringList{"WireLess#=172.16.0.5"};
        // The type decides: "enpwifi" is a Wi-Fi and is named WireLess#, and it does not take part
        // in the enp order, so enp2s0 is LAN#1.
        QTest::newRow("a Wi-Fi named like a wired port stays WireLess#")
            << Interfaces{wifi("enpwifi", 4, {"172.16.0.5"}), ethernet("enp2s0", 2, {"10.0.0.2"})}
            << QStringList{"LAN#1=10.0.0.2", "WireLess#=172.16.0.5"};
    }

    // fillDataIntoMap has to run before getAllActiveNetworks for the wired names to appear, as
    // portNamesNeedTheMap shows.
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
        // Before the fill only the Wi-Fi entry is listed, and the wired name appears only after
        // it.
        QCOMPARE(portLines(address.getAllActiveNetworks()), QStringList{"WireLess#=172.16.0.5"});

        address.fillDataIntoMap();
        QCOMPARE(portLines(address.getAllActiveNetworks()), (QStringList{"LAN#1=10.0.0.2", "WireLess#=172.16.0.5"}));
    }

    void refillForgetsVanishedInterfaces()
    {
        Interfaces current{ethernet("enp2s0", 2, {"10.0.0.2"}), ethernet("enp3s0", 3, {"10.0.0.3"})};
        // The lambda captures current by reference, so each fill reads the list as it is at that
        // moment.
        VYXIPAddress address([&current] { return current; });
        address.fillDataIntoMap();
        QCOMPARE(portLines(address.getAllActiveNetworks()), (QStringList{"LAN#1=10.0.0.3", "LAN#2=10.0.0.2"}));

        // After enp2s0 is removed, enp3s0 stays LAN#1 and the LAN#2 entry is gone, so a fill
        // replaces the map and does not merge into it.
        current.removeFirst();
        address.fillDataIntoMap();
        QCOMPARE(portLines(address.getAllActiveNetworks()), QStringList{"LAN#1=10.0.0.3"});
    }

    // LEDs 0, 1 and 2 map to the two wired names and the wireless name. Any other value leaves the
    // text as it was.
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
        // An int is cast to the enum, so the values 3 and -1 can reach the conversion.
        address.convertCorrespondingLedToString(CORRESPONDING_LED(led), name);
        QCOMPARE(name, expected);
    }
};

QTEST_APPLESS_MAIN(TestVyxIpAddress)
#include "tst_vyxipaddress.moc"
