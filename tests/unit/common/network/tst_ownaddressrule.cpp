// The own-address rule with what it chooses by beside the interfaces: the pair table's stored
// addresses, or, for a pair table stored without them, the subnet the player keeps; whether
// the choice is on the pair's LAN (the network failover judges from); how the kept subnet
// follows where the partners are heard; and which addresses may be learnt for a partner.

#include "interfacefeed.h"
#include "network/ownaddressrule.h"
#include "network/vyxipaddress.h"

#include <QTest>

using playerfailover::VYXIPAddress;
using namespace interfacefeed;

namespace {

// Parses dotted IPv4 text into the host-order number that the rule's lists and Kept use; text that
// QHostAddress cannot read as IPv4 gives 0.
quint32 ipv4(const QString &address)
{
    return QHostAddress(address).toIPv4Address();
}

// Keeps order and duplicates; an empty list gives an empty list, which the rows use for a pair
// table stored without addresses.
QList<quint32> ipv4s(const QStringList &addresses)
{
    QList<quint32> list;
    for (const QString &address : addresses)
        list << ipv4(address);
    return list;
}

// "address/prefix interface partners|had"; empty for none kept.
OwnAddressRule::Kept kept(const QString &text)
{
    // An empty string stands for nothing kept and gives a default-constructed Kept; describe turns
    // an address of 0 back into an empty string, so expected and actual values round-trip.
    if (text.isEmpty())
        return {};
    const QStringList parts = text.split(QLatin1Char(' '));
    const QString address = parts.at(0);
    return {ipv4(address.section(QLatin1Char('/'), 0, 0)), address.section(QLatin1Char('/'), 1).toInt(), parts.at(1),
            parts.at(2) == QLatin1String("partners")};
}

// Inverse of kept(), so keptSubnetFollowsThePartners can compare each poll's result as text.
QString describe(const OwnAddressRule::Kept &kept)
{
    if (kept.address == 0)
        return {};
    return QStringLiteral("%1/%2 %3 %4")
        .arg(QHostAddress(kept.address).toString())
        .arg(kept.prefixLength)
        .arg(kept.interfaceName, kept.partnersHeard ? QStringLiteral("partners") : QStringLiteral("had"));
}

// The pair's LAN on enp1s0, another LAN on enp2s0.
NetworkInterfaceRecord pairPort(const QStringList &addresses = {"10.43.21.12/24"},
                                QNetworkInterface::InterfaceFlags flags = active)
{
    return ethernet("enp1s0", 2, addresses, flags);
}

NetworkInterfaceRecord otherPort(bool announcementRoute = true)
{
    const NetworkInterfaceRecord port = ethernet("enp2s0", 3, {"192.168.77.11/24"});
    return announcementRoute ? withAnnouncementRoute(port) : port;
}

// One poll of the address watch: the interfaces as they are and where the partners are heard.
struct Poll {
    Interfaces interfaces;
    // Addresses partners were heard from during this poll; empty when none were heard.
    QStringList partnersHeardAt;
    QString kept; // expected afterwards
};

} // namespace

// Needed so QTest::addColumn and QFETCH can carry a QList<Poll> column.
Q_DECLARE_METATYPE(QList<Poll>)

