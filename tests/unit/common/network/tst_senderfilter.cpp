// The kernel's filter of what a UDP socket queues, on real sockets in a private network
// namespace: loopback sources only, admitted senders always, dropped senders never, the
// others queued, dropped or one in 64 of them.

#include "network/senderfilter.h"
#include "patience.h"
#include "privatenetwork.h"

#include <QNetworkDatagram>
#include <QTest>
#include <QUdpSocket>

#include <memory>
#include <vector>

namespace {

SenderFilter::Sender senderOf(const QUdpSocket &socket)
{
    return {socket.localAddress().toIPv4Address(), socket.localPort()};
}

} // namespace

class TestSenderFilter : public QObject
{
    Q_OBJECT

private:
    QUdpSocket receiver; // dual-stack
    QUdpSocket fence;    // 127.0.0.1, admitted by every rule below: marks the end of a batch

    std::unique_ptr<QUdpSocket> senderFrom(const QString &address)
    {
        auto sender = std::make_unique<QUdpSocket>();
        return sender->bind(QHostAddress(address), 0) ? std::move(sender) : nullptr;
    }

    // Sends count datagrams from the sender, then one from the fence; how many of the
    // sender's the receiver got before the fence's.
    int arrived(QUdpSocket &sender, int count)
    {
        const QHostAddress target = sender.localAddress().protocol() == QAbstractSocket::IPv6Protocol
                                        ? QHostAddress(QHostAddress::LocalHostIPv6)
                                        : QHostAddress(QHostAddress::LocalHost);
        for (int i = 0; i < count; ++i)
            sender.writeDatagram("x", target, receiver.localPort());
        fence.writeDatagram("end", QHostAddress(QHostAddress::LocalHost), receiver.localPort());
        int got = 0;
        for (;;) {
            if (!receiver.hasPendingDatagrams() && !receiver.waitForReadyRead(patience::busyMachineMs))
                return -1;
            const QNetworkDatagram datagram = receiver.receiveDatagram();
            if (datagram.data() == "end")
                return got;
            ++got;
        }
    }

    bool apply(SenderFilter::Rules rules)
    {
        rules.admitted.append(senderOf(fence));
        return SenderFilter::apply(int(receiver.socketDescriptor()), rules);
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Second addresses on lo of this private namespace stand for sources outside it.
        QString error;
        QVERIFY2(privatenetwork::ip({"addr", "replace", "10.9.9.9/32", "dev", "lo"}, &error), qPrintable(error));
        QVERIFY2(privatenetwork::ip({"addr", "replace", "fd00::9/128", "dev", "lo", "nodad"}, &error),
                 qPrintable(error));
        QVERIFY(receiver.bind(QHostAddress(QHostAddress::Any), 0));
        QVERIFY(fence.bind(QHostAddress(QHostAddress::LocalHost), 0));
    }

    void init() { QVERIFY(apply(SenderFilter::Rules())); }

