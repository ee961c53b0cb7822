// Who speaks for a player, on the simulated LAN of scripts/simlan: a configured pair runs as
// real services, and a third host that forges nothing announces the partner's key from its
// own address for a minute, as often as a player announces itself; neither player takes a
// display over, and the players keep each other where they are. The same holds while the
// host keeps at it through a restart of either player or a loss of the backup's link: the
// partner's stored address speaks for its key from the first moment and at once when it
// speaks again. A host announcing a dead partner's key in normal display emulation delays no
// take-over, nor keeps a partner dead at its backup's start dark. A player that really moves to a new address (as with
// a new lease) is followed: its backup finds it at the new address and still takes its display over when it falls
// silent. A pair table stored without addresses (as release 4.0.0.6 leaves it) gets them from the players' steady
// announcements and heartbeats, and then the same holds; a host learnt so while the partner was dead gives way to the
// partner once it sends the partner's heartbeats no more.

#include "patience.h"
#include "simlan.h"
#include "simlanplayer.h"

#include "protocol/ledrecords.h"

#include <QProcess>
#include <QTest>

#include <memory>
#include <utility>

using namespace simlanplayer;

namespace {

const QString probe = QStringLiteral(VESK_MULTICAST_PROBE);
const QString failoverProbe = QStringLiteral(VESK_FAILOVER_PROBE);

// Monotonic times as seconds after a start, for the record.
QString secondsAfter(const QList<qint64> &timesNs, qint64 startNs)
{
    QStringList seconds;
    for (const qint64 t : timesNs)
        seconds << QString::number((t - startNs) / 1e9, 'f', 1);
    return QLatin1Char('[') + seconds.join(QStringLiteral(", ")) + QLatin1Char(']');
}

// The player's switches of the display since the time, for the record.
QString switchesSince(const SimLanNode &player, qint64 startNs)
{
    return QStringLiteral("player %1 switched to port 2 at %2 s and to port 1 at %3 s")
        .arg(player.index)
        .arg(secondsAfter(switchesTo(player, 2, startNs), startNs),
             secondsAfter(switchesTo(player, 1, startNs), startNs));
}

// How the pair's addresses came to be stored.
enum class Addresses {
    Stored, // by the configuration run, with the pair table
    Learnt, // the pair table was stored without them; the players learn them
};

// A configured pair on the simulated LAN and a bare node to play the stranger. Player 1
// backs up player 2 (and player 2 player 1); the stranger announces player 2's key.
class PairAndStranger
{
public:
    explicit PairAndStranger(Addresses addresses = Addresses::Stored)
        : lan(2, 1,
              addresses == Addresses::Stored
                  ? QStringList{QStringLiteral("--configured")}
                  : QStringList{QStringLiteral("--configured"), QStringLiteral("--no-pair-addresses")}),
          addresses(addresses)
    {
    }

    // The LAN is up and each player sees the other's heartbeats; where the pair table came
    // without addresses, each player has learnt its partner's and stored it beside the table.
    bool settle() const
    {
        if (!lan.isUp())
            qWarning("%s", qPrintable(lan.error()));
        return lan.isUp() && settled(lan, {1, 2}) && (addresses == Addresses::Stored || learnt());
    }
    // The partner's key with the pair's displays, from the stranger's own address, for the
    // time: mode is one of the probe's impersonations.
    std::unique_ptr<QProcess> impersonate(const QString &mode, int seconds) const
    {
        return lan.startAsNode(
            stranger(), probe,
            {mode, QString::number(seconds), keyOf(partner()), displayId(partner()), displayId(backup())});
    }
    const SimLanNode &backup() const { return lan.players().at(0); }
    const SimLanNode &partner() const { return lan.players().at(1); }
    const SimLanNode &stranger() const { return lan.bareNodes().at(0); }

    SimLan lan;

private:
    // A minute of steady announcements and heartbeats from one address: waited for on the log.
    bool learnt() const
    {
        const int learnMs = 60000 + patience::busyMachineMs;
        for (const auto &[player, other] : {std::pair(backup(), partner()), std::pair(partner(), backup())}) {
            const QString line = QStringLiteral("Address [%1] of paired player [%2] learnt")
                                     .arg(other.address, keyOf(other));
            if (!QTest::qWaitFor([&] { return serviceLog(player).contains(line); }, learnMs)) {
                qWarning("player %d did not learn player %d's address: %s", player.index, other.index,
                         qPrintable(failoverTrail(player)));
                return false;
            }
            const QByteArray stored = fileOf(player, QStringLiteral("PairedInfoAddresses.xml"));
            if (!stored.contains(QStringLiteral("SelfVyxIp=\"%1\"").arg(other.address).toUtf8())
                || fileOf(player, QStringLiteral("PairedInfoDetails.xml")).contains("SelfVyxIp")) {
                qWarning("player %d stored [%s]", player.index, stored.constData());
                return false;
            }
        }
        return true;
    }

