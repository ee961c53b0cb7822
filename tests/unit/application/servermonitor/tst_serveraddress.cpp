// The address rules of the server monitor and the readings of ping and route
// answers: pure functions, no traffic.

#include "interfacefeed.h"
#include "servermonitor/routeportfinder.h"
#include "servermonitor/serveraddress.h"
#include "servermonitor/servercheck.h"

#include <QTest>

using namespace serverMonitor;
using interfacefeed::Interfaces;

// Registers the two types so QTest::addColumn and QFETCH can carry them.
Q_DECLARE_METATYPE(ServerAddressKind)
Q_DECLARE_METATYPE(PortLinks)

namespace {

PortLinks portLinks(const QString &lan1, const QString &lan2, const QString &wireless)
{
    PortLinks links;
    links.lan1 = {!lan1.isEmpty(), lan1};
    links.lan2 = {!lan2.isEmpty(), lan2};
    links.wireless = {!wireless.isEmpty(), wireless};
    return links;
}

} // namespace

class TestServerAddress : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A scheme prefix outranks IPv4-with-port, and "www" anywhere or a lower-case top-level label
    // gives a web address; IPv4-shaped text that is not exactly a plain address falls to
    // IPv4WithPort.
    void addressKind_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<ServerAddressKind>("kind");

        QTest::newRow("plain IPv4") << "192.168.1.10" << ServerAddressKind::PlainIPv4;
        QTest::newRow("plain IPv4 on loopback") << "127.0.0.1" << ServerAddressKind::PlainIPv4;
        QTest::newRow("IPv4 with port") << "10.0.0.5:8080" << ServerAddressKind::IPv4WithPort;
        QTest::newRow("IPv4 with port behind a scheme") << "http://10.0.0.5:8080" << ServerAddressKind::WebAddress;
        QTest::newRow("https IPv4") << "https://10.0.0.5" << ServerAddressKind::WebAddress;
        QTest::newRow("www prefix") << "www.example.com" << ServerAddressKind::WebAddress;
        QTest::newRow("name with a short top-level label") << "myserver.local" << ServerAddressKind::WebAddress;
        QTest::newRow("name beginning with http") << "httpserver.lan" << ServerAddressKind::WebAddress;
        QTest::newRow("www anywhere is a web address") << "wwwserver" << ServerAddressKind::WebAddress;
        QTest::newRow("localhost fits no kind") << "localhost" << ServerAddressKind::Unknown;
        QTest::newRow("upper-case top-level label fits no kind") << "Example.COM" << ServerAddressKind::Unknown;
        QTest::newRow("single word") << "server" << ServerAddressKind::Unknown;
        QTest::newRow("empty") << "" << ServerAddressKind::Unknown;
        // The octets are read by shape, not value, so 300 still makes IPv4-like text.
        QTest::newRow("octet above 255 is IPv4-like text") << "192.168.1.300" << ServerAddressKind::IPv4WithPort;
        QTest::newRow("leading blank is not a plain address") << " 10.0.0.5" << ServerAddressKind::IPv4WithPort;
        QTest::newRow("port beyond the range still reads as IPv4 with port")
            << "10.0.0.5:70000" << ServerAddressKind::IPv4WithPort;
    }

    // isServerNameIsWebPage must agree with kindOf, true only for the WebAddress rows.
    void addressKind()
    {
        QFETCH(QString, address);
        QFETCH(ServerAddressKind, kind);
        QCOMPARE(ServerAddress::kindOf(address), kind);
        QCOMPARE(ServerAddress::isServerNameIsWebPage(address), kind == ServerAddressKind::WebAddress);
    }

    // A name without a scheme yields https first, then http; text that begins with http is used as
    // typed, as one URL, even "httpserver.lan", which has no scheme at all.
    void webUrls_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QStringList>("urls");

        QTest::newRow("www") << "www.example.com" << QStringList{"https://www.example.com", "http://www.example.com"};
        QTest::newRow("bare name") << "myserver.local"
                                   << QStringList{"https://myserver.local", "http://myserver.local"};
        QTest::newRow("scheme as typed") << "http://127.0.0.1:8080/health"
                                         << QStringList{"http://127.0.0.1:8080/health"};
        QTest::newRow("https as typed") << "https://secure.example" << QStringList{"https://secure.example"};
        QTest::newRow("http without a scheme as typed") << "httpserver.lan" << QStringList{"httpserver.lan"};
    }

    void webUrls()
    {
        QFETCH(QString, address);
        QFETCH(QStringList, urls);
        QCOMPARE(ServerAddress::webCheckUrls(address), urls);
    }

    // A plain IPv4 address gets the same https-then-http order.
    void plainAddressUrls()
    {
        QCOMPARE(ServerAddress::getHttpURLList("192.168.1.10"),
                 (QStringList{"https://192.168.1.10", "http://192.168.1.10"}));
    }

    void ipAndPort_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("usable");
        QTest::addColumn<QString>("ip");
        QTest::addColumn<int>("port");

        QTest::newRow("with port") << "10.0.0.5:8080" << true << "10.0.0.5" << 8080;
        // A missing port and an explicit :0 both read as 0.
        QTest::newRow("without port") << "10.0.0.5" << true << "10.0.0.5" << 0;
        QTest::newRow("port 0") << "10.0.0.5:0" << true << "10.0.0.5" << 0;
        QTest::newRow("highest port") << "10.0.0.5:65535" << true << "10.0.0.5" << 65535;
        // Only the first address in the text is taken.
        QTest::newRow("first address of two") << "a 1.2.3.4:80 b 5.6.7.8:90" << true << "1.2.3.4" << 80;
        // 65535 is the highest accepted port: 65536 makes the call fail, although the IP part is
        // still written.
        QTest::newRow("one beyond the range") << "10.0.0.5:65536" << false << "10.0.0.5" << -1;
        // 70000 − 65536 = 4464; the row expects the call to fail with -1, not to keep the lower 16
        // bits.
        QTest::newRow("would wrap to 4464") << "10.0.0.5:70000" << false << "10.0.0.5" << -1;
        // Twenty digits exceed even a 64-bit integer; the row still expects failure and -1, with
        // the IP written.
        QTest::newRow("beyond any integer") << "10.0.0.5:99999999999999999999" << false << "10.0.0.5" << -1;
        // Here the IP keeps its starting text, "kept", and the port reads -1.
        QTest::newRow("no address: both kept") << "no address here" << false << "kept" << -1;
    }

    void ipAndPort()
    {
        QFETCH(QString, address);
        QFETCH(bool, usable);
        QFETCH(QString, ip);
        QFETCH(int, port);

        // Both outputs start with known values so that a row can tell an output left alone from
        // one that was written.
        QString foundIp = QStringLiteral("kept");
        int foundPort = -1;
        QCOMPARE(ServerAddress::extractIpAddressAndPort(address, foundIp, foundPort), usable);
        QCOMPARE(foundIp, ip);
        QCOMPARE(foundPort, port);
    }

    // A reply counts only when a line carries both icmp_seq and time; the unreachable line has a
    // sequence but no time, the rtt line has a time but no sequence, and empty output has neither.
    void pingAnswer_data()
    {
        QTest::addColumn<QByteArray>("output");
        QTest::addColumn<bool>("reply");

        QTest::newRow("reply") << QByteArray("PING 127.0.0.1 (127.0.0.1) from 127.0.0.1 : 56(84) bytes of data.\n"
                                             "64 bytes from 127.0.0.1: icmp_seq=1 ttl=64 time=0.054 ms\n")
                               << true;
        QTest::newRow("failed reply line")
            << QByteArray("From 10.0.0.1 icmp_seq=1 Destination Host Unreachable\n") << false;
        QTest::newRow("time without seq") << QByteArray("rtt min/avg/max/mdev time=1ms\n") << false;
        QTest::newRow("nothing") << QByteArray() << false;
    }

    void pingAnswer()
    {
        QFETCH(QByteArray, output);
        QFETCH(bool, reply);
        QCOMPARE(ServerCheck::pingOutputShowsReply(output), reply);
    }

    // The rows expect the port picked from the interface named after "dev", matched through that
    // interface's address to a port that is up in the links; any other case gives an empty string.
    void routePort_data()
    {
        QTest::addColumn<QString>("output");
        QTest::addColumn<PortLinks>("links");
        QTest::addColumn<Interfaces>("interfaces");
        QTest::addColumn<QString>("port");

        using interfacefeed::ethernet;
        using interfacefeed::wifi;
        const Interfaces twoWired{ethernet("enp1s0", 3, {"10.1.0.1"}), ethernet("enp2s0", 2, {"10.2.0.1"})};
        const PortLinks twoUp = portLinks("10.1.0.1", "10.2.0.1", "");

        // The destination lies in LAN#1's range and the source is LAN#2's address, but dev enp2s0
        // decides: LAN#2.
        QTest::newRow("the named interface, not an address that merely appears")
            << "10.1.0.100 dev enp2s0 src 10.2.0.1 uid 0 \n    cache \n"
            << twoUp << twoWired << "LAN#2";
        QTest::newRow("first port") << "10.1.0.7 dev enp1s0 src 10.1.0.1 uid 0 \n" << twoUp << twoWired << "LAN#1";
        // The dev name must match whole, so eth10 is not mistaken for eth1.
        QTest::newRow("eth1 is not eth10")
            << "192.168.1.7 dev eth10 src 192.168.1.5 uid 0 \n"
            << portLinks("10.0.0.1", "192.168.1.5", "")
            << Interfaces{ethernet("eth1", 2, {"10.0.0.1"}), ethernet("eth10", 3, {"192.168.1.5"})} << "LAN#2";
        QTest::newRow("wireless") << "172.16.0.9 via 172.16.0.1 dev wlp3s0 src 172.16.0.5 uid 0 \n"
                                  << portLinks("10.1.0.1", "", "172.16.0.5")
                                  << Interfaces{ethernet("enp1s0", 3, {"10.1.0.1"}), wifi("wlp3s0", 4, {"172.16.0.5"})}
                                  << "WireLess#";
        QTest::newRow("interface holding no port address")
            << "10.9.0.7 dev tun0 src 10.9.0.1 uid 0 \n"
            << twoUp << (twoWired + Interfaces{ethernet("tun0", 9, {"10.9.0.1"})}) << "";
        // enp1s0 is named, but LAN#1 is down in the links, so nothing is returned.
        QTest::newRow("port down") << "10.1.0.7 dev enp1s0 src 10.1.0.1 uid 0 \n"
                                   << portLinks("", "10.2.0.1", "") << twoWired << "";
        QTest::newRow("loopback presented as the first port")
            << "local 127.0.0.1 dev lo table local src 127.0.0.1 uid 0 \n    cache <local> \n"
            << portLinks("127.0.0.1", "", "") << Interfaces{interfacefeed::loopbackAsWiredPort()} << "LAN#1";
        QTest::newRow("no dev in the answer") << "RTNETLINK answers: Network is unreachable\n"
                                              << twoUp << twoWired << "";
        // "dev" with no word after it names no interface, the same as an empty answer.
        QTest::newRow("dev as the last word") << "10.1.0.7 dev" << twoUp << twoWired << "";
        QTest::newRow("empty answer") << "" << twoUp << twoWired << "";
    }

    void routePort()
    {
        QFETCH(QString, output);
        QFETCH(PortLinks, links);
        QFETCH(Interfaces, interfaces);
        QFETCH(QString, port);
        QCOMPARE(RoutePortFinder::portOfRoute(output, links, interfaces), port);
    }
};

QTEST_GUILESS_MAIN(TestServerAddress)
#include "tst_serveraddress.moc"
