// The command channel on its own 500 ms timer against two fake players: the cadence as
// the players receive it, and the give-up on a silent player about 50.5 s after its
// command's first send. Prints the measured figures; asserts counts and order only.

#include "fakeplayer.h"
#include "privatenetwork.h"

#include "data/datametatypes.h"
#include "ipc/ipchandler.h"

#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <cstdio>

namespace {

// Two addresses that initTestCase adds to the private network. The player at the first one
// acknowledges commands. silentPlayerIsGivenUp sets the player at the second one to stay silent.
const QHostAddress answering(QStringLiteral("10.0.0.1"));
const QHostAddress silent(QStringLiteral("10.0.0.2"));

// Sorts the gaps between consecutive receive times and takes the element at size/2, the upper
// middle for an even count. Receive times 0, 500, 1000, 1600 give gaps 500, 500, 600, so it
// returns 500. Fewer than two commands leave no gaps, and it returns -1.
qint64 medianGap(const QList<FakePlayer::Command> &commands)
{
    QList<qint64> gaps;
    for (qsizetype i = 1; i < commands.size(); ++i)
        gaps << commands.at(i).receivedMs - commands.at(i - 1).receivedMs;
    std::sort(gaps.begin(), gaps.end());
    return gaps.isEmpty() ? -1 : gaps.at(gaps.size() / 2);
}

} // namespace

class IpcHandlerCadenceTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        tooldata::registerMetaTypes();
        // Each address must exist before any FakePlayer binds to it, so a failure stops the whole
        // test case with the reported error.
        for (const QHostAddress &address : {answering, silent}) {
            QString error;
            QVERIFY2(FakePlayer::addAddress(address, &error), qPrintable(error));
        }
    }

    void answeredCommandsGoOutOnePerTick()
    {
        FakePlayer player(answering);
        QVERIFY(player.isValid());
        IPCHandler channel;
        // Taken before queueing, so the printed first-send delay includes the wait for the
        // channel's own timer tick.
        const qint64 queuedMs = FakePlayer::monotonicMs();
        for (int state = 0; state < 6; ++state)
            channel.sendMessageToUpdateState(int(answering.toIPv4Address()), MAVO_STATE(state));
        // The 30 s limit only bounds a hung run; the printed gaps are the measured result.
        QTRY_COMPARE_WITH_TIMEOUT(player.receivedCount(), 6, 30000);
        // About three 500 ms ticks, time enough for any resend to arrive and raise the count.
        QTest::qWait(1500);
        QCOMPARE(player.receivedCount(), 6); // each acknowledged at its first send
        std::printf("first send %lld ms after queueing; median gap between commands %lld ms\n",
                    static_cast<long long>(player.received().first().receivedMs - queuedMs),
                    static_cast<long long>(medianGap(player.received())));
    }

    void silentPlayerIsGivenUp()
    {
        FakePlayer quiet(silent);
        FakePlayer behind(answering);
        QVERIFY(quiet.isValid() && behind.isValid());
        quiet.setSilent(true);
        IPCHandler channel;
        // The spy exists before anything is queued, so an early give-up emission is still counted.
        QSignalSpy gaveUp(&channel, &IPCHandler::VYXNotResponding);
        // The give-up warning is expected here, so it does not surface as unexpected output.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Vyx \\[10\\.0\\.0\\.2\\] not responding "
                                                                             "for Function ID\\[90000001\\]")));
        // The silent player's command is queued first, so the answering player's command waits
        // behind it.
        channel.sendMessageToManageVYXHDMIPort(int(silent.toIPv4Address()), WAIT_FIRST_PORT_CONNECTED);
        channel.sendMessageToManageVYXHDMIPort(int(answering.toIPv4Address()), WAIT_FIRST_PORT_CONNECTED);
        // The 120 s bound is well above the expected give-up of about 50.5 s.
        QVERIFY(gaveUp.wait(120000));
        const qint64 gaveUpMs = FakePlayer::monotonicMs();

        QCOMPARE(gaveUp.first().at(0).toInt(), int(silent.toIPv4Address()));
        QCOMPARE(quiet.receivedCount(), IPCHandler::MAX_SENDS + 1);
        std::printf("silent player: %d sends, median gap %lld ms, give-up %lld ms after the first send\n",
                    quiet.receivedCount(), static_cast<long long>(medianGap(quiet.received())),
                    static_cast<long long>(gaveUpMs - quiet.received().first().receivedMs));
        // A further wait after the give-up shows that no sends to the silent player follow it.
        QTest::qWait(1500);
        QCOMPARE(quiet.receivedCount(), IPCHandler::MAX_SENDS + 1);
        QCOMPARE(behind.receivedCount(), 0); // dropped with the queue
    }
};

VESK_TEST_MAIN_IN_PRIVATE_NETWORK(IpcHandlerCadenceTest)
#include "tst_ipchandlercadence.moc"
