// Who owns the socket a loopback datagram came from, and whether that account may speak:
// real sockets of other accounts (child processes that dropped to their uid), an account
// database of the test's own (a mount namespace), and the kernel's answer. Root only.

#include "accountsocket.h"
#include "network/socketownercheck.h"
#include "network/udpsocketowner.h"
#include "patience.h"
#include "privateaccounts.h"

#include <QNetworkDatagram>
#include <QTest>
#include <QUdpSocket>

#include <unistd.h>

namespace {

constexpr uid_t serviceUser = 47101;
constexpr uid_t primaryMember = 47102; // alice: the group is her primary group
constexpr uid_t listedMember = 47103;  // bob: listed in the group
constexpr uid_t otherAccount = 47104;  // mallory
constexpr uid_t noAccount = 47999;
constexpr gid_t suiteGroup = 47100;
const QByteArray groupName = "vesk-test";

const QByteArray passwd = "root:x:0:0:root:/root:/bin/sh\n"
                          "player:x:47101:47101::/:/bin/sh\n"
                          "alice:x:47102:47100::/:/bin/sh\n"
                          "bob:x:47103:47103::/:/bin/sh\n"
                          "mallory:x:47104:47104::/:/bin/sh\n";
const QByteArray group = "root:x:0:\n"
                         "vesk-test:x:47100:bob\n"
                         "bob:x:47103:\n"
                         "mallory:x:47104:\n";

gid_t primaryGroupOf(uid_t uid)
{
    return uid == primaryMember ? suiteGroup : gid_t(uid);
}

} // namespace

class TestSocketOwnerCheck : public QObject
{
    Q_OBJECT

private:
    QUdpSocket receiver;
    SocketOwnerCheck check{serviceUser, groupName};

    // The next datagram's sender, as the receiving end sees it.
    std::optional<QNetworkDatagram> nextDatagram()
    {
        if (!receiver.hasPendingDatagrams() && !receiver.waitForReadyRead(patience::busyMachineMs))
            return std::nullopt;
        return receiver.receiveDatagram();
    }

    // The owner of the socket a datagram from the receiver to address:port reaches.
    std::optional<uid_t> receiverOf(const QHostAddress &address, quint16 port)
    {
        return UdpSocketOwner::ofReceiver(address, port, receiver.localAddress(), receiver.localPort());
    }

    // A datagram from a socket of the account, and the verdict on its sender.
    SocketOwnerCheck::Verdict verdictOnDatagramFrom(uid_t uid, bool connected = false)
    {
        AccountSocket::Options options;
        options.connectTo = connected ? receiver.localPort() : 0;
        AccountSocket socket(uid, primaryGroupOf(uid), options);
        if (!socket.isValid() || !socket.send(receiver.localPort(), "hello"))
            return {};
        const std::optional<QNetworkDatagram> datagram = nextDatagram();
        if (!datagram)
            return {};
        return check.checkSender(*datagram);
    }

private Q_SLOTS:
    void initTestCase()
    {
        VESK_ENTER_PRIVATE_ACCOUNTS_OR_SKIP(passwd, group);
        QVERIFY(receiver.bind(QHostAddress(QHostAddress::LocalHost), 0));
    }

    void verdictOnTheSender_data()
    {
        QTest::addColumn<uid_t>("sender");
        QTest::addColumn<bool>("connected"); // the sender's socket connected to the receiver
        QTest::addColumn<bool>("allowed");
        QTest::addColumn<QString>("owner");

        QTest::newRow("root") << uid_t(0) << false << true << QStringLiteral("uid 0 (root)");
        QTest::newRow("the service's user") << serviceUser << false << true << QStringLiteral("uid 47101 (player)");
        QTest::newRow("member: the group is the account's primary group")
            << primaryMember << false << true << QStringLiteral("uid 47102 (alice)");
        QTest::newRow("member: listed in the group")
            << listedMember << false << true << QStringLiteral("uid 47103 (bob)");
        QTest::newRow("member, connected socket") << listedMember << true << true << QStringLiteral("uid 47103 (bob)");
        QTest::newRow("another account") << otherAccount << false << false << QStringLiteral("uid 47104 (mallory)");
        QTest::newRow("another account, connected socket")
            << otherAccount << true << false << QStringLiteral("uid 47104 (mallory)");
        QTest::newRow("a uid without an account") << noAccount << false << false << QStringLiteral("uid 47999");
    }

    void verdictOnTheSender()
    {
        QFETCH(uid_t, sender);
        QFETCH(bool, connected);
        QFETCH(bool, allowed);
        QFETCH(QString, owner);

        const SocketOwnerCheck::Verdict verdict = verdictOnDatagramFrom(sender, connected);
        QVERIFY(verdict.owner);
        QCOMPARE(*verdict.owner, sender);
        QCOMPARE(verdict.allowed, allowed);
        QCOMPARE(verdict.ownerText(), owner);
    }