class TestOwnAddressRule : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void choiceAndPairNetwork_data()
    {
        QTest::addColumn<Interfaces>("interfaces");
        QTest::addColumn<QStringList>("pairAddresses");
        QTest::addColumn<QString>("kept");
        QTest::addColumn<QString>("expected"); // "address interface: reason"
        QTest::addColumn<bool>("pairNetwork");

        // These texts must match OwnAddressRule::describe, because choiceAndPairNetwork compares
        // the whole formatted string.
        const QString route = "the route of the announcements";
        const QString first = "the first interface";
        const QString pairSubnet = "the subnet of the pair table's players";
        const QString heard = "the subnet its partners were last heard on";
        const QString had = "the subnet it had";
        const QStringList pair{"10.43.21.11", "10.43.21.12"};
        const QString heardOnPort = "10.43.21.12/24 enp1s0 partners";

        QTest::newRow("stored addresses: their subnet, though another has the route")
            << Interfaces{pairPort(), otherPort()} << pair << ""
            << "10.43.21.12 enp1s0: " + pairSubnet << true;
        QTest::newRow("stored addresses, the pair's port unplugged: another, off the pair's LAN")
            << Interfaces{pairPort({"10.43.21.12/24"}, upNotRunning), otherPort()} << pair << ""
            << "192.168.77.11 enp2s0: " + route << false;
        QTest::newRow("stored addresses, the pair's port gone: the only other, off the pair's LAN")
            << Interfaces{otherPort(false)} << pair << ""
            << "192.168.77.11 enp2s0: " + first << false;
        QTest::newRow("stored addresses before the kept subnet")
            << Interfaces{pairPort(), ethernet("enp2s0", 3, {"10.43.22.12/24"})} << QStringList{"10.43.22.5"}
            << heardOnPort << "10.43.22.12 enp2s0: " + pairSubnet << true;
        QTest::newRow("kept where partners were heard, though another has the route")
            << Interfaces{pairPort(), otherPort()} << QStringList{} << heardOnPort << "10.43.21.12 enp1s0: " + heard
            << true;
        // A kept subnet marked "had" still outranks the announcement route on enp2s0.
        QTest::newRow("kept where it had been, though another has the route now")
            << Interfaces{pairPort(), otherPort()} << QStringList{} << "10.43.21.12/24 enp1s0 had"
            << "10.43.21.12 enp1s0: " + had << true;
        QTest::newRow("kept where the route goes anyway: the route")
            << Interfaces{withAnnouncementRoute(pairPort()), otherPort(false)} << QStringList{}
            << "10.43.21.12/24 enp1s0 had"
            << "10.43.21.12 enp1s0: " + route << true;
        QTest::newRow("a second subnet on the pair's port, listed last: the kept one")
            << Interfaces{withAnnouncementRoute(pairPort({"10.43.21.12/24", "10.99.0.12/24"}))} << QStringList{}
            << heardOnPort << "10.43.21.12 enp1s0: " + heard << true;
        QTest::newRow("a new lease in the kept subnet beside the old: the new")
            << Interfaces{pairPort({"10.43.21.12/24", "10.43.21.31/24"})} << QStringList{} << heardOnPort
            << "10.43.21.31 enp1s0: " + heard << true;
        QTest::newRow("the kept subnet on two ports: the kept port")
            << Interfaces{withAnnouncementRoute(pairPort()), ethernet("enp2s0", 3, {"10.43.21.40/24"})} << QStringList{}
            << "10.43.21.40/24 enp2s0 partners"
            << "10.43.21.40 enp2s0: " + heard << true;
        QTest::newRow("the kept subnet unplugged: another, off the pair's LAN")
            << Interfaces{pairPort({"10.43.21.12/24"}, upNotRunning), otherPort()} << QStringList{} << heardOnPort
            << "192.168.77.11 enp2s0: " + route << false;
        // With no anchors, the route picks enp2s0 and the choice still counts as the pair's LAN.
        QTest::newRow("nothing kept, no pair table: any address is the pair's LAN")
            << Interfaces{pairPort(), otherPort()} << QStringList{} << ""
            << "192.168.77.11 enp2s0: " + route << true;
        QTest::newRow("no address at all")
            << Interfaces{pairPort({"10.43.21.12/24"}, upNotRunning)} << pair << heardOnPort
            << "0.0.0.0 : no running Ethernet or Wi-Fi interface has an IPv4 address" << false;
    }

    void choiceAndPairNetwork()
    {
        QFETCH(Interfaces, interfaces);
        QFETCH(QStringList, pairAddresses);
        QFETCH(QString, kept);
        QFETCH(QString, expected);
        QFETCH(bool, pairNetwork);
        // Qualified because the QFETCH variable named kept hides the helper function.
        const OwnAddressRule::Anchors anchors{ipv4s(pairAddresses), ::kept(kept)};
        // The lambda captures the anchors by copy, so it stays valid for as long as this object
        // queries it.
        VYXIPAddress address(source(interfaces), [anchors] { return anchors; });
        const OwnAddressRule::Choice choice = address.ownAddress();
        QCOMPARE(QStringLiteral("%1 %2: %3")
                     .arg(QHostAddress(choice.address).toString(), choice.interfaceName,
                          QString::fromLatin1(OwnAddressRule::describe(choice.reason))),
                 expected);
        // The choice's own flag and the object's hasActiveNetwork must agree for every row.
        QCOMPARE(choice.pairNetwork, pairNetwork);
        QCOMPARE(address.hasActiveNetwork(), pairNetwork);
    }

    // Poll after poll, as the address watch keeps the subnet of a pair table without addresses.
    void keptSubnetFollowsThePartners_data()
    {
        QTest::addColumn<QList<Poll>>("polls");

        // Three layouts reused across polls: the route on the other LAN, the route on the pair's
        // port, and the pair's port unplugged.
        const Interfaces routeElsewhere{pairPort(), otherPort()};
        const Interfaces routeOnThePair{withAnnouncementRoute(pairPort()), otherPort(false)};
        const Interfaces unplugged{pairPort({"10.43.21.12/24"}, upNotRunning), otherPort()};
        const QStringList partner{"10.43.21.11"};
        const QStringList stranger{"192.168.77.50"};
        const QString heard = "10.43.21.12/24 enp1s0 partners";

        QTest::newRow("the default route elsewhere at start: there until the partners are heard")
            << QList<Poll>{{routeElsewhere, {}, "192.168.77.11/24 enp2s0 had"},
                           {routeElsewhere, partner, heard},
                           {routeElsewhere, {}, heard}};
        QTest::newRow("the route moves away: the subnet stays") << QList<Poll>{
            {routeOnThePair, partner, heard}, {routeElsewhere, partner, heard}, {routeElsewhere, {}, heard}};
        QTest::newRow("the route moves away before any partner is heard: the subnet it had stays") << QList<Poll>{
            {routeOnThePair, {}, "10.43.21.12/24 enp1s0 had"}, {routeElsewhere, {}, "10.43.21.12/24 enp1s0 had"}};
        QTest::newRow("a silent partner's key announced on another LAN moves nothing")
            << QList<Poll>{{routeElsewhere, partner, heard}, {routeElsewhere, stranger, heard}};
        QTest::newRow("nor while the pair's port is unplugged")
            << QList<Poll>{{routeElsewhere, partner, heard}, {unplugged, stranger, heard}, {routeElsewhere, {}, heard}};
        QTest::newRow("a second subnet on the pair's port moves nothing")
            << QList<Poll>{{routeOnThePair, partner, heard},
                           {{withAnnouncementRoute(pairPort({"10.43.21.12/24", "10.99.0.12/24"}))}, {}, heard}};
        QTest::newRow("a new lease in the subnet") << QList<Poll>{
            {routeOnThePair, partner, heard},
            {{pairPort({"10.43.21.12/24", "10.43.21.31/24"})}, partner, "10.43.21.31/24 enp1s0 partners"}};
        QTest::newRow("the pair's LAN renumbered: followed on its port once the partners are heard there")
            << QList<Poll>{{routeOnThePair, partner, heard},
                           {{pairPort({"10.43.30.12/24"})}, {}, heard},
                           {{pairPort({"10.43.30.12/24"})}, {"10.43.30.11"}, "10.43.30.12/24 enp1s0 partners"}};
        // The same new subnet appears on a different interface, enx0c37; the kept value stays on
        // enp1s0.
        QTest::newRow("the pair's port replaced by another: not followed")
            << QList<Poll>{{routeOnThePair, partner, heard},
                           {{otherPort(), ethernet("enx0c37", 7, {"10.43.30.12/24"})}, {"10.43.30.11"}, heard}};
        // A subnet kept as "had" follows its port's new address without any partner being heard.
        QTest::newRow("the subnet it had, gone before a partner was heard: followed")
            << QList<Poll>{{{pairPort()}, {}, "10.43.21.12/24 enp1s0 had"},
                           {{pairPort({"10.50.0.12/24"})}, {}, "10.50.0.12/24 enp1s0 had"}};
        QTest::newRow("partners heard in no subnet of this machine: nothing from them")
            << QList<Poll>{{{pairPort()}, {"10.77.0.1"}, "10.43.21.12/24 enp1s0 had"}};
        // With no running address, keep returns an empty Kept.
        QTest::newRow("no address: nothing kept")
            << QList<Poll>{{{pairPort({"10.43.21.12/24"}, upNotRunning)}, partner, ""}};
    }

    void keptSubnetFollowsThePartners()
    {
        QFETCH(QList<Poll>, polls);
        OwnAddressRule::Kept current;
        for (qsizetype i = 0; i < polls.size(); ++i) {
            const Poll &poll = polls.at(i);
            // Each poll feeds the previous result back with no pair addresses, so keep alone
            // carries the state from one poll to the next.
            current = OwnAddressRule::keep(poll.interfaces, {{}, current}, ipv4s(poll.partnersHeardAt));
            // On failure the message names the poll, counting from 1, and what was actually kept.
            QVERIFY2(describe(current) == poll.kept,
                     qPrintable(QStringLiteral("poll %1: %2").arg(i + 1).arg(describe(current))));
        }
    }

    // An address may be learnt for a partner only in the subnet of the own address, and only
    // while that is on the pair's LAN.
    void learnableAddresses_data()
    {
        QTest::addColumn<Interfaces>("interfaces");
        QTest::addColumn<QString>("kept");
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("learnable");

        const Interfaces twoLans{pairPort(), otherPort()};
        const QString heard = "10.43.21.12/24 enp1s0 partners";
        QTest::newRow("in the own subnet") << twoLans << heard << "10.43.21.11" << true;
        QTest::newRow("on the player's other LAN") << twoLans << heard << "192.168.77.50" << false;
        QTest::newRow("in no subnet of the player") << twoLans << heard << "10.8.0.1" << false;
        // Unplugging enp1s0 moves the choice to enp2s0, off the pair's LAN, so even an address in
        // that subnet is refused.
        QTest::newRow("the own subnet unplugged, on the other LAN")
            << Interfaces{pairPort({"10.43.21.12/24"}, upNotRunning), otherPort()} << heard << "192.168.77.50" << false;
        // The port's address has no prefix and the kept prefix is -1, so a neighbour in the same
        // /24 is not learnable.
        QTest::newRow("an unknown prefix: the own address only")
            << Interfaces{pairPort({"10.43.21.12"})} << "10.43.21.12/-1 enp1s0 partners"
            << "10.43.21.11" << false;
        QTest::newRow("no own address") << Interfaces{} << ""
                                        << "10.43.21.11" << false;
    }

    void learnableAddresses()
    {
        QFETCH(Interfaces, interfaces);
        QFETCH(QString, kept);
        QFETCH(QString, address);
        QFETCH(bool, learnable);
        // setCurrent sets process-wide state that onCurrentPairSubnet reads. The reset after the
        // check keeps later rows and tests from seeing it.
        OwnAddressRule::setCurrent(OwnAddressRule::choose(interfaces, {{}, ::kept(kept)}));
        QCOMPARE(OwnAddressRule::onCurrentPairSubnet(ipv4(address)), learnable);
        OwnAddressRule::setCurrent({});
    }

    // Every query of the process chooses by the anchors the pairing and the address watch set.
    void theProcessWideAnchors()
    {
        const auto interfaces = source({pairPort(), otherPort()});
        // With this kept value, enp1s0 is chosen although enp2s0 has the announcement route.
        OwnAddressRule::setKept(kept("10.43.21.12/24 enp1s0 partners"));
        QCOMPARE(QHostAddress(VYXIPAddress(interfaces).getIP()), QHostAddress("10.43.21.12"));
        OwnAddressRule::setPairAddresses({ipv4("192.168.77.1"), 0});
        QCOMPARE(OwnAddressRule::anchors().pairAddresses, QList<quint32>{ipv4("192.168.77.1")});
        QCOMPARE(QHostAddress(VYXIPAddress(interfaces).getIP()), QHostAddress("192.168.77.11"));
        // Clearing both anchors leaves the route rule, which again picks enp2s0; with no anchors
        // any choice counts as the pair's network.
        OwnAddressRule::setPairAddresses({});
        OwnAddressRule::setKept({});
        QCOMPARE(QHostAddress(VYXIPAddress(interfaces).getIP()), QHostAddress("192.168.77.11"));
        QVERIFY(VYXIPAddress(interfaces).hasActiveNetwork());
    }
};

// Runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestOwnAddressRule)
#include "tst_ownaddressrule.moc"