    const Addresses addresses;
};

} // namespace

Q_DECLARE_METATYPE(Addresses)

class TestSimLanImpersonation : public QObject
{
    Q_OBJECT

    // One row with the addresses a configuration run stored, one with the addresses learnt.
    static void addressRows()
    {
        QTest::addColumn<Addresses>("addresses");
        QTest::newRow("addresses stored") << Addresses::Stored;
        QTest::newRow("addresses learnt") << Addresses::Learnt;
    }

private Q_SLOTS:
    void initTestCase() { VESK_SKIP_UNLESS_ROOT_FOR_SIMLAN(); }

    void aStrangerAnnouncingThePartnersKeyMovesNoDisplay()
    {
        PairAndStranger pair;
        QVERIFY(pair.settle());
        SimLan &lan = pair.lan;
        const SimLanNode &first = pair.backup();
        const SimLanNode &partner = pair.partner();
        const SimLanNode &stranger = pair.stranger();

        // Announced as the partner announces itself (its two displays), from the stranger's address.
        const qint64 startNs = monotonicNs();
        const auto impostor = pair.impersonate(QStringLiteral("impersonate"), 60);
        QVERIFY(impostor->waitForStarted());
        QVERIFY(impostor->waitForFinished(120000));
        QCOMPARE(impostor->exitCode(), 0);

        for (const SimLanNode &player : lan.players())
            QVERIFY2(switchesTo(player, 2, startNs).isEmpty(),
                     qPrintable(QStringLiteral("player %1 took a display over").arg(player.index)));
        QCOMPARE(heartbeatLed(first), int(LED_NORMAL));
        QCOMPARE(heartbeatLed(partner), int(LED_NORMAL));
        QCOMPARE(deviceEntries(lan, first, probe),
                 (QStringList{deviceEntry(first.address, first), deviceEntry(partner.address, partner)}));
        const QString log = serviceLog(first);
        const QString refused = QStringLiteral("Announcement of [%1] came from [%2], while vyx ip[%3] announces it; "
                                               "refused")
                                    .arg(keyOf(partner), stranger.address, partner.address);
        // Logged at the bounded rate: the first in full, then a count every 10 s.
        const qsizetype refusals = log.count(refused);
        QVERIFY2(refusals >= 1 && refusals <= 8, qPrintable(QString::number(refusals)));
        QVERIFY(!log.contains(QStringLiteral("not from the address the player announces")));
        QVERIFY(lan.stop());
    }

    // The stranger announces the partner's key all along; the backup's list starts empty
    // (service restarted, link lost and back) or the partner is away for a moment. What holds
    // without the stranger holds with it: nobody keeps a display while both players run, and
    // the backup sends its heartbeats to the partner's address again.
    void aStrangerWinsNoKeyWhenAPlayerComesBack_data()
    {
        QTest::addColumn<Addresses>("addresses");
        QTest::addColumn<QString>("event");
        QTest::addColumn<bool>("backupMayTakeOver");
        QTest::addColumn<bool>("partnerMayTakeOver");
        // A restart is no death: the restarted backup's heartbeats go on, nobody takes a display.
        QTest::newRow("backup service restarted") << Addresses::Stored << "restart" << false << false;
        QTest::newRow("backup link down 3 s") << Addresses::Stored << "link" << false << false;
        // The backup takes the display over while the partner is down, as it should.
        QTest::newRow("partner killed, started 5 s later") << Addresses::Stored << "partner" << true << false;
        // The restarted backup reads the learnt address back.
        QTest::newRow("addresses learnt, backup service restarted") << Addresses::Learnt << "restart" << false << false;
    }