    void aSocketClosedBeforeTheLookupHasNoOwner()
    {
        AccountSocket socket(primaryMember, suiteGroup);
        QVERIFY(socket.isValid() && socket.send(receiver.localPort(), "hello"));
        socket.close();
        const std::optional<QNetworkDatagram> datagram = nextDatagram();
        QVERIFY(datagram);
        const SocketOwnerCheck::Verdict verdict = check.checkSender(*datagram);
        QVERIFY(!verdict.owner);
        QVERIFY(!verdict.allowed);
        QCOMPARE(verdict.ownerText(), QStringLiteral("no single owner"));
    }

    void aPortNobodyHoldsHasNoOwner()
    {
        AccountSocket socket(0, 0);
        QVERIFY(socket.isValid());
        const quint16 port = socket.port();
        const QHostAddress loopback(QHostAddress::LocalHost);
        QVERIFY(UdpSocketOwner::of(loopback, port) == uid_t(0));
        QVERIFY(receiverOf(loopback, port) == uid_t(0));
        socket.close();
        QVERIFY(!UdpSocketOwner::of(loopback, port));
        QVERIFY(!receiverOf(loopback, port));
        QVERIFY(!check.checkSource(loopback, port, receiver.localAddress(), receiver.localPort()).allowed);
    }

    // The sockets a datagram from 127.0.0.1 may have left from: bound to that address, to
    // the wildcard of either family, or several sharing the port. The kernel's look-up of
    // the one socket and the listing of the port agree but where sockets share it.
    void ownerOfEachKindOfSocket()
    {
        using Options = AccountSocket::Options;
        const QHostAddress loopback(QHostAddress::LocalHost);

        AccountSocket wildcard(otherAccount, otherAccount, Options{QHostAddress(QHostAddress::AnyIPv4)});
        QVERIFY(wildcard.isValid());
        QVERIFY(UdpSocketOwner::of(loopback, wildcard.port()) == otherAccount);
        QVERIFY(receiverOf(loopback, wildcard.port()) == otherAccount);

        AccountSocket dualStack(otherAccount, otherAccount, Options{QHostAddress(QHostAddress::AnyIPv6)});
        QVERIFY(dualStack.isValid() && dualStack.send(receiver.localPort(), "hello"));
        const std::optional<QNetworkDatagram> mapped = nextDatagram();
        QVERIFY(mapped);
        QVERIFY(UdpSocketOwner::of(mapped->senderAddress(), quint16(mapped->senderPort())) == otherAccount);
        QVERIFY(check.checkSender(*mapped).owner == otherAccount);

        // An IPv6-only socket of another account beside it on the port sends no IPv4.
        AccountSocket ipv4(primaryMember, suiteGroup);
        QVERIFY(ipv4.isValid());
        AccountSocket v6Only(otherAccount, otherAccount,
                             Options{QHostAddress(QHostAddress::AnyIPv6), ipv4.port(), false, true});
        QVERIFY(v6Only.isValid());
        QVERIFY(UdpSocketOwner::of(loopback, ipv4.port()) == primaryMember);
        QVERIFY(receiverOf(loopback, ipv4.port()) == primaryMember);
        // Nor does a dual-stack one bound to an IPv6 address.
        AccountSocket another(primaryMember, suiteGroup);
        QVERIFY(another.isValid());
        AccountSocket ipv6(otherAccount, otherAccount,
                           Options{QHostAddress(QHostAddress::LocalHostIPv6), another.port()});
        QVERIFY(ipv6.isValid());
        QVERIFY(UdpSocketOwner::of(loopback, another.port()) == primaryMember);

        // Two accounts that share a port (SO_REUSEADDR): either may have sent it.
        AccountSocket first(primaryMember, suiteGroup, Options{loopback, 0, true});
        QVERIFY(first.isValid());
        AccountSocket second(otherAccount, otherAccount, Options{loopback, first.port(), true});
        QVERIFY(second.isValid());
        QVERIFY(!UdpSocketOwner::of(loopback, first.port()));
        QVERIFY(receiverOf(loopback, first.port()));
        QVERIFY(!check.checkSource(loopback, first.port(), receiver.localAddress(), receiver.localPort()).allowed);
        second.close();
        QVERIFY(UdpSocketOwner::of(loopback, first.port()) == primaryMember);
        QVERIFY(check.checkSource(loopback, first.port(), receiver.localAddress(), receiver.localPort()).allowed);
    }

