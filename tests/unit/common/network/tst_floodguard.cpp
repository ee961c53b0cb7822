// A flood of refused datagrams, counted by a clock of the test's, and what the socket's
// queue takes meanwhile, on real sockets in a private network namespace: below a receive
// buffer's worth a second nothing changes; above, the refused local sockets are dropped by
// name while they live and every other sender is queued (a new one with its first
// datagram); where more senders are refused than the filter names, or ones it cannot name,
// the senders taken last and one in 64 of the others, until the flood has been over for the
// hold.

#include "messagecapture.h"
#include "network/floodguard.h"
#include "patience.h"

#include <QNetworkDatagram>
#include <QTest>
#include <QUdpSocket>

#include <chrono>
#include <memory>
#include <vector>

namespace {

constexpr uid_t outsider = 4242;

} // namespace

class TestFloodGuard : public QObject
{
    Q_OBJECT

private:
    QUdpSocket receiver;
    QUdpSocket taken; // a sender the program took
    QUdpSocket stranger;
    QUdpSocket flooder; // a local socket of an account the program refuses
    QUdpSocket fence;   // taken too: marks the end of a batch
    std::chrono::steady_clock::time_point now{std::chrono::hours(1)};
    bool flooderSocketLives = true;
    int socketChecks = 0; // how often the guard asked whether a refused sender's socket lives

    std::unique_ptr<FloodGuard> guardFor(std::chrono::milliseconds hold = std::chrono::hours(1))
    {
        auto guard = std::make_unique<FloodGuard>(
            QStringLiteral("Test port"), true, nullptr, [this] { return now; }, hold,
            [this](const QHostAddress &, quint16 port, uid_t owner) {
                ++socketChecks;
                return port == flooder.localPort() && owner == outsider && flooderSocketLives;
            });
        guard->attach(int(receiver.socketDescriptor()));
        guard->taken(fence.localAddress(), fence.localPort());
        guard->taken(taken.localAddress(), taken.localPort());
        return guard;
    }

    // How many of count datagrams from the sender the receiver got.
    int arrived(QUdpSocket &sender, int count)
    {
        for (int i = 0; i < count; ++i)
            sender.writeDatagram("x", QHostAddress(QHostAddress::LocalHost), receiver.localPort());
        fence.writeDatagram("end", QHostAddress(QHostAddress::LocalHost), receiver.localPort());
        int got = 0;
        for (;;) {
            if (!receiver.hasPendingDatagrams() && !receiver.waitForReadyRead(patience::busyMachineMs))
                return -1;
            if (receiver.receiveDatagram().data() == "end")
                return got;
            ++got;
        }
    }

    // Refusals of a sender that cannot be named: a LAN host, or a socket closed before its
    // datagram was read.
    static void refuseNameless(FloodGuard &guard, int count)
    {
        for (int i = 0; i < count; ++i)
            guard.refused(QHostAddress(QStringLiteral("10.1.2.3")), 5000, std::nullopt);
    }

    void refuseFlooder(FloodGuard &guard, int count) const
    {
        for (int i = 0; i < count; ++i)
            guard.refused(flooder.localAddress(), flooder.localPort(), outsider);
    }

private Q_SLOTS:
    void initTestCase()
    {
        for (QUdpSocket *socket : {&receiver, &taken, &stranger, &flooder, &fence})
            QVERIFY(socket->bind(QHostAddress(QHostAddress::LocalHost), 0));
    }

    void init()
    {
        flooderSocketLives = true;
        socketChecks = 0;
    }

    void belowABuffersWorthASecondNothingChanges()
    {
        const auto guard = guardFor();
        refuseFlooder(*guard, FloodGuard::refusalsPerSecond - 1);
        now += std::chrono::milliseconds(1001);
        refuseFlooder(*guard, FloodGuard::refusalsPerSecond - 1);
        QVERIFY(!guard->isFlooded());
        QCOMPARE(arrived(flooder, 50), 50);
        QCOMPARE(arrived(stranger, 50), 50);
    }

