// How a backup judges its partner on the simulated LAN of scripts/simlan, as a site lives:
// a ring whose players all lost power and came back but one, whose backup covers it for good
// although other players of the ring start around it; and a pair whose heartbeats are lost for
// longer than the 7-s rule while their announcements pass, which moves no display, while a
// partner that really dies is still covered.

#include "patience.h"
#include "simlan.h"
#include "simlanplayer.h"

#include "protocol/ledrecords.h"

#include <QTest>

using namespace simlanplayer;

namespace {

// A take-over waits for the verdict (7-10 s), then for two turns of the firmware queue (5-10
// s); after a start the firmware's start-up survey comes first. Patient for that on a busy machine.
constexpr int takeOverPatienceMs = 2 * patience::busyMachineMs;
// Long enough for a verdict (up to 10 s) and two turns of the firmware queue (10 s): what did
// not move by then was not going to.
constexpr int verdictAndFirmwareMs = 20000;

double secondsBetween(qint64 fromNs, qint64 toNs)
{
    return (toNs - fromNs) / 1e9;
}

// Unicast from the player to its partner is dropped as it leaves (a switch that isolates its
// ports from each other, or a host firewall): its heartbeats are lost, its announcements, sent
// to the multicast group, pass.
void setIsolated(const SimLan &lan, const SimLanNode &player, const SimLanNode &partner, bool on)
{
    lan.runAsNode(player, QStringLiteral("ip"), {"route", on ? "add" : "del", "blackhole", partner.address + "/32"});
}

bool isolated(const SimLan &lan, const SimLanNode &player, const SimLanNode &partner)
{
    return lan.runAsNode(player, QStringLiteral("ip"), {"route", "show", "type", "blackhole"})
        .contains(partner.address.toLatin1());
}

int withdrawnTakeOvers(const SimLanNode &player)
{
    return int(serviceLog(player).count(QStringLiteral("Switch to HDMI port 2 withdrawn")));
}

} // namespace

