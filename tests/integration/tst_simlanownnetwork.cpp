// Failover through a player's own network life, on the simulated LAN of scripts/simlan: a
// configured pair whose pair table carries the players' addresses runs as real services. A
// backup that covers a dead partner covers it again after its own cable was out for a moment,
// after it got a new address and after its service restarted; a backup that starts while its
// partner is silent covers it; each gives the display back when the partner is heard again. A
// second interface in another subnet (a second port, a USB adapter) on one player breaks no
// pair, and a new own address announces no partner down and lights LED C neither red nor amber.

#include "patience.h"
#include "simlan.h"
#include "simlanplayer.h"

#include "protocol/ledrecords.h"

#include <QTest>

using namespace simlanplayer;

namespace {

const QString probe = QStringLiteral(VESK_MULTICAST_PROBE);

// A take-over waits for the verdict (7-10 s), then for two turns of the firmware queue (5-10
// s); after a start the firmware's start-up survey comes first. Patient for that on a busy machine.
constexpr int takeOverPatienceMs = 2 * patience::busyMachineMs;

void run(const SimLan &lan, const SimLanNode &player, const QString &command)
{
    lan.runAsNode(player, QStringLiteral("ip"), command.split(QLatin1Char(' ')));
}

// The player's link down for the time and up again; a network manager brings back the routes
// that went with it. Returns the monotonic time it was up again.
qint64 cableOut(const SimLan &lan, const SimLanNode &player, int ms)
{
    run(lan, player, QStringLiteral("link set enp1s0 down"));
    QTest::qWait(ms);
    run(lan, player, QStringLiteral("link set enp1s0 up"));
    const qint64 upNs = monotonicNs();
    run(lan, player, QStringLiteral("route replace 239.0.0.0/8 dev enp1s0"));
    return upNs;
}

// A new address as a DHCP renew with another lease sets it: the new one added, the old one
// deleted. The new one stays when the old goes, as the players' systems set it up.
void renumber(const SimLan &lan, const SimLanNode &player, const QString &address)
{
    lan.runAsNode(player, QStringLiteral("sysctl"), {"-qw", "net.ipv4.conf.enp1s0.promote_secondaries=1"});
    run(lan, player, QStringLiteral("addr add %1/24 dev enp1s0").arg(address));
    run(lan, player, QStringLiteral("addr del %1/24 dev enp1s0").arg(player.address));
}

// What the player's service logged after the given length of its log.
QString loggedSince(const SimLanNode &player, qsizetype length)
{
    return serviceLog(player).mid(length);
}

double secondsBetween(qint64 fromNs, qint64 toNs)
{
    return (toNs - fromNs) / 1e9;
}

} // namespace