    void aStrangerWinsNoKeyWhenAPlayerComesBack()
    {
        QFETCH(Addresses, addresses);
        QFETCH(QString, event);
        QFETCH(bool, backupMayTakeOver);
        QFETCH(bool, partnerMayTakeOver);
        PairAndStranger pair(addresses);
        QVERIFY(pair.settle());
        SimLan &lan = pair.lan;
        const SimLanNode &backup = pair.backup();
        const SimLanNode &partner = pair.partner();
        const SimLanNode &stranger = pair.stranger();
        // Ten times a second: more often than the partner, so the first to be heard after a
        // start would be the stranger.
        const auto impostor = pair.impersonate(QStringLiteral("impersonate-often"), 600);
        QVERIFY(impostor->waitForStarted());
        const QString refused = QStringLiteral("Announcement of [%1] came from [%2], while vyx ip[%3] announces it; "
                                               "refused")
                                    .arg(keyOf(partner), stranger.address, partner.address);
        QTRY_VERIFY_WITH_TIMEOUT(serviceLog(backup).contains(refused), patience::busyMachineMs);

        const qint64 eventNs = monotonicNs();
        if (event == QLatin1String("restart")) {
            QVERIFY(lan.restartService(1));
        } else if (event == QLatin1String("link")) {
            lan.runAsNode(backup, QStringLiteral("ip"), {"link", "set", "enp1s0", "down"});
            QTest::qWait(3000);
            lan.runAsNode(backup, QStringLiteral("ip"), {"link", "set", "enp1s0", "up"});
            // The link's routes went with it; a network manager would bring them back.
            lan.runAsNode(backup, QStringLiteral("ip"), {"route", "replace", "239.0.0.0/8", "dev", "enp1s0"});
        } else {
            QVERIFY(lan.killService(2));
            QTest::qWait(5000);
            QVERIFY(lan.startService(2));
        }

        // Where the stranger won the key, both players showed each other's display 11 to 35 s
        // after the event, as long as it announced: a minute covers that on a busy machine.
        QTest::qWait(60000);
        const QStringList listed{deviceEntry(backup.address, backup), deviceEntry(partner.address, partner)};
        QTRY_VERIFY2_WITH_TIMEOUT(!holdsTheDisplay(backup, eventNs) && !holdsTheDisplay(partner, eventNs)
                                      && deviceEntries(lan, backup, probe) == listed,
                                  qPrintable(QStringLiteral("%1; %2; player 1 lists %3")
                                                 .arg(switchesSince(backup, eventNs), switchesSince(partner, eventNs),
                                                      deviceEntries(lan, backup, probe).join(QStringLiteral(", ")))),
                                  patience::busyMachineMs);
        // And so it stays while the stranger goes on.
        QTest::qWait(20000);
        qInfo("%s; %s", qPrintable(switchesSince(backup, eventNs)), qPrintable(switchesSince(partner, eventNs)));
        QVERIFY2(!holdsTheDisplay(backup, eventNs), qPrintable(failoverTrail(backup)));
        QVERIFY2(!holdsTheDisplay(partner, eventNs), qPrintable(failoverTrail(partner)));
        QCOMPARE(deviceEntries(lan, backup, probe), listed);
        if (!backupMayTakeOver)
            QVERIFY2(switchesTo(backup, 2, eventNs).isEmpty(), qPrintable(failoverTrail(backup)));
        if (!partnerMayTakeOver)
            QVERIFY2(switchesTo(partner, 2, eventNs).isEmpty(), qPrintable(failoverTrail(partner)));
        QCOMPARE(impostor->state(), QProcess::Running);
        impostor->kill();
        impostor->waitForFinished();
        QVERIFY(lan.stop());
    }

    // The partner died; a host announces its key from its own address in normal display
    // emulation, a dozen times, as the partner falls silent. The key moves to the host (as
    // it would for a partner with a new lease), but the take-over trusts what the partner's
    // stored address announced: the backup takes the display over as it would without the host.
    void aStrangerDelaysNoTakeOverOfADeadPartner_data() { addressRows(); }

    void aStrangerDelaysNoTakeOverOfADeadPartner()
    {
        QFETCH(Addresses, addresses);
        PairAndStranger pair(addresses);
        QVERIFY(pair.settle());
        const SimLanNode &backup = pair.backup();

        const qint64 stoppedNs = monotonicNs();
        QVERIFY(pair.lan.killService(2));
        QTest::qWait(5000);
        const auto impostor = pair.impersonate(QStringLiteral("impersonate-normal"), 6);
        QVERIFY(impostor->waitForFinished(60000));
        QCOMPARE(impostor->exitCode(), 0);
        const qint64 lastDatagramNs = monotonicNs();
        QCOMPARE(
            deviceEntries(pair.lan, backup, probe),
            (QStringList{deviceEntry(backup.address, backup), deviceEntry(pair.stranger().address, pair.partner())}));

        QTRY_VERIFY2_WITH_TIMEOUT(holdsTheDisplay(backup, stoppedNs), qPrintable(failoverTrail(backup)),
                                  patience::busyMachineMs);
        const qint64 takenNs = switchesTo(backup, 2, stoppedNs).first();
        qInfo("take-over %.1f s after the partner's stop, %.1f s after the stranger's last datagram",
              (takenNs - stoppedNs) / 1e9, (takenNs - lastDatagramNs) / 1e9);
        QVERIFY(pair.lan.stop());
    }

