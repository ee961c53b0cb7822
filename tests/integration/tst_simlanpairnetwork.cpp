// A player's networks beside its pair's LAN, on the simulated LAN of scripts/simlan: a
// configured pair runs as real services, and player 2 gets a second interface in another
// subnet (a second port, a USB adapter). A player whose pair's LAN goes while its second
// network, which carries the default route, stays takes no display over: LED C turns red, as
// without any network. A pair table stored without addresses (as an older release left it)
// keeps each player on the subnet it heard its partner on: a default route elsewhere at start,
// a second subnet on the pair's port or a default route that moves while the pair runs moves
// no address and no display, and both players learn each other's address as without them. A
// host on the second LAN that announces a silent partner's key and sends its heartbeats is
// never learnt for it.

#include "patience.h"
#include "simlan.h"
#include "simlanplayer.h"

#include "protocol/ledrecords.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include <memory>

using namespace simlanplayer;

namespace {

const QString probe = QStringLiteral(VESK_MULTICAST_PROBE);
const QString failoverProbe = QStringLiteral(VESK_FAILOVER_PROBE);

// The second LAN's addresses: player 2's and a host's there.
const QString secondLanAddress = QStringLiteral("192.168.77.11");
const QString secondLanHost = QStringLiteral("192.168.77.50");

// A take-over waits for the verdict (7-10 s), then for two turns of the firmware queue (5-10 s).
constexpr int takeOverPatienceMs = 2 * patience::busyMachineMs;

void run(const SimLan &lan, const SimLanNode &node, const QString &command)
{
    lan.runAsNode(node, QStringLiteral("ip"), command.split(QLatin1Char(' ')));
}

// A second Ethernet interface of the player in another subnet. Its other end stays in the
// player's namespace (a LAN of nobody else), or is the host's interface "lan2" there.
void addSecondLan(const SimLan &lan, const SimLanNode &player, const SimLanNode *host = nullptr)
{
    if (host) {
        run(lan, player, QStringLiteral("link add enp2s0 type veth peer name lan2 netns %1").arg(host->netns));
        run(lan, *host, QStringLiteral("addr add %1/24 dev lan2").arg(secondLanHost));
        run(lan, *host, QStringLiteral("link set lan2 up"));
    } else {
        run(lan, player, QStringLiteral("link add enp2s0 type veth peer name enp2s0peer"));
        run(lan, player, QStringLiteral("link set enp2s0peer up"));
    }
    run(lan, player, QStringLiteral("addr add %1/24 dev enp2s0").arg(secondLanAddress));
    run(lan, player, QStringLiteral("link set enp2s0 up"));
}

// Both players hear each other's heartbeats.
bool bothWatching(const SimLan &lan)
{
    return QTest::qWaitFor(
        [&] {
            return heartbeatLed(lan.players().at(0)) == LED_NORMAL && heartbeatLed(lan.players().at(1)) == LED_NORMAL;
        },
        150000);
}

// The own addresses the player's service logged since the given length of its log.
QStringList ownAddressesSince(const SimLanNode &player, qsizetype length)
{
    static const QRegularExpression line(QStringLiteral("Own address \\[([0-9.]+)\\] on \\[(\\w+)\\]"));
    QStringList addresses;
    for (auto match = line.globalMatch(serviceLog(player).mid(length)); match.hasNext();) {
        const QRegularExpressionMatch found = match.next();
        addresses << found.captured(1) + QLatin1Char(' ') + found.captured(2);
    }
    return addresses;
}

// The own addresses other than the one on the pair's LAN that the player's service logged since
// the given length of its log (a line more on the pair's LAN says only that the reason changed).
QStringList movedSince(const SimLanNode &player, qsizetype length)
{
    QStringList addresses = ownAddressesSince(player, length);
    addresses.removeAll(player.address + QStringLiteral(" enp1s0"));
    return addresses;
}

// Each player has learnt the other's address on the pair's LAN, as its log says.
bool learntEachOther(const SimLan &lan)
{
    const SimLanNode &first = lan.players().at(0);
    const SimLanNode &second = lan.players().at(1);
    const QString learnt = QStringLiteral("Address [%1] of paired player [%2] learnt");
    return QTest::qWaitFor(
        [&] {
            return serviceLog(first).contains(learnt.arg(second.address, keyOf(second)))
                   && serviceLog(second).contains(learnt.arg(first.address, keyOf(first)));
        },
        60000 + 2 * patience::busyMachineMs);
}

QString trails(const SimLan &lan)
{
    return failoverTrail(lan.players().at(0)) + QLatin1Char('\n') + failoverTrail(lan.players().at(1));
}

} // namespace