class TestSimLanPartnerJudgement : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { VESK_SKIP_UNLESS_ROOT_FOR_SIMLAN(); }

    // Every service of a ring ended at once (a power cut); all but player 2 start again, player
    // 3 after player 1. Player 1, player 2's backup, covers it and keeps covering it while player
    // 3's heartbeats begin to come; it gives the display back once player 2 is heard again.
    void aRingCoversThePlayerThatDidNotComeBack_data()
    {
        QTest::addColumn<int>("players");
        QTest::newRow("ring of 3") << 3;
        QTest::newRow("ring of 4") << 4;
    }

    void aRingCoversThePlayerThatDidNotComeBack()
    {
        QFETCH(int, players);
        SimLan lan(players, 0, {QStringLiteral("--configured")});
        QVERIFY2(lan.isUp(), qPrintable(lan.error()));
        QList<int> all;
        for (int i = 1; i <= players; ++i)
            all << i;
        QVERIFY(settled(lan, all));
        for (int i = 1; i <= players; ++i)
            QVERIFY(lan.killService(i));

        const SimLanNode &backup = lan.players().at(0);
        // The ring's own start may have withdrawn a take-over: its players came up one by one.
        const int withdrawnAtTheCut = withdrawnTakeOvers(backup);
        const qint64 startNs = monotonicNs();
        for (int i = 1; i <= players; ++i) {
            if (i != 2)
                QVERIFY(lan.startService(i));
        }
        const SimLanNode &last = lan.players().at(players - 1);
        QTRY_VERIFY2_WITH_TIMEOUT(holdsTheDisplay(backup, startNs), qPrintable(failoverTrail(backup)),
                                  takeOverPatienceMs);
        qInfo("player 2 covered %.1f s after player 1's start",
              secondsBetween(startNs, switchesTo(backup, 2, startNs).first()));
        // The player that backs up player 1 has heard it (it gave its display back at its first
        // alive verdict): the ring's heartbeats flow. Player 1 still covers player 2 a verdict and
        // two firmware turns on.
        QTRY_VERIFY2_WITH_TIMEOUT(!switchesTo(last, 1, startNs).isEmpty(), qPrintable(failoverTrail(last)),
                                  takeOverPatienceMs);
        QTest::qWait(verdictAndFirmwareMs);
        QVERIFY2(holdsTheDisplay(backup, startNs), qPrintable(failoverTrail(backup)));
        QVERIFY2(withdrawnTakeOvers(backup) == withdrawnAtTheCut, qPrintable(failoverTrail(backup)));
        QTRY_COMPARE_WITH_TIMEOUT(heartbeatLed(backup), int(LED_AMBER), patience::busyMachineMs);

        const qint64 backNs = monotonicNs();
        QVERIFY(lan.startService(2));
        QTRY_VERIFY2_WITH_TIMEOUT(!switchesTo(backup, 1, backNs).isEmpty() && !holdsTheDisplay(backup, startNs),
                                  qPrintable(failoverTrail(backup)), takeOverPatienceMs);
        QVERIFY(lan.stop());
    }

    // Unicast between the players of a pair is dropped for a while, their announcements pass:
    // each judges the other alive from what its stored address announces once its heartbeats
    // are overdue, and neither takes a display. Then player 2 dies: player 1 covers it within
    // the usual bound.
    void lostHeartbeatsMoveNoDisplay()
    {
        SimLan lan(2, 0, {QStringLiteral("--configured")});
        QVERIFY2(lan.isUp(), qPrintable(lan.error()));
        QVERIFY(settled(lan, {1, 2}));
        const SimLanNode &first = lan.players().at(0);
        const SimLanNode &second = lan.players().at(1);
        const qint64 blockedNs = monotonicNs();
        setIsolated(lan, first, second, true);
        setIsolated(lan, second, first, true);
        QVERIFY(isolated(lan, first, second) && isolated(lan, second, first));

        const auto judgedAliveOnAnnouncements = [](const SimLanNode &judge, const SimLanNode &partner) {
            return serviceLog(judge).contains(QStringLiteral("VYX [%1]: no heartbeat for").arg(keyOf(partner)));
        };
        const auto switched = [&] {
            return !switchesTo(first, 2, blockedNs).isEmpty() || !switchesTo(second, 2, blockedNs).isEmpty();
        };
        QTRY_VERIFY_WITH_TIMEOUT(
            (judgedAliveOnAnnouncements(first, second) && judgedAliveOnAnnouncements(second, first)) || switched(),
            takeOverPatienceMs);
        setIsolated(lan, first, second, false);
        setIsolated(lan, second, first, false);
        QVERIFY(!isolated(lan, first, second) && !isolated(lan, second, first));
        // As long again as a verdict and two turns of the firmware queue take.
        QTest::qWait(verdictAndFirmwareMs);
        QVERIFY2(switchesTo(first, 2, blockedNs).isEmpty(), qPrintable(failoverTrail(first)));
        QVERIFY2(switchesTo(second, 2, blockedNs).isEmpty(), qPrintable(failoverTrail(second)));
        QCOMPARE(heartbeatLed(first), int(LED_NORMAL));
        QCOMPARE(heartbeatLed(second), int(LED_NORMAL));

        const qint64 deadNs = monotonicNs();
        QVERIFY(lan.killService(2));
        QTRY_VERIFY2_WITH_TIMEOUT(holdsTheDisplay(first, deadNs), qPrintable(failoverTrail(first)), takeOverPatienceMs);
        qInfo("player 2 covered %.1f s after its death", secondsBetween(deadNs, switchesTo(first, 2, deadNs).first()));
        QVERIFY(lan.stop());
    }
};

QTEST_GUILESS_MAIN(TestSimLanPartnerJudgement)
#include "tst_simlanpartnerjudgement.moc"