    // The partner is dead when its backup starts; a host announces the partner's key from its
    // own address in normal display emulation, with no heartbeats, all along. The backup judges
    // the partner as its stored address last announced it (here: nothing since the start, so as
    // the configuration run left it) and covers it as it would without the host, and keeps
    // covering it once the host stops.
    void aStrangerKeepsNoDeadPartnerDark_data() { addressRows(); }

    void aStrangerKeepsNoDeadPartnerDark()
    {
        QFETCH(Addresses, addresses);
        PairAndStranger pair(addresses);
        QVERIFY(pair.settle());
        const SimLanNode &backup = pair.backup();

        QVERIFY(pair.lan.killService(2));
        const qint64 startNs = monotonicNs();
        QVERIFY(pair.lan.restartService(1));
        const auto impostor = pair.impersonate(QStringLiteral("impersonate-normal"), 120);
        QVERIFY(impostor->waitForStarted());
        const QString refused = QStringLiteral("Announcement of [%1] came from [%2]")
                                    .arg(keyOf(pair.partner()), pair.stranger().address);
        QTRY_VERIFY_WITH_TIMEOUT(serviceLog(backup).contains(refused), patience::busyMachineMs);

        // Covered as without the host (some 20 s after the start), while the host announces.
        QTRY_VERIFY2_WITH_TIMEOUT(holdsTheDisplay(backup, startNs), qPrintable(failoverTrail(backup)),
                                  patience::busyMachineMs);
        QCOMPARE(impostor->state(), QProcess::Running);
        const qint64 takenNs = switchesTo(backup, 2, startNs).first();
        qInfo("take-over %.1f s after the backup's start", (takenNs - startNs) / 1e9);
        QTRY_COMPARE_WITH_TIMEOUT(heartbeatLed(backup), int(LED_AMBER), patience::busyMachineMs);

        // The host goes on, then stops: the display stays covered.
        QTest::qWait(15000);
        impostor->kill();
        impostor->waitForFinished();
        QTest::qWait(15000);
        QVERIFY2(holdsTheDisplay(backup, startNs), qPrintable(failoverTrail(backup)));
        QVERIFY2(switchesTo(backup, 1, takenNs).isEmpty(), qPrintable(failoverTrail(backup)));
        QVERIFY(pair.lan.stop());
    }

