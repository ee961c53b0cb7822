// Player failover on the simulated LAN of scripts/simlan: players configured as a ring
// (each backed up by the one before it) run as real services; one falls silent
// (SIGSTOP) and its backup takes its display over on the second HDMI port, as the
// simulated firmware's call log shows, and gives it back when it resumes (SIGCONT).

#include "patience.h"
#include "simlan.h"
#include "simlanplayer.h"

#include "protocol/ipcmessageid.h"
#include "protocol/ledrecords.h"

#include <QTest>

using namespace simlanplayer;

namespace {

const QString probe = QStringLiteral(VESK_FAILOVER_PROBE);

// The player that backs up player i in a ring of n: the one before it.
int backupOf(int i, int n)
{
    return (i + n - 2) % n + 1;
}

} // namespace

class TestSimLanFailover : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { VESK_SKIP_UNLESS_ROOT_FOR_SIMLAN(); }

    void backupTakesTheDisplayOverAndGivesItBack()
    {
        SimLan lan(2, 1, {QStringLiteral("--configured")});
        QVERIFY2(lan.isUp(), qPrintable(lan.error()));
        QVERIFY(settled(lan, {1, 2}));
        const SimLanNode &content = lan.players().at(0);
        const SimLanNode &backup = lan.players().at(1);

        // A stranger on the LAN sends the silent player's (announced) key to its backup.
        Silenced silent(content);
        const auto stranger = lan.startAsNode(
            lan.bareNodes().at(0), probe,
            {QStringLiteral("heartbeat"), QStringLiteral("30"), backup.address, keyOf(content)});
        QTRY_VERIFY_WITH_TIMEOUT(!switchesTo(backup, 2, silent.atNs).isEmpty(), patience::busyMachineMs);
        QVERIFY(serviceLog(backup).contains(QStringLiteral("Heartbeat of [%1] came from [%2], not from the address the "
                                                           "player announces [%3]; dropped")
                                                .arg(keyOf(content), lan.bareNodes().at(0).address, content.address)));
        stranger->kill();
        stranger->waitForFinished();
        const qint64 takenOverNs = switchesTo(backup, 2, silent.atNs).first();
        QTRY_COMPARE_WITH_TIMEOUT(heartbeatLed(backup), int(LED_AMBER), patience::busyMachineMs);
        QVERIFY(
            serviceLog(backup).contains(QStringLiteral("VYX [%1] down, switching the display").arg(content.address)));
        // The polls of its own first port do not switch the display back meanwhile.
        QTest::qWait(20000);
        QCOMPARE(switchesTo(backup, 1, takenOverNs), QList<qint64>{});

        const qint64 resumedNs = silent.resume();
        QTRY_VERIFY_WITH_TIMEOUT(!switchesTo(backup, 1, resumedNs).isEmpty(), patience::busyMachineMs);
        QTRY_COMPARE_WITH_TIMEOUT(heartbeatLed(backup), int(LED_NORMAL), patience::busyMachineMs);
        QCOMPARE(switchesTo(backup, 2, silent.atNs).size(), 1);
        QVERIFY(lan.stop());
    }

    void ledRequestsAtTheFirmwaresPaceHoldNoSwitchOff()
    {
        SimLan lan(2, 0, {QStringLiteral("--configured")});
        QVERIFY2(lan.isUp(), qPrintable(lan.error()));
        QVERIFY(settled(lan, {1, 2}));
        const SimLanNode &backup = lan.players().at(1);
        // Beside the backup's service, an application asks for power LED A every 5 s: 0.2
        // requests a second, as fast as the firmware takes calls.
        const auto application = lan.startAsNode(
            backup, probe, {QStringLiteral("leds"), QStringLiteral("600"), QStringLiteral("5000")});
        QVERIFY(application->waitForStarted());
        QTRY_COMPARE_WITH_TIMEOUT(led(backup, LedByte::POWER_LED_A), int(PowerLed::APPLICATION_HANGS),
                                  patience::busyMachineMs);

        Silenced silent(lan.players().at(0));
        QTRY_VERIFY2_WITH_TIMEOUT(!switchesTo(backup, 2, silent.atNs).isEmpty(), qPrintable(failoverTrail(backup)),
                                  patience::busyMachineMs);
        const qint64 resumedNs = silent.resume();
        QTRY_VERIFY2_WITH_TIMEOUT(!switchesTo(backup, 1, resumedNs).isEmpty(), qPrintable(failoverTrail(backup)),
                                  patience::busyMachineMs);

        // The requests were served all along: the last one asked for reaches the firmware.
        application->kill();
        application->waitForFinished();
        const QList<QByteArray> requests = application->readAllStandardOutput().trimmed().split('\n');
        QVERIFY(requests.size() > 1);
        const int last = requests.last().mid(int(qstrlen("led value="))).toInt();
        QTRY_COMPARE_WITH_TIMEOUT(led(backup, LedByte::POWER_LED_A), last, patience::busyMachineMs);
        QVERIFY(lan.stop());
    }

    void contentPlayerInNormalEmulationIsNotTakenOver()
    {
        SimLan lan(2, 0, {QStringLiteral("--configured"), QStringLiteral("--normal"), QStringLiteral("1")});
        QVERIFY2(lan.isUp(), qPrintable(lan.error()));
        // Player 1 watches player 2; player 2 has nobody to watch.
        QVERIFY(settled(lan, {1}));
        const SimLanNode &backup = lan.players().at(1);
        QVERIFY(serviceLog(backup).contains(
            QStringLiteral("LED C:: sending AMBER CreatePairedInfo HeartBeat Monitoring List Is empty")));

        Silenced silent(lan.players().at(0));
        QTest::qWait(25000);
        QCOMPARE(switchesTo(backup, 2), QList<qint64>{});
        QVERIFY(lan.stop());
    }

    void backupWithoutItsFirstPortWarnsAndDoesNotTakeOver()
    {
        SimLan lan(2, 0, {QStringLiteral("--configured")});
        QVERIFY2(lan.isUp(), qPrintable(lan.error()));
        QVERIFY(settled(lan, {1, 2}));
        const SimLanNode &backup = lan.players().at(1);
        const auto application = lan.startAsNode(backup, probe, {QStringLiteral("notices"), QStringLiteral("120")});
        QVERIFY(application->waitForStarted());

        lan.runAsNode(backup, backup.folder + QStringLiteral("/vesk-simctl"),
                      {QStringLiteral("unplug"), QStringLiteral("1")});
        QTRY_COMPARE_WITH_TIMEOUT(heartbeatLed(backup), int(LED_RED), 30000);
        QVERIFY(serviceLog(backup).contains(
            QStringLiteral("Primary Port of VYX Got disconnected. Stopping HeartBeat Status")));

        Silenced silent(lan.players().at(0));
        const QString networkDown = QStringLiteral("id=0x%1").arg(quint32(NETWORK_CONNECTION_DOWN), 8, 16,
                                                                  QLatin1Char('0'));
        QString notices;
        QVERIFY(QTest::qWaitFor(
            [&] {
                notices += QString::fromUtf8(application->readAllStandardOutput());
                return notices.contains(networkDown);
            },
            30000));
        QCOMPARE(heartbeatLed(backup), int(LED_RED));
        QTest::qWait(10000);
        QCOMPARE(switchesTo(backup, 2), QList<qint64>{});
        application->kill();
        application->waitForFinished();
        QVERIFY(lan.stop());
    }

    void onlyTheSilentPlayersBackupTakesOver_data()
    {
        QTest::addColumn<int>("players");
        QTest::addColumn<int>("silent");
        QTest::newRow("3-ring, player 2 silent") << 3 << 2;
        QTest::newRow("4-ring, player 3 silent") << 4 << 3;
    }

    void onlyTheSilentPlayersBackupTakesOver()
    {
        QFETCH(int, players);
        QFETCH(int, silent);
        SimLan lan(players, 0, {QStringLiteral("--configured")});
        QVERIFY2(lan.isUp(), qPrintable(lan.error()));
        QList<int> all;
        for (int i = 1; i <= players; ++i)
            all << i;
        QVERIFY(settled(lan, all));

        Silenced stopped(lan.players().at(silent - 1));
        const SimLanNode &backup = lan.players().at(backupOf(silent, players) - 1);
        QTRY_VERIFY_WITH_TIMEOUT(!switchesTo(backup, 2, stopped.atNs).isEmpty(), patience::busyMachineMs);
        QTest::qWait(10000);
        for (const SimLanNode &player : lan.players()) {
            if (player.index != backup.index)
                QVERIFY2(switchesTo(player, 2).isEmpty(), qPrintable(QStringLiteral("player %1").arg(player.index)));
        }
        stopped.resume();
        QTRY_VERIFY_WITH_TIMEOUT(!switchesTo(backup, 1, stopped.atNs).isEmpty(), patience::busyMachineMs);
        QVERIFY(lan.stop());
    }
};

QTEST_GUILESS_MAIN(TestSimLanFailover)
#include "tst_simlanfailover.moc"
