// Which sender addresses count as inside this player's own IPv4 subnets.

#include "privatenetwork.h"

#include "ipc/localsubnets.h"

#include <QTest>

namespace {

QNetworkAddressEntry entry(const QString &address, int prefixLength)
{
    QNetworkAddressEntry e;
    e.setIp(QHostAddress(address));
    if (prefixLength >= 0)
        e.setPrefixLength(prefixLength);
    return e;
}

} // namespace

class TestLocalSubnets : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void senders_data()
    {
        QTest::addColumn<QString>("sender");
        QTest::addColumn<bool>("inside");
        QTest::newRow("same /24") << "192.168.7.200" << true;
        QTest::newRow("the player itself") << "192.168.7.20" << true;
        QTest::newRow("next /24") << "192.168.8.1" << false;
        QTest::newRow("second interface's /16") << "172.16.200.3" << true;
        QTest::newRow("outside every subnet") << "8.8.8.8" << false;
        QTest::newRow("IPv4-mapped form") << "::ffff:192.168.7.9" << true;
        // fe80::1 lies inside the listed fe80::2/64 yet counts as outside: only IPv4 subnets are
        // matched.
        QTest::newRow("IPv6 link-local") << "fe80::1" << false;
        QTest::newRow("entry without a netmask: its own address") << "10.9.9.9" << true;
        QTest::newRow("entry without a netmask: a neighbour") << "10.9.9.8" << false;
        QTest::newRow("no address") << "" << false;
    }

    void senders()
    {
        QFETCH(QString, sender);
        QFETCH(bool, inside);
        // The lister stands in for the machine's interfaces, so these rows give the same answers
        // on any host.
        const ipc::LocalSubnets subnets([] {
            return QList<QNetworkAddressEntry>{entry("192.168.7.20", 24), entry("fe80::2", 64), entry("172.16.0.1", 16),
                                               entry("10.9.9.9", -1)};
        });
        QCOMPARE(subnets.contains(QHostAddress(sender)), inside);
    }

    void theMachinesInterfaces()
    {
        QString error;
        QVERIFY2(privatenetwork::addWiredPort(QStringLiteral("enp1s0"), QStringLiteral("peer0"),
                                              QStringLiteral("10.1.0.1/24"), &error),
                 qPrintable(error));
        // Default construction reads the real interfaces, here those of the test's own network
        // namespace.
        const ipc::LocalSubnets subnets;
        QVERIFY(subnets.contains(QHostAddress(QStringLiteral("10.1.0.77"))));
        // The loopback address counts as local as well.
        QVERIFY(subnets.contains(QHostAddress::LocalHost));
        QVERIFY(!subnets.contains(QHostAddress(QStringLiteral("10.1.1.1"))));
        QVERIFY(privatenetwork::ip(
            {QStringLiteral("link"), QStringLiteral("set"), QStringLiteral("enp1s0"), QStringLiteral("down")}));
        // The same object now answers no, so the interfaces are read anew at each lookup rather
        // than once when it was built.
        QVERIFY(!subnets.contains(QHostAddress(QStringLiteral("10.1.0.77"))));
    }
};

VESK_TEST_MAIN_IN_PRIVATE_NETWORK(TestLocalSubnets)
#include "tst_localsubnets.moc"