    // The pair table holds no addresses. Player 1 dies before either player learnt the other's
    // address; a host announces its key and sends its heartbeats to player 2 until player 2
    // learns the host for it (as documented). Player 1 comes back at its own address; then the
    // host stops its heartbeats but keeps announcing. Player 2 gives the host up for player 1 at
    // player 1's next heartbeat: nobody's display moves, and each hears the other's heartbeats.
    void aLearntStrangerGivesWayToThePartner()
    {
        SimLan lan(2, 1, {QStringLiteral("--configured"), QStringLiteral("--no-pair-addresses")});
        QVERIFY2(lan.isUp(), qPrintable(lan.error()));
        QVERIFY(settled(lan, {1, 2}));
        const SimLanNode &first = lan.players().at(0);
        const SimLanNode &second = lan.players().at(1);
        const SimLanNode &host = lan.bareNodes().at(0);
        const QString learnt = QStringLiteral("Address [%1] of paired player [%2] learnt");

        QVERIFY(lan.killService(1));
        const auto announcing = lan.startAsNode(
            host, probe, {QStringLiteral("impersonate"), QStringLiteral("600"), keyOf(first), displayId(first)});
        const auto beating = lan.startAsNode(
            host, failoverProbe, {QStringLiteral("heartbeat"), QStringLiteral("600"), second.address, keyOf(first)});
        QVERIFY(announcing->waitForStarted() && beating->waitForStarted());
        QTRY_VERIFY2_WITH_TIMEOUT(serviceLog(second).contains(learnt.arg(host.address, keyOf(first))),
                                  qPrintable(failoverTrail(second)), 60000 + 2 * patience::busyMachineMs);
        QVERIFY(fileOf(second, QStringLiteral("PairedInfoAddresses.xml")).contains(host.address.toUtf8()));

        // Player 1 runs again once it announces itself (and sends heartbeats) from its address,
        // some seconds after its start: refused, the key being the learnt host's.
        const qsizetype logged = serviceLog(second).size();
        QVERIFY(lan.startService(1));
        const QString refused = QStringLiteral("Announcement of [%1] came from [%2], while vyx ip[%3] announces it")
                                    .arg(keyOf(first), first.address, host.address);
        QTRY_VERIFY_WITH_TIMEOUT(serviceLog(second).mid(logged).contains(refused), patience::busyMachineMs);
        const qint64 backNs = monotonicNs();
        beating->kill();
        beating->waitForFinished();

        QTRY_VERIFY2_WITH_TIMEOUT(serviceLog(second).contains(learnt.arg(first.address, keyOf(first))),
                                  qPrintable(failoverTrail(second)), patience::busyMachineMs);
        QVERIFY(serviceLog(second).contains(
            QStringLiteral("Address [%1] of paired player [%2] given up").arg(host.address, keyOf(first))));
        const QByteArray stored = fileOf(second, QStringLiteral("PairedInfoAddresses.xml"));
        QVERIFY2(stored.contains(QStringLiteral("SelfVyxIp=\"%1\"").arg(first.address).toUtf8()), stored.constData());
        QVERIFY2(!stored.contains(host.address.toUtf8()), stored.constData());
        QTRY_VERIFY_WITH_TIMEOUT(heartbeatLed(first) == LED_NORMAL && heartbeatLed(second) == LED_NORMAL,
                                 patience::busyMachineMs);

        // Longer than a take-over of either takes (player 1 covers a partner silent through its
        // start some 20 s after it): the host still announcing, nobody's display moves.
        QTest::qWait(40000);
        QCOMPARE(announcing->state(), QProcess::Running);
        for (const SimLanNode &player : lan.players())
            QVERIFY2(switchesTo(player, 2, backNs).isEmpty(), qPrintable(failoverTrail(player)));
        QCOMPARE(heartbeatLed(first), int(LED_NORMAL));
        QCOMPARE(heartbeatLed(second), int(LED_NORMAL));
        announcing->kill();
        announcing->waitForFinished();
        QVERIFY(lan.stop());
    }

    void aPlayerThatMovesIsFollowed()
    {
        SimLan lan(2, 0, {QStringLiteral("--configured")});
        QVERIFY2(lan.isUp(), qPrintable(lan.error()));
        QVERIFY(settled(lan, {1, 2}));
        const SimLanNode &moving = lan.players().at(0);
        const SimLanNode &backup = lan.players().at(1);

        const QString newAddress = QStringLiteral("10.43.21.22");
        const qint64 movedNs = monotonicNs();
        lan.runAsNode(moving, QStringLiteral("ip"), {"addr", "del", moving.address + "/24", "dev", "enp1s0"});
        lan.runAsNode(moving, QStringLiteral("ip"), {"addr", "add", newAddress + "/24", "dev", "enp1s0"});

        // Its old address falls silent, so its backup follows it to the new one and counts its
        // heartbeats from there. (The backup may take the display for a moment meanwhile: it
        // hears no heartbeat it may count for some seconds.)
        QTRY_COMPARE_WITH_TIMEOUT(deviceEntries(lan, backup, probe),
                                  (QStringList{deviceEntry(backup.address, backup), deviceEntry(newAddress, moving)}),
                                  patience::busyMachineMs);
        QTRY_VERIFY_WITH_TIMEOUT(!holdsTheDisplay(backup, movedNs) && heartbeatLed(backup) == LED_NORMAL,
                                 patience::busyMachineMs);
        QTest::qWait(15000);
        QVERIFY(!holdsTheDisplay(backup, movedNs));
        QCOMPARE(heartbeatLed(backup), int(LED_NORMAL));

        // Silent at its new address: its backup takes the display over, and gives it back.
        Silenced silent(moving);
        QTRY_VERIFY_WITH_TIMEOUT(holdsTheDisplay(backup, silent.atNs), patience::busyMachineMs);
        const qint64 resumedNs = silent.resume();
        QTRY_VERIFY_WITH_TIMEOUT(!switchesTo(backup, 1, resumedNs).isEmpty(), patience::busyMachineMs);
        QVERIFY(lan.stop());
    }
};

QTEST_GUILESS_MAIN(TestSimLanImpersonation)
#include "tst_simlanimpersonation.moc"
