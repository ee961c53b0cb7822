// The two questions a verdict asks the kernel, with stand-ins for its answers: the
// look-up of the one socket a datagram reaches comes first, and only an allowed owner is
// confirmed by the listing of the port's sockets, which walks the kernel's whole table.
// Anybody may send, so a refused datagram costs the look-up alone.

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

        const SocketOwnerCheck::Verdict verdict = check.check(loopback, 41234, loopback, 9080);
        QCOMPARE(verdict.allowed, allowed);
        QCOMPARE(verdict.owner, answer(owner));
        QCOMPARE(receiverLookups, 1);
        QCOMPARE(listingsAsked, listings);
    }
};

QTEST_GUILESS_MAIN(TestSocketOwnerLookups)

#include "tst_socketownerlookups.moc"
