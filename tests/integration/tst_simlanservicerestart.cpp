// A restart of a paired player's service, as an upgrade of the package and `systemctl
// restart` make it, on the simulated LAN: the stopped service leaves a record, the new one
// sends heartbeats at once, so the partner keeps its display and so does the restarted
// player. A service that really died (SIGKILL, no restart) is taken over as before.

#include "patience.h"
#include "simlan.h"
#include "simlanplayer.h"

#include "protocol/ledrecords.h"

#include <QTest>

using namespace simlanplayer;

namespace {

// The line of each service start that ends its first port survey.
const QString surveyDone = QStringLiteral("Emit signal to notify and setup Current VYX info in muticast message");

int surveysOf(const SimLanNode &player)
{
    return int(serviceLog(player).count(surveyDone));
}

} // namespace

class TestSimLanServiceRestart : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { VESK_SKIP_UNLESS_ROOT_FOR_SIMLAN(); }

    void restartedServiceMovesNoDisplay()
    {
        SimLan lan(2, 0, {QStringLiteral("--configured")});
        QVERIFY2(lan.isUp(), qPrintable(lan.error()));
        QVERIFY(settled(lan, {1, 2}));
        const int surveys = surveysOf(lan.players().at(0));
        const qint64 restartNs = monotonicNs();
        QVERIFY(lan.restartService(1));
        const SimLanNode &restarted = lan.players().at(0);
        const SimLanNode &partner = lan.players().at(1);
        // The new service surveys its ports and announces again; by then, and for the partner's
        // judgement (8 to 10 s) and one round of its firmware queue (5 s) more, nobody switched.
        QTRY_VERIFY_WITH_TIMEOUT(surveysOf(restarted) > surveys, patience::busyMachineMs);
        QTest::qWait(15000);
        const QList<qint64> partnerSwitches = switchesTo(partner, 2, restartNs);
        qInfo("watched %lld s from the restart; the partner switched to its second port %d times%s",
              (monotonicNs() - restartNs) / 1000000000, int(partnerSwitches.size()),
              partnerSwitches.isEmpty()
                  ? ""
                  : qPrintable(QStringLiteral(", first %1 s after it")
                                   .arg(double(partnerSwitches.first() - restartNs) / 1e9, 0, 'f', 1)));
        QVERIFY2(switchesTo(partner, 2, restartNs).isEmpty(), qPrintable(failoverTrail(partner)));
        QVERIFY2(switchesTo(restarted, 2, restartNs).isEmpty(), qPrintable(failoverTrail(restarted)));
        QVERIFY2(!serviceLog(partner).contains(
                     QStringLiteral("VYX [%1] down, switching the display").arg(restarted.address)),
                 qPrintable(failoverTrail(partner)));
        QVERIFY2(serviceLog(restarted).contains(QStringLiteral("heartbeats go on from its port state [3], before the "
                                                               "first port survey")),
                 qPrintable(failoverTrail(restarted)));
        QCOMPARE(heartbeatLed(partner), int(LED_NORMAL));
        QVERIFY(lan.stop());
    }

    // A killed service leaves no record: its partner takes the display over, within the
    // judgement and the firmware queue's pace, as for any dead player; and the next start
    // surveys its ports first.
    void killedServiceIsTakenOver()
    {
        SimLan lan(2, 0, {QStringLiteral("--configured")});
        QVERIFY2(lan.isUp(), qPrintable(lan.error()));
        QVERIFY(settled(lan, {1, 2}));
        const qint64 killNs = monotonicNs();
        QVERIFY(lan.killService(1));
        const SimLanNode &partner = lan.players().at(1);
        QTRY_VERIFY2_WITH_TIMEOUT(!switchesTo(partner, 2, killNs).isEmpty(), qPrintable(failoverTrail(partner)),
                                  patience::busyMachineMs);
        qInfo("taken over %.1f s after the kill", double(switchesTo(partner, 2, killNs).first() - killNs) / 1e9);

        QVERIFY(lan.startService(1));
        QVERIFY(!serviceLog(lan.players().at(0)).contains(QStringLiteral("heartbeats go on to")));
        QTRY_VERIFY_WITH_TIMEOUT(!switchesTo(partner, 1, killNs).isEmpty(), patience::busyMachineMs);
        QVERIFY(lan.stop());
    }
};

QTEST_GUILESS_MAIN(TestSimLanServiceRestart)
#include "tst_simlanservicerestart.moc"