    // Local sockets of a refused account: what they send is dropped, and every other sender
    // is queued, a socket opened now with its very first datagram.
    void aFloodOfLocalSocketsIsDroppedByName()
    {
        MessageCapture capture;
        const auto guard = guardFor();
        refuseFlooder(*guard, FloodGuard::refusalsPerSecond);
        QVERIFY(guard->isFlooded());
        QVERIFY(guard->dropsRefusedSenders());
        QCOMPARE(capture.messages(QtWarningMsg),
                 QStringList{QStringLiteral("Test port is flooded: more than 256 datagrams refused in a second; until "
                                            "that ends, its queue drops what the refused senders send while their "
                                            "sockets live (up to 64 of them) and takes every other sender")});
        QCOMPARE(arrived(flooder, 50), 0);
        QCOMPARE(arrived(taken, 50), 50);
        QCOMPARE(arrived(stranger, 50), 50);
        QUdpSocket newcomer;
        QVERIFY(newcomer.bind(QHostAddress(QHostAddress::LocalHost), 0));
        QCOMPARE(arrived(newcomer, 1), 1);

        // Another refused socket that gets through once is dropped from then on.
        guard->refused(stranger.localAddress(), stranger.localPort(), outsider);
        QCOMPARE(arrived(stranger, 50), 0);
        QVERIFY(guard->dropsRefusedSenders());
    }

    // Senders the filter cannot name (a LAN host, a socket already closed), or more refused
    // sockets than it names: the senders taken last, and one in 64 of the others.
    void sendersTheFilterCannotNameLeaveTheQueueToTheSendersTakenLast_data()
    {
        QTest::addColumn<bool>("manySockets");
        QTest::newRow("a sender without a socket here") << false;
        QTest::newRow("more refused sockets than the filter names") << true;
    }

    void sendersTheFilterCannotNameLeaveTheQueueToTheSendersTakenLast()
    {
        QFETCH(bool, manySockets);
        MessageCapture capture;
        const auto guard = guardFor();
        if (manySockets) {
            refuseFlooder(*guard, FloodGuard::refusalsPerSecond);
            for (quint16 port = 40000; port < 40000 + SenderFilter::maxDropped; ++port)
                guard->refused(QHostAddress(QHostAddress::LocalHost), port, outsider);
        } else {
            refuseNameless(*guard, FloodGuard::refusalsPerSecond + 1);
        }
        QVERIFY(guard->isFlooded());
        QVERIFY(!guard->dropsRefusedSenders());
        QVERIFY(capture.contains(QStringLiteral("Test port: more refused senders than its filter names (64, or not "
                                                "local sockets): its queue takes only the senders it took last (2) and "
                                                "one in 64 of the others")));
        QCOMPARE(arrived(taken, 50), 50);
        const int sampled = arrived(stranger, 6400);
        QVERIFY2(sampled > 20 && sampled < 400, qPrintable(QString::number(sampled)));

        // A sender taken during the flood joins them.
        guard->taken(stranger.localAddress(), stranger.localPort());
        QCOMPARE(arrived(stranger, 50), 50);
    }

    // The hold ends the flood once no refused sender's socket is left.
    void theFloodEndsAfterTheHoldOnceTheRefusedSocketsAreGone()
    {
        MessageCapture capture;
        const QString ended = QStringLiteral("Test port is no longer flooded: its queue takes every sender again");
        {
            const auto guard = guardFor(std::chrono::milliseconds(100));
            refuseNameless(*guard, FloodGuard::refusalsPerSecond);
            QVERIFY(guard->isFlooded());
            QTRY_VERIFY_WITH_TIMEOUT(!guard->isFlooded(), patience::busyMachineMs);
            QVERIFY(capture.contains(ended));
            QCOMPARE(arrived(stranger, 50), 50);
        }
        capture.clear();
        const auto guard = guardFor(std::chrono::milliseconds(100));
        refuseFlooder(*guard, FloodGuard::refusalsPerSecond);
        QVERIFY(guard->dropsRefusedSenders());
        // Holds pass while the socket lives: it stays dropped.
        QTRY_VERIFY_WITH_TIMEOUT(socketChecks >= 2, patience::busyMachineMs);
        QVERIFY(guard->isFlooded());
        QCOMPARE(arrived(flooder, 50), 0);
        flooderSocketLives = false;
        QTRY_VERIFY_WITH_TIMEOUT(!guard->isFlooded(), patience::busyMachineMs);
        QVERIFY(capture.contains(ended));
        QCOMPARE(arrived(flooder, 50), 50);
    }
};

QTEST_GUILESS_MAIN(TestFloodGuard)

#include "tst_floodguard.moc"
