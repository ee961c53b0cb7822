// A flood of refused datagrams, counted by a clock of the test's, and what the socket's
// queue takes meanwhile, on real sockets in a private network namespace: below a receive
// buffer's worth a second nothing changes; above, the senders taken last and one in 64
// of the others, until the flood has been over for the hold.

#include "messagecapture.h"
#include "network/floodguard.h"
#include "patience.h"

#include <QNetworkDatagram>
#include <QTest>
#include <QUdpSocket>

#include <chrono>
#include <memory>

class TestFloodGuard : public QObject
{
    Q_OBJECT

private:
    QUdpSocket receiver;
    QUdpSocket taken; // a sender the program took
    QUdpSocket stranger;
    QUdpSocket fence; // taken too: marks the end of a batch
    std::chrono::steady_clock::time_point now{std::chrono::hours(1)};

    std::unique_ptr<FloodGuard> guardFor(std::chrono::milliseconds hold = std::chrono::hours(1))
    {
        auto guard = std::make_unique<FloodGuard>(
            QStringLiteral("Test port"), false, nullptr, [this] { return now; }, hold);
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

    static void refuse(FloodGuard &guard, int count)
    {
        for (int i = 0; i < count; ++i)
            guard.refused();
    }

private Q_SLOTS:
    void initTestCase()
    {
        for (QUdpSocket *socket : {&receiver, &taken, &stranger, &fence})
            QVERIFY(socket->bind(QHostAddress(QHostAddress::LocalHost), 0));
    }

    void belowABuffersWorthASecondNothingChanges()
    {
        const auto guard = guardFor();
        refuse(*guard, FloodGuard::refusalsPerSecond - 1);
        now += std::chrono::milliseconds(1001);
        refuse(*guard, FloodGuard::refusalsPerSecond - 1);
        QVERIFY(!guard->isFlooded());
        QCOMPARE(arrived(stranger, 50), 50);
    }

    void aFloodLeavesTheQueueToTheSendersTakenLast()
    {
        MessageCapture capture;
        const auto guard = guardFor();
        refuse(*guard, FloodGuard::refusalsPerSecond);
        QVERIFY(guard->isFlooded());
        QCOMPARE(capture.messages(QtWarningMsg),
                 QStringList{QStringLiteral("Test port is flooded: more than 256 datagrams refused in a second; until "
                                            "that ends, its queue takes only the senders it took last (2) and one in "
                                            "64 of the others")});
        QCOMPARE(arrived(taken, 50), 50);
        const int sampled = arrived(stranger, 6400);
        QVERIFY2(sampled > 20 && sampled < 400, qPrintable(QString::number(sampled)));

        // A sender taken during the flood joins them.
        guard->taken(stranger.localAddress(), stranger.localPort());
        QCOMPARE(arrived(stranger, 50), 50);
    }

    void theFloodEndsAfterTheHold()
    {
        MessageCapture capture;
        const auto guard = guardFor(std::chrono::milliseconds(100));
        refuse(*guard, FloodGuard::refusalsPerSecond);
        QVERIFY(guard->isFlooded());
        QTRY_VERIFY_WITH_TIMEOUT(!guard->isFlooded(), patience::busyMachineMs);
        QVERIFY(capture.contains(QStringLiteral("Test port is no longer flooded: its queue takes every sender again")));
        QCOMPARE(arrived(stranger, 50), 50);
    }
};

QTEST_GUILESS_MAIN(TestFloodGuard)

#include "tst_floodguard.moc"