    void loopbackSourcesOnly_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<int>("arrived");
        QTest::newRow("127.0.0.1") << "127.0.0.1" << 5;
        QTest::newRow("another loopback address") << "127.0.0.2" << 5;
        QTest::newRow("::1") << "::1" << 5;
        QTest::newRow("an IPv4 address outside 127.0.0.0/8") << "10.9.9.9" << 0;
        QTest::newRow("an IPv6 address but ::1") << "fd00::9" << 0;
    }

    void loopbackSourcesOnly()
    {
        QFETCH(QString, source);
        QFETCH(int, arrived);
        const std::unique_ptr<QUdpSocket> sender = senderFrom(source);
        QVERIFY(sender);
        QCOMPARE(this->arrived(*sender, 5), 5);
        SenderFilter::Rules rules;
        rules.loopbackOnly = true;
        QVERIFY(apply(rules));
        QCOMPARE(this->arrived(*sender, 5), arrived);
    }

    // An admitted sender is its address and its port: another port of the address, or the
    // port on another address, is one of the others.
    void admittedSendersAndTheOthers()
    {
        const std::unique_ptr<QUdpSocket> admitted = senderFrom(QStringLiteral("127.0.0.1"));
        const std::unique_ptr<QUdpSocket> otherPort = senderFrom(QStringLiteral("127.0.0.1"));
        auto otherAddress = std::make_unique<QUdpSocket>();
        QVERIFY(admitted && otherPort);
        QVERIFY(otherAddress->bind(QHostAddress(QStringLiteral("127.0.0.2")), admitted->localPort()));
        SenderFilter::Rules rules;
        rules.admitted = {senderOf(*admitted)};
        rules.others = SenderFilter::Others::dropped;
        QVERIFY(apply(rules));
        QCOMPARE(arrived(*admitted, 20), 20);
        QCOMPARE(arrived(*otherPort, 20), 0);
        QCOMPARE(arrived(*otherAddress, 20), 0);

        // Of the others one in 64, at random: some, far from all.
        rules.others = SenderFilter::Others::sampled;
        QVERIFY(apply(rules));
        QCOMPARE(arrived(*admitted, 20), 20);
        const int sampled = arrived(*otherPort, 6400);
        QVERIFY2(sampled > 20 && sampled < 400, qPrintable(QString::number(sampled)));

        // Rules that filter nothing take the filter off.
        QVERIFY(apply(SenderFilter::Rules()));
        QCOMPARE(arrived(*otherPort, 20), 20);
    }

    // A dropped sender is its address and its port too; every other sender is queued, a new
    // one with its first datagram; an admitted sender stays admitted. With loopback sources
    // only as well.
    void droppedSendersAndTheOthers_data()
    {
        QTest::addColumn<bool>("loopbackOnly");
        QTest::newRow("any source") << false;
        QTest::newRow("loopback sources only") << true;
    }

    void droppedSendersAndTheOthers()
    {
        QFETCH(bool, loopbackOnly);
        const std::unique_ptr<QUdpSocket> dropped = senderFrom(QStringLiteral("127.0.0.1"));
        const std::unique_ptr<QUdpSocket> admitted = senderFrom(QStringLiteral("127.0.0.1"));
        auto otherAddress = std::make_unique<QUdpSocket>();
        QVERIFY(dropped && admitted);
        QVERIFY(otherAddress->bind(QHostAddress(QStringLiteral("127.0.0.2")), dropped->localPort()));
        SenderFilter::Rules rules;
        rules.loopbackOnly = loopbackOnly;
        rules.dropped = {senderOf(*dropped), senderOf(*admitted)};
        rules.admitted = {senderOf(*admitted)};
        QVERIFY(apply(rules));
        QCOMPARE(arrived(*dropped, 20), 0);
        QCOMPARE(arrived(*admitted, 20), 20);
        QCOMPARE(arrived(*otherAddress, 20), 20);
        const std::unique_ptr<QUdpSocket> newcomer = senderFrom(QStringLiteral("127.0.0.1"));
        QVERIFY(newcomer);
        QCOMPARE(arrived(*newcomer, 1), 1);

        // As many as the filter names, the last of them dropped too.
        std::vector<std::unique_ptr<QUdpSocket>> many;
        rules = SenderFilter::Rules();
        rules.loopbackOnly = loopbackOnly;
        rules.admitted = {senderOf(*admitted)};
        for (int i = 0; i < SenderFilter::maxDropped; ++i) {
            many.push_back(senderFrom(QStringLiteral("127.0.0.1")));
            QVERIFY(many.back());
            rules.dropped.append(senderOf(*many.back()));
        }
        QVERIFY(apply(rules));
        QCOMPARE(arrived(*many.back(), 20), 0);
        QCOMPARE(arrived(*many.front(), 20), 0);
        QCOMPARE(arrived(*newcomer, 20), 20);
        QCOMPARE(arrived(*admitted, 20), 20);
    }
};

QTEST_GUILESS_MAIN(TestSenderFilter)

#include "tst_senderfilter.moc"