class TestSimLanPairNetwork : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { VESK_SKIP_UNLESS_ROOT_FOR_SIMLAN(); }

    // Player 2's cable on the pair's LAN is out for half a minute while its second LAN, with the
    // default route, stays: its own address falls to the second LAN, and it takes nothing over
    // from player 1, which lives.
    void aPlayerOffItsPairsLanTakesNothing()
    {
        SimLan lan(2, 0, {QStringLiteral("--configured")});
        QVERIFY2(lan.isUp(), qPrintable(lan.error()));
        QVERIFY(bothWatching(lan));
        const SimLanNode &second = lan.players().at(1);
        addSecondLan(lan, second);
        run(lan, second, QStringLiteral("route add default via 192.168.77.1 dev enp2s0"));

        const qsizetype logged = serviceLog(second).size();
        const qint64 outNs = monotonicNs();
        run(lan, second, QStringLiteral("link set enp1s0 down"));
        QTRY_VERIFY_WITH_TIMEOUT(ownAddressesSince(second, logged).contains(secondLanAddress + " enp2s0"),
                                 patience::busyMachineMs);
        QTRY_COMPARE_WITH_TIMEOUT(heartbeatLed(second), int(LED_RED), takeOverPatienceMs);
        // Out for longer than a take-over takes (some 15 s).
        QTest::qWait(std::max<qint64>(0, 30000 - (monotonicNs() - outNs) / 1000000));
        QVERIFY2(switchesTo(second, 2, outNs).isEmpty(), qPrintable(failoverTrail(second)));
        QCOMPARE(heartbeatLed(second), int(LED_RED));

        // Back on the pair's LAN: each watches the other again, and player 1 gives back the
        // display it covered meanwhile.
        run(lan, second, QStringLiteral("link set enp1s0 up"));
        run(lan, second, QStringLiteral("route replace 239.0.0.0/8 dev enp1s0"));
        QTRY_VERIFY2_WITH_TIMEOUT(heartbeatLed(lan.players().at(0)) == LED_NORMAL && heartbeatLed(second) == LED_NORMAL
                                      && !holdsTheDisplay(lan.players().at(0), outNs)
                                      && !holdsTheDisplay(second, outNs),
                                  qPrintable(trails(lan)), takeOverPatienceMs);
        QCOMPARE(ownAddressesSince(second, logged).last(), second.address + " enp1s0");
        QVERIFY(lan.stop());
    }

    // With the pair table as an older release stored it (without addresses), before the players
    // learnt each other's: player 2's networks change in ways that the routes would follow.
    void aPairTableWithoutAddressesKeepsThePlayerOnItsPair_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("a default route on a second interface at start") << "start";
        QTest::newRow("a second subnet on the pair's port") << "subnet";
        QTest::newRow("the default route moved to a second interface") << "route";
    }

    void aPairTableWithoutAddressesKeepsThePlayerOnItsPair()
    {
        QFETCH(QString, change);
        SimLan lan(2, 0, {QStringLiteral("--configured"), QStringLiteral("--no-pair-addresses")});
        QVERIFY2(lan.isUp(), qPrintable(lan.error()));
        const SimLanNode &first = lan.players().at(0);
        const SimLanNode &second = lan.players().at(1);
        // A site without a route of the announcement group: the default route decides where
        // announcements go.
        run(lan, second, QStringLiteral("route del 239.0.0.0/8 dev enp1s0"));
        qsizetype logged = 0;
        qint64 changedNs = 0;
        if (change == QLatin1String("start")) {
            addSecondLan(lan, second);
            run(lan, second, QStringLiteral("route add default via 192.168.77.1 dev enp2s0"));
            logged = serviceLog(second).size();
            changedNs = monotonicNs();
            QVERIFY(lan.restartService(2));
        } else {
            QVERIFY(bothWatching(lan));
            if (change == QLatin1String("route")) {
                addSecondLan(lan, second);
                run(lan, second, QStringLiteral("route add default via 10.43.21.1 dev enp1s0"));
            }
            // Still before either learnt the other's address.
            for (const SimLanNode &player : lan.players())
                QVERIFY(!serviceLog(player).contains(QStringLiteral("] learnt")));
            logged = serviceLog(second).size();
            changedNs = monotonicNs();
            if (change == QLatin1String("route"))
                run(lan, second, QStringLiteral("route replace default via 192.168.77.1 dev enp2s0"));
            else
                run(lan, second, QStringLiteral("addr add 10.99.0.12/24 dev enp1s0"));
        }

        // Each player learns the other's address on the pair's LAN, a minute after it heard it.
        QVERIFY2(learntEachOther(lan), qPrintable(trails(lan)));
        if (change == QLatin1String("start")) {
            // It starts where the default route goes, and moves to the pair's LAN when it hears
            // its partner there; a restart alone may have the partner cover it for a moment.
            QCOMPARE(ownAddressesSince(second, logged).last(), second.address + " enp1s0");
            QTRY_VERIFY2_WITH_TIMEOUT(heartbeatLed(first) == LED_NORMAL && heartbeatLed(second) == LED_NORMAL
                                          && !holdsTheDisplay(first, changedNs) && !holdsTheDisplay(second, changedNs),
                                      qPrintable(trails(lan)), patience::busyMachineMs);
        } else {
            QVERIFY2(movedSince(second, logged).isEmpty(), qPrintable(movedSince(second, logged).join(", ")));
            for (const SimLanNode &player : lan.players())
                QVERIFY2(switchesTo(player, 2, changedNs).isEmpty(), qPrintable(failoverTrail(player)));
            QCOMPARE(heartbeatLed(first), int(LED_NORMAL));
            QCOMPARE(heartbeatLed(second), int(LED_NORMAL));
        }
        QCOMPARE(deviceEntries(lan, first, probe),
                 (QStringList{deviceEntry(first.address, first), deviceEntry(second.address, second)}));
        QVERIFY(lan.stop());
    }

    // Player 1 is dead before either learnt the other's address; a host on player 2's second LAN
    // announces player 1's key from its own address and sends its heartbeats to player 2 for
    // longer than learning takes. Player 2 learns nothing and stays on the pair's LAN.
    void aHostOnTheSecondLanIsNeverLearnt()
    {
        SimLan lan(2, 1, {QStringLiteral("--configured"), QStringLiteral("--no-pair-addresses")});
        QVERIFY2(lan.isUp(), qPrintable(lan.error()));
        const SimLanNode &first = lan.players().at(0);
        const SimLanNode &second = lan.players().at(1);
        const SimLanNode &host = lan.bareNodes().at(0);
        QVERIFY(bothWatching(lan));
        addSecondLan(lan, second, &host);
        // The host lives on the second LAN only, and reaches player 2's address through it.
        run(lan, host, QStringLiteral("link set enp1s0 down"));
        run(lan, host, QStringLiteral("route add 10.43.21.0/24 via %1 dev lan2").arg(secondLanAddress));
        run(lan, host, QStringLiteral("route add 239.0.0.0/8 dev lan2"));

        const qsizetype logged = serviceLog(second).size();
        QVERIFY(lan.killService(1));
        // Where nothing stops it, player 2 learns the host some 90 s after player 1 died.
        const int seconds = 110;
        auto announcing = lan.startAsNode(host, probe,
                                          {QStringLiteral("impersonate"), QString::number(seconds), keyOf(first),
                                           displayId(first), displayId(second)});
        auto beating = lan.startAsNode(
            host, failoverProbe, {QStringLiteral("heartbeat"), QString::number(seconds), second.address, keyOf(first)});
        QVERIFY(announcing->waitForStarted() && beating->waitForStarted());
        // Player 2 lists player 1's key at the host's address.
        QTRY_VERIFY_WITH_TIMEOUT(deviceEntries(lan, second, probe).contains(deviceEntry(secondLanHost, first)),
                                 patience::busyMachineMs);
        const int endMs = (seconds + 10) * 1000 + patience::busyMachineMs;
        QVERIFY(announcing->waitForFinished(endMs) && beating->waitForFinished(endMs));

        const QStringList learnt = serviceLog(second)
                                       .mid(logged)
                                       .split(QLatin1Char('\n'))
                                       .filter(QStringLiteral("of paired player [%1] learnt").arg(keyOf(first)));
        QVERIFY2(learnt.isEmpty(), qPrintable(learnt.join(QLatin1Char('\n'))));
        QVERIFY(!fileOf(second, QStringLiteral("PairedInfoAddresses.xml")).contains(secondLanHost.toUtf8()));
        QVERIFY2(movedSince(second, logged).isEmpty(), qPrintable(movedSince(second, logged).join(", ")));
        QVERIFY(lan.stop());
    }
};

QTEST_GUILESS_MAIN(TestSimLanPairNetwork)
#include "tst_simlanpairnetwork.moc"