class TestSimLanOwnNetwork : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { VESK_SKIP_UNLESS_ROOT_FOR_SIMLAN(); }

    // Player 1 covers dead player 2; then one event of player 1's own, player 2 still dead.
    void coversADeadPartnerAgainAfterItsOwnNetworkEvent_data()
    {
        QTest::addColumn<QString>("event");
        QTest::newRow("cable out 5 s") << "cable";
        QTest::newRow("new address") << "address";
        QTest::newRow("service restarted") << "restart";
    }

    void coversADeadPartnerAgainAfterItsOwnNetworkEvent()
    {
        QFETCH(QString, event);
        SimLan lan(2, 0, {QStringLiteral("--configured")});
        QVERIFY2(lan.isUp(), qPrintable(lan.error()));
        QVERIFY(settled(lan, {1, 2}));
        const SimLanNode &backup = lan.players().at(0);

        const qint64 deadNs = monotonicNs();
        QVERIFY(lan.killService(2));
        QTRY_VERIFY2_WITH_TIMEOUT(holdsTheDisplay(backup, deadNs), qPrintable(failoverTrail(backup)),
                                  takeOverPatienceMs);

        const qint64 eventNs = monotonicNs();
        qint64 networkUpNs = eventNs;
        if (event == QLatin1String("cable")) {
            networkUpNs = cableOut(lan, backup, 5000);
        } else if (event == QLatin1String("address")) {
            renumber(lan, backup, QStringLiteral("10.43.21.31"));
        } else {
            QVERIFY(lan.restartService(1));
            networkUpNs = monotonicNs();
        }

        // It gives the display back for a moment (a new network, a new start) and covers the
        // partner again as one that fell silent.
        QTRY_VERIFY2_WITH_TIMEOUT(holdsTheDisplay(backup, eventNs), qPrintable(failoverTrail(backup)),
                                  takeOverPatienceMs);
        const qint64 coveredNs = switchesTo(backup, 2, eventNs).last();
        qInfo("covered again %.1f s after the event, %.1f s after its network was up again",
              secondsBetween(eventNs, coveredNs), secondsBetween(networkUpNs, coveredNs));
        QVERIFY(!serviceLog(backup).contains(QStringLiteral("HeartBeat Monitoring List Is empty")));
        QTRY_COMPARE_WITH_TIMEOUT(heartbeatLed(backup), int(LED_AMBER), patience::busyMachineMs);

        // A partner heard again is given its display back.
        QVERIFY(lan.startService(2));
        const qint64 startedNs = monotonicNs();
        QTRY_VERIFY2_WITH_TIMEOUT(!holdsTheDisplay(backup, deadNs) && !switchesTo(backup, 1, startedNs).isEmpty(),
                                  qPrintable(failoverTrail(backup)), takeOverPatienceMs);
        QVERIFY(lan.stop());
    }

    // A site's power cut after which player 2 does not come back (its service never starts), or
    // comes back without a network for a while: player 1 starts while player 2 is silent.
    void coversAPartnerNotHeardSinceItStarted_data()
    {
        QTest::addColumn<bool>("partnerRuns");
        QTest::newRow("partner never started") << false;
        QTest::newRow("partner without network") << true;
    }

    void coversAPartnerNotHeardSinceItStarted()
    {
        QFETCH(bool, partnerRuns);
        SimLan lan(2, 0, {QStringLiteral("--configured")});
        QVERIFY2(lan.isUp(), qPrintable(lan.error()));
        QVERIFY(settled(lan, {1, 2}));
        const SimLanNode &backup = lan.players().at(0);
        const SimLanNode &partner = lan.players().at(1);

        if (partnerRuns)
            run(lan, partner, QStringLiteral("link set enp1s0 down"));
        else
            QVERIFY(lan.killService(2));
        const qint64 bootNs = monotonicNs();
        QVERIFY(lan.rebootPlayer(1));

        QTRY_VERIFY2_WITH_TIMEOUT(holdsTheDisplay(backup, bootNs), qPrintable(failoverTrail(backup)),
                                  takeOverPatienceMs);
        qInfo("covered %.1f s after its start", secondsBetween(bootNs, switchesTo(backup, 2, bootNs).last()));
        QVERIFY(serviceLog(backup).contains(QStringLiteral(" heartBeat not recevied from :%1").arg(keyOf(partner))));
        QVERIFY(!serviceLog(backup).contains(QStringLiteral("HeartBeat Monitoring List Is empty")));
        QTRY_COMPARE_WITH_TIMEOUT(heartbeatLed(backup), int(LED_AMBER), patience::busyMachineMs);

        const qint64 backNs = monotonicNs();
        if (partnerRuns) {
            run(lan, partner, QStringLiteral("link set enp1s0 up"));
            run(lan, partner, QStringLiteral("route replace 239.0.0.0/8 dev enp1s0"));
        } else {
            QVERIFY(lan.startService(2));
        }
        QTRY_VERIFY2_WITH_TIMEOUT(!holdsTheDisplay(backup, bootNs) && !switchesTo(backup, 1, backNs).isEmpty(),
                                  qPrintable(failoverTrail(backup)), takeOverPatienceMs);
        QTRY_COMPARE_WITH_TIMEOUT(heartbeatLed(backup), int(LED_NORMAL), patience::busyMachineMs);
        QVERIFY(lan.stop());
    }

    // Player 2 gets a second Ethernet interface in another subnet, which also carries the default
    // route (a USB adapter on another LAN): it keeps its address on the pair's LAN.
    void aSecondInterfaceBreaksNoPair_data()
    {
        QTest::addColumn<bool>("beforeStart");
        QTest::newRow("added to a running pair") << false;
        QTest::newRow("present when the player starts") << true;
    }

    void aSecondInterfaceBreaksNoPair()
    {
        QFETCH(bool, beforeStart);
        SimLan lan(2, 0, {QStringLiteral("--configured")});
        QVERIFY2(lan.isUp(), qPrintable(lan.error()));
        QVERIFY(settled(lan, {1, 2}));
        const SimLanNode &first = lan.players().at(0);
        const SimLanNode &second = lan.players().at(1);

        const qint64 addedNs = monotonicNs();
        run(lan, second, QStringLiteral("link add enp2s0 type veth peer name enp2s0peer"));
        run(lan, second, QStringLiteral("addr add 192.168.77.11/24 dev enp2s0"));
        run(lan, second, QStringLiteral("link set enp2s0peer up"));
        run(lan, second, QStringLiteral("link set enp2s0 up"));
        run(lan, second, QStringLiteral("route add default via 192.168.77.1 dev enp2s0"));
        if (beforeStart)
            QVERIFY(lan.restartService(2));

        // Where the second interface won, both players switched 14-41 s after it came and kept
        // the displays. A restart alone may have the partner cover the restarting player for a
        // moment; then the pair stands: nobody shows another's display, LED C normal on both.
        QTest::qWait(60000);
        QTRY_VERIFY2_WITH_TIMEOUT(heartbeatLed(first) == LED_NORMAL && heartbeatLed(second) == LED_NORMAL
                                      && !holdsTheDisplay(first, addedNs) && !holdsTheDisplay(second, addedNs),
                                  qPrintable(failoverTrail(first) + QLatin1Char('\n') + failoverTrail(second)),
                                  patience::busyMachineMs);
        if (!beforeStart) {
            for (const SimLanNode &player : lan.players())
                QVERIFY2(switchesTo(player, 2, addedNs).isEmpty(), qPrintable(failoverTrail(player)));
        }
        // Each lists the other at its address on the pair's LAN.
        const QStringList firstLists{deviceEntry(first.address, first), deviceEntry(second.address, second)};
        const QStringList secondLists{deviceEntry(second.address, second), deviceEntry(first.address, first)};
        QCOMPARE(deviceEntries(lan, first, probe), firstLists);
        QCOMPARE(deviceEntries(lan, second, probe), secondLists);
        QVERIFY(serviceLog(second).contains(
            QStringLiteral("Own address [%1] on [enp1s0]: the subnet of the pair table's players")
                .arg(second.address)));
        QVERIFY(lan.stop());
    }

    // A new own address restarts the device list and the heartbeats; both players live and have
    // a network all along, so no partner is announced down and LED C turns neither red nor amber.
    void anOwnAddressChangeJudgesNoPartnerDown_data()
    {
        QTest::addColumn<bool>("both");
        QTest::newRow("one player renumbered") << false;
        QTest::newRow("both renumbered at once") << true;
    }

    void anOwnAddressChangeJudgesNoPartnerDown()
    {
        QFETCH(bool, both);
        SimLan lan(2, 0, {QStringLiteral("--configured")});
        QVERIFY2(lan.isUp(), qPrintable(lan.error()));
        QVERIFY(settled(lan, {1, 2}));
        const SimLanNode &first = lan.players().at(0);
        const SimLanNode &second = lan.players().at(1);
        QList<qsizetype> logged;
        for (const SimLanNode &player : lan.players())
            logged << serviceLog(player).size();

        renumber(lan, first, QStringLiteral("10.43.21.31"));
        if (both)
            renumber(lan, second, QStringLiteral("10.43.21.32"));

        const QList<const SimLanNode *> renumbered = both ? QList{&first, &second} : QList{&first};
        for (const SimLanNode *player : renumbered)
            QTRY_VERIFY_WITH_TIMEOUT(loggedSince(*player, logged.at(player->index - 1))
                                         .contains(QStringLiteral("Network available now.Switching to primary port")),
                                     patience::busyMachineMs);
        // The verdict's bound and then some: a partner really silent would be judged by now.
        QTest::qWait(20000);
        for (const SimLanNode *player : renumbered) {
            const QString since = loggedSince(*player, logged.at(player->index - 1));
            QVERIFY2(!since.contains(QStringLiteral("Send HB state")), qPrintable(since));
            QVERIFY2(!since.contains(QStringLiteral("LED C::Current State:: %1").arg(int(LED_RED))), qPrintable(since));
            QVERIFY2(!since.contains(QStringLiteral("LED C::Current State:: %1").arg(int(LED_AMBER))),
                     qPrintable(since));
            QCOMPARE(heartbeatLed(*player), int(LED_NORMAL));
        }
        QVERIFY(lan.stop());
    }
};

QTEST_GUILESS_MAIN(TestSimLanOwnNetwork)
#include "tst_simlanownnetwork.moc"