    // Every socket with the source port may have sent a datagram, whatever address it is
    // bound to: the kernel picks the source of one bound to a broadcast or multicast address
    // by routing, and any socket may name a local address as its datagram's source. So a
    // member's socket shares its port with another account's, the datagrams of both are
    // refused; once the other has gone, the member's are taken again.
    void everySocketWithTheSourcePortMayHaveSentIt_data()
    {
        QTest::addColumn<QString>("address"); // another account's socket, on the member's port
        QTest::addColumn<QString>("sendFrom");

        QTest::newRow("a broadcast address") << "127.255.255.255"
                                             << "";
        QTest::newRow("a multicast address") << "224.0.0.251"
                                             << "";
        QTest::newRow("another loopback address, naming 127.0.0.1") << "127.0.0.2"
                                                                    << "127.0.0.1";
        QTest::newRow("the mapped form of a broadcast address, naming 127.0.0.1") << "::ffff:127.255.255.255"
                                                                                  << "127.0.0.1";
    }

    void everySocketWithTheSourcePortMayHaveSentIt()
    {
        QFETCH(QString, address);
        QFETCH(QString, sendFrom);
        const QHostAddress loopback(QHostAddress::LocalHost);
        AccountSocket member(primaryMember, suiteGroup);
        QVERIFY(member.isValid() && member.send(receiver.localPort(), "hello"));
        std::optional<QNetworkDatagram> datagram = nextDatagram();
        QVERIFY(datagram && check.checkSender(*datagram).allowed);

        AccountSocket::Options options{QHostAddress(address), member.port()};
        options.sendFrom = QHostAddress(sendFrom);
        AccountSocket other(otherAccount, otherAccount, options);
        QVERIFY(other.isValid() && other.send(receiver.localPort(), "forged"));
        datagram = nextDatagram();
        QVERIFY(datagram);
        QCOMPARE(datagram->data(), QByteArray("forged"));
        QCOMPARE(QHostAddress(datagram->senderAddress().toIPv4Address()), loopback);
        QCOMPARE(datagram->senderPort(), int(member.port()));
        QVERIFY(!check.checkSender(*datagram).allowed);

        QVERIFY(member.send(receiver.localPort(), "hello"));
        datagram = nextDatagram();
        QVERIFY(datagram && !check.checkSender(*datagram).allowed);
        QVERIFY(!UdpSocketOwner::of(loopback, member.port()));

        other.close();
        QVERIFY(member.send(receiver.localPort(), "hello"));
        datagram = nextDatagram();
        QVERIFY(datagram && check.checkSender(*datagram).allowed);
    }

    // A socket bound to a broadcast address beside the receiving one, with its port, sends
    // from the receiving socket's own address and port: refused, also once it has closed.
    void aDatagramFromTheReceivingSocketsOwnAddressIsRefused()
    {
        AccountSocket other(otherAccount, otherAccount,
                            {QHostAddress(QStringLiteral("127.255.255.255")), receiver.localPort()});
        QVERIFY(other.isValid() && other.send(receiver.localPort(), "forged"));
        other.close();
        const std::optional<QNetworkDatagram> datagram = nextDatagram();
        QVERIFY(datagram);
        QCOMPARE(QHostAddress(datagram->senderAddress().toIPv4Address()), QHostAddress(QHostAddress::LocalHost));
        QCOMPARE(datagram->senderPort(), int(receiver.localPort()));
        QVERIFY(!check.checkSender(*datagram).allowed);
    }

    void membershipCountsFromTheNextCheck()
    {
        QCOMPARE(verdictOnDatagramFrom(otherAccount).allowed, false);
        QVERIFY(privateaccounts::rewriteGroup(QByteArray(group).replace(":bob\n", ":bob,mallory\n")));
        QCOMPARE(verdictOnDatagramFrom(otherAccount).allowed, true);
        QVERIFY(privateaccounts::rewriteGroup(group));
        QCOMPARE(verdictOnDatagramFrom(otherAccount).allowed, false);
    }

    void withoutAGroupOnlyRootAndTheOwnUser()
    {
        const SocketOwnerCheck serviceOnly(serviceUser, QByteArray());
        QVERIFY(serviceOnly.allows(0));
        QVERIFY(serviceOnly.allows(serviceUser));
        QVERIFY(!serviceOnly.allows(primaryMember));
        QCOMPARE(serviceOnly.allowedText(), QStringLiteral("root or uid 47101"));
        QCOMPARE(check.allowedText(), QStringLiteral("root, uid 47101 or a member of vesk-test"));
        QCOMPARE(SocketOwnerCheck(0, "vesk-mavo").allowedText(), QStringLiteral("root or a member of vesk-mavo"));
    }
};

QTEST_GUILESS_MAIN(TestSocketOwnerCheck)

#include "tst_socketownercheck.moc"
