// The two questions a verdict asks the kernel, with stand-ins for its answers: the
// look-up of the one socket a datagram reaches comes first, and only an allowed owner is
// confirmed by the listing of the port's sockets, which walks the kernel's whole table.
// Anybody may send, so a refused datagram costs the look-up alone, and a source refused
// whoever owns it costs no question.

#include "network/socketownercheck.h"

#include <QTest>

#include <optional>

namespace {

constexpr uid_t ownUser = 47101;
constexpr uid_t otherAccount = 47104;
constexpr qint64 none = -1; // no socket, or no single owner

std::optional<uid_t> answer(qint64 uid)
{
    return uid == none ? std::nullopt : std::optional<uid_t>(uid_t(uid));
}

} // namespace

class TestSocketOwnerLookups : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void listingOnlyForAnAllowedOwner_data()
    {
        QTest::addColumn<qint64>("receiver"); // the owner the kernel's look-up names
        QTest::addColumn<qint64>("listing");  // the one owner of the port's sockets
        QTest::addColumn<bool>("allowed");
        QTest::addColumn<qint64>("owner");
        QTest::addColumn<int>("listings");

        QTest::newRow("another account") << qint64(otherAccount) << qint64(otherAccount) << false
                                         << qint64(otherAccount) << 0;
        QTest::newRow("no socket") << none << none << false << none << 0;
        QTest::newRow("root") << qint64(0) << qint64(0) << true << qint64(0) << 1;
        QTest::newRow("own user") << qint64(ownUser) << qint64(ownUser) << true << qint64(ownUser) << 1;
        QTest::newRow("own user, another account shares the port") << qint64(ownUser) << none << false << none << 1;
        QTest::newRow("own user, the port changed hands in between")
            << qint64(ownUser) << qint64(otherAccount) << false << qint64(otherAccount) << 1;
    }

    void listingOnlyForAnAllowedOwner()
    {
        QFETCH(qint64, receiver);
        QFETCH(qint64, listing);
        QFETCH(bool, allowed);
        QFETCH(qint64, owner);
        QFETCH(int, listings);

        const QHostAddress loopback(QHostAddress::LocalHost);
        int receiverLookups = 0;
        int listingsAsked = 0;
        SocketOwnerCheck::Lookups lookups;
        lookups.receiver = [&](const QHostAddress &address, quint16 port, const QHostAddress &peer, quint16 peerPort) {
            ++receiverLookups;
            return address == loopback && port == 41234 && peer == loopback && peerPort == 9080 ? answer(receiver)
                                                                                                : std::nullopt;
        };
        lookups.soleOwner = [&](const QHostAddress &address, quint16 port) {
            ++listingsAsked;
            return address == loopback && port == 41234 ? answer(listing) : std::nullopt;
        };
        const SocketOwnerCheck check(ownUser, QByteArray(), lookups);

        const SocketOwnerCheck::Verdict verdict = check.checkSource(loopback, 41234, loopback, 9080);
        QCOMPARE(verdict.allowed, allowed);
        QCOMPARE(verdict.owner, answer(owner));
        QCOMPARE(receiverLookups, 1);
        QCOMPARE(listingsAsked, listings);
    }

    // Some sources are refused without a question to the kernel, whoever owns them: the
    // receiving socket itself, and the ports from which the program's peers send nothing.
    void sourcesRefusedWhoeverOwnsThem_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("refusal");

        QTest::newRow("the receiving socket's own address and port")
            << "127.0.0.1" << 9080 << "its source is the receiving socket's own address and port";
        QTest::newRow("the receiving socket's own address and port, mapped")
            << "::ffff:127.0.0.1" << 9080 << "its source is the receiving socket's own address and port";
        QTest::newRow("a refused port") << "127.0.0.1" << 45454
                                        << "its source port 45454 is one of the suite's own, from which nothing is "
                                           "sent to here";
    }

    void sourcesRefusedWhoeverOwnsThem()
    {
        QFETCH(QString, source);
        QFETCH(int, port);
        QFETCH(QString, refusal);

        int questions = 0;
        SocketOwnerCheck::Lookups lookups;
        lookups.receiver = [&](const QHostAddress &, quint16, const QHostAddress &, quint16) {
            ++questions;
            return std::optional<uid_t>(0);
        };
        lookups.soleOwner = [&](const QHostAddress &, quint16) {
            ++questions;
            return std::optional<uid_t>(0);
        };
        const SocketOwnerCheck check(ownUser, QByteArray(), lookups, {9081, 45454});

        const QHostAddress loopback(QHostAddress::LocalHost);
        const SocketOwnerCheck::Verdict verdict = check.checkSource(QHostAddress(source), quint16(port), loopback,
                                                                    9080);
        QVERIFY(!verdict.allowed);
        QCOMPARE(check.refusalText(verdict), refusal);
        QCOMPARE(questions, 0);
        QVERIFY(check.checkSource(loopback, 41234, loopback, 9080).allowed);
    }

    // Only one socket receives a datagram: the one the kernel's look-up names, whoever
    // else has the port. The port's sockets are not listed.
    void aReceiverIsTheSocketTheLookupNames_data()
    {
        QTest::addColumn<qint64>("receiver");
        QTest::addColumn<bool>("allowed");

        QTest::newRow("own user") << qint64(ownUser) << true;
        QTest::newRow("another account") << qint64(otherAccount) << false;
        QTest::newRow("nobody listens") << none << false;
    }

    void aReceiverIsTheSocketTheLookupNames()
    {
        QFETCH(qint64, receiver);
        QFETCH(bool, allowed);

        int listingsAsked = 0;
        SocketOwnerCheck::Lookups lookups;
        lookups.receiver = [&](const QHostAddress &, quint16 port, const QHostAddress &, quint16 peerPort) {
            return port == 9081 && peerPort == 9080 ? answer(receiver) : std::nullopt;
        };
        lookups.soleOwner = [&](const QHostAddress &, quint16) {
            ++listingsAsked;
            return std::optional<uid_t>();
        };
        const SocketOwnerCheck check(ownUser, QByteArray(), lookups);

        const QHostAddress loopback(QHostAddress::LocalHost);
        const SocketOwnerCheck::Verdict verdict = check.checkReceiver(loopback, 9081, loopback, 9080);
        QCOMPARE(verdict.allowed, allowed);
        QCOMPARE(verdict.owner, answer(receiver));
        QCOMPARE(listingsAsked, 0);
    }
};

QTEST_GUILESS_MAIN(TestSocketOwnerLookups)

#include "tst_socketownerlookups.moc"
