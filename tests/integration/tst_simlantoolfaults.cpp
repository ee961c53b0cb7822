// Configuration runs that meet a fault, on a simulated LAN of two new players and a bare
// node: the tool runs as a program of its own on the bare node and is driven as a person
// drives it (ticks, confirm, Next), and the test is the person at the players too (cables,
// reboots). At one step of the run a player's service is killed, or held stopped where it
// should reboot, or the tool itself goes: every run ends in a box that names the player, or
// in a summary that says what was not stored, and no player is left locked.
// Runs under Xvfb and writes screenshots of each box and summary.

#include "patience.h"
#include "screenshots.h"
#include "simlan.h"
#include "simlanperson.h"
#include "simlanplayer.h"
#include "simlantool.h"
#include "simlanwindow.h"
#include "xdotool.h"

#include "protocol/ledrecords.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QRegularExpression>
#include <QTest>

#include <memory>

using namespace simlanplayer;

namespace {

const QString notResponding = QStringLiteral("VYX Not Responding");

// How long the tool may take to say a player is not responding: the documented bound of the
// step, and then as long as a busy machine takes to show it.
constexpr int silentBoundMs = 50000;
constexpr int rebootBoundMs = 180000;

// The saved topology pictures of the tool, newest last.
QStringList savedPictures(const SimLanTool &tool)
{
    return tool.dataFolder().entryList({QStringLiteral("MAVO_TOPOLOGY_*.png")}, QDir::Files, QDir::Name);
}

// The number (from 1) of the player that is not `index`, in a LAN of two.
int otherOf(int index)
{
    return 3 - index;
}

// The player (number from 1) whose window the ring walk asks to connect its second port; 0 for none yet.
int askedToCable(const SimLan &lan)
{
    for (const SimLanNode &player : lan.players())
        if (simlanperson::portTypeCount(player, 1) > 0)
            return player.index;
    return 0;
}

// Waits for the box that ends the run; 0 when none showed in the time. Logs how long it took.
qulonglong waitForNotResponding(SimLanTool &tool, const QElapsedTimer &since, int boundMs)
{
    const qulonglong box = xdotool::waitForWindow(tool.process().processId(), notResponding,
                                                  boundMs + patience::busyMachineMs);
    qInfo("\"%s\" %s %lld ms after the fault", qPrintable(notResponding), box ? "showed" : "did not show",
          since.elapsed());
    return box;
}

} // namespace

class TestSimLanToolFaults : public QObject
{
    Q_OBJECT

    // The run as far as the ring walk: both players ticked and started, their primary
    // displays confirmed.
    static void startAndConfirm(SimLanTool &tool)
    {
        QVERIFY2(tool.start(), "the tool shows its window");
        QVERIFY2(tool.tickAndStart(2), "the discovery page lists both players and takes them");
        QVERIFY2(tool.confirmPrimaryDisplays(), "new players pass the primary walk");
    }

    // The box that ends the run comes within the bound and names the player: its picture,
    // then it is dismissed.
    static void expectBoxNaming(SimLanTool &tool, const SimLanNode &player, const QElapsedTimer &since, int boundMs,
                                const QString &picture)
    {
        const qulonglong box = waitForNotResponding(tool, since, boundMs);
        QVERIFY2(box != 0, "no box ends the run");
        shootAndDismiss(tool, box, player, picture);
    }

    // The box names the player; the whole screen once it has been drawn, then the box dismissed.
    static void shootAndDismiss(SimLanTool &tool, qulonglong box, const SimLanNode &player, const QString &picture)
    {
        QVERIFY2(tool.log().contains(player.address + QStringLiteral(" Not Responding")), "the box names the player");
        QTest::qWait(700);
        QVERIFY(screenshots::saveScreen(picture));
        QVERIFY(xdotool::focusAndKey(box, QStringLiteral("Return")));
        QTRY_VERIFY_WITH_TIMEOUT(xdotool::visibleWindows(tool.process().processId(), notResponding).isEmpty(),
                                 patience::busyMachineMs);
    }

private Q_SLOTS:
    void initTestCase() { VESK_SKIP_UNLESS_ROOT_FOR_SIMLAN(); }

    // The first player dies while the second reboots for persistent display emulation: the
    // run reaches its end, but neither player acknowledges its pair table (the dead one heads
    // the one-at-a-time queue). The summary names both, in red, with the picture saved as not
    // stored; it never calls the run complete.
    void aPlayerDeadAtThePairingIsNamed()
    {
        SimLan lan(2, 1);
        QVERIFY2(lan.isUp(), qPrintable(lan.error()));
        SimLanTool tool(lan, lan.bareNodes().first());
        startAndConfirm(tool);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(simlanperson::cableRingOfTwo(lan, 60000));
        const int first = simlanperson::waitForRebootAsk(lan, {1, 2}, 180000);
        QVERIFY2(first != 0, "no player asked to reboot");
        QVERIFY(lan.rebootPlayer(first));
        const int second = simlanperson::waitForRebootAsk(lan, {otherOf(first)}, 180000);
        QVERIFY2(second != 0, "the second player did not ask to reboot");
        QVERIFY(lan.killService(first));
        QVERIFY(lan.rebootPlayer(second));

        // The summary page shows as its picture is saved.
        QTRY_VERIFY_WITH_TIMEOUT(!savedPictures(tool).isEmpty(), 180000);
        QTest::qWait(700);
        QVERIFY(screenshots::saveScreen(QStringLiteral("faults-summary-player-dead-at-pairing.png")));
        const QString log = tool.log();
        const qsizetype end = log.indexOf(QStringLiteral("Configuration END"));
        QVERIFY(end >= 0);
        QVERIFY2(!log.contains(QStringLiteral("configuration is complete")), "the run was called complete");
        QVERIFY2(savedPictures(tool).last().endsWith(QStringLiteral("_NOT_STORED.png")),
                 qPrintable(savedPictures(tool).last()));
        // Both named, each with what to do.
        for (const SimLanNode &player : lan.players()) {
            const QRegularExpression named(QStringLiteral("VYX-[A-D] %1 has not stored its displays: run the "
                                                          "configuration again")
                                               .arg(QRegularExpression::escape(player.address)));
            QVERIFY2(named.match(log, end).hasMatch(), qPrintable(player.address));
        }
        // In red on the page: the lines above the Start Over button.
        const QSize window = xdotool::geometry(tool.window()).size();
        QVERIFY(tool.warningShownIn(QRect(0, window.height() - 140, window.width(), 140)));
        QVERIFY(lan.stop());
    }

    // The backup dies as the ring walk asks the other player to cable its second port: the
    // walk cannot go on, and the box names the dead player within the step's bound, although
    // no command waits for it.
    void theBackupDeadAtTheRingWalkEndsTheRun()
    {
        SimLan lan(2, 1);
        QVERIFY2(lan.isUp(), qPrintable(lan.error()));
        SimLanTool tool(lan, lan.bareNodes().first());
        startAndConfirm(tool);
        if (QTest::currentTestFailed())
            return;
        QTRY_VERIFY_WITH_TIMEOUT(askedToCable(lan) != 0, 60000);
        const int backup = otherOf(askedToCable(lan));
        QVERIFY(lan.killService(backup));
        QElapsedTimer since;
        since.start();
        QTest::qWait(8000); // the drawing marks the player once it has been silent a while
        QVERIFY(screenshots::saveScreen(QStringLiteral("faults-ring-walk-backup-dead.png")));
        expectBoxNaming(tool, lan.players().at(backup - 1), since, silentBoundMs,
                        QStringLiteral("faults-box-backup-dead-at-ring-walk.png"));
        QVERIFY(lan.stop());
    }

    // The first player asked to reboot never comes back (its service held stopped in place of
    // the reboot): the reboot notice gives way to the box within the reboot's bound.
    void aPlayerFrozenAtItsRebootEndsTheRun()
    {
        SimLan lan(2, 1);
        QVERIFY2(lan.isUp(), qPrintable(lan.error()));
        SimLanTool tool(lan, lan.bareNodes().first());
        startAndConfirm(tool);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(simlanperson::cableRingOfTwo(lan, 60000));
        const int first = simlanperson::waitForRebootAsk(lan, {1, 2}, 180000);
        QVERIFY2(first != 0, "no player asked to reboot");
        Silenced frozen(lan.players().at(first - 1));
        QElapsedTimer since;
        since.start();
        QTest::qWait(8000); // the drawing marks the player once it has been silent a while
        QVERIFY(screenshots::saveScreen(QStringLiteral("faults-reboot-notice.png")));
        expectBoxNaming(tool, lan.players().at(first - 1), since, rebootBoundMs,
                        QStringLiteral("faults-box-frozen-at-reboot.png"));
        frozen.resume();
        QVERIFY(lan.stop());
    }

    // A player dies after it was ticked and before the walk checks its ports: the walk does
    // not pass it (the confirm box never shows) and the box names it within the step's bound.
    void aPlayerDeadBeforeItsPortCheckIsNotPassed()
    {
        SimLan lan(2, 1);
        QVERIFY2(lan.isUp(), qPrintable(lan.error()));
        SimLanTool tool(lan, lan.bareNodes().first());
        QVERIFY2(tool.start(), "the tool shows its window");
        QTRY_VERIFY_WITH_TIMEOUT(tool.lightAt(SimLanTool::tickBox(1)), 60000);
        QVERIFY(lan.killService(2));
        QElapsedTimer since;
        since.start();
        // The person takes a while before ticking the players and pressing Next; the tool
        // has not heard the dead player for longer than between two of its announcements.
        QTest::qWait(10000);
        QVERIFY2(tool.tickAndStart(2), "the discovery page still lists both players and takes them");
        qulonglong box = 0;
        bool passed = false;
        QVERIFY(QTest::qWaitFor(
            [&] {
                passed = tool.lightAt(SimLanTool::confirmBox());
                box = xdotool::visibleWindows(tool.process().processId(), notResponding).value(0);
                return passed || box != 0;
            },
            silentBoundMs + patience::busyMachineMs));
        qInfo("%s %lld ms after the kill", passed ? "the walk passed the dead player" : "the box showed",
              since.elapsed());
        QVERIFY2(!passed, "the walk passed a player that was dead");
        shootAndDismiss(tool, box, lan.players().at(1), QStringLiteral("faults-box-player-dead-before-port-check.png"));
        QVERIFY(lan.stop());
    }

    // The tool goes in the middle of a run (its host switched off), after a player died: the
    // survivor is locked for the run, and its window says why, until it has heard no tool
    // for 300 s; then it leaves the tool-running state and its switch is free again.
    void anAbandonedRunUnlocksThePlayer()
    {
        SimLan lan(2, 1);
        QVERIFY2(lan.isUp(), qPrintable(lan.error()));
        const SimLanNode &survivor = lan.players().at(0);
        {
            SimLanTool tool(lan, lan.bareNodes().first());
            QVERIFY2(tool.start(), "the tool shows its window");
            QVERIFY2(tool.tickAndStart(2), "the discovery page lists both players and takes them");
            for (const SimLanNode &player : lan.players())
                QTRY_COMPARE_WITH_TIMEOUT(deviceState(player, QStringLiteral("ConfigStatus")), QStringLiteral("1"),
                                          60000);
            QVERIFY(lan.killService(2));
            tool.process().kill();
            QVERIFY(tool.process().waitForFinished(patience::busyMachineMs));
        }
        QElapsedTimer since;
        since.start();

        SimLanWindow window(lan, survivor);
        QVERIFY2(window.start(), "the application shows its window");
        QVERIFY(window.clickTab(2));
        // What the tab shows under the switch, as the application logs it: the person only looks.
        const bool saysWhy = QTest::qWaitFor(
            [&] {
                return serviceLog(survivor).contains(QStringLiteral("A configuration tool is configuring this player"));
            },
            patience::busyMachineMs);
        QVERIFY(SimLanWindow::shoot(QStringLiteral("faults-switch-locked-while-a-tool-runs.png")));

        const bool left = QTest::qWaitFor(
            [&] { return deviceState(survivor, QStringLiteral("ConfigStatus")) == QStringLiteral("0"); },
            300000 + patience::busyMachineMs);
        qInfo("the survivor %s the tool-running state %lld ms after the tool went", left ? "left" : "did not leave",
              since.elapsed());
        QVERIFY2(saysWhy, "the locked switch says why");
        QVERIFY2(left, "the survivor stays in the tool-running state");
        QVERIFY(serviceLog(survivor).contains(
            QStringLiteral("No command from a configuration tool for 300 s: leaving the tool-running state")));
        QTRY_VERIFY_WITH_TIMEOUT(serviceLog(survivor).contains(QStringLiteral("Configuration tool is stopped")),
                                 patience::busyMachineMs);
        QVERIFY(SimLanWindow::shoot(QStringLiteral("faults-switch-free-after-300-s.png")));
        QVERIFY(lan.stop());
    }

    // A configured pair; the tool's person resets one player (ticked alone, Reset): it holds no
    // pair table any more and sends no heartbeats, but it is alive and shows its own display.
    // Its backup leaves that display to it; when the player falls silent the backup covers
    // it, and gives the display back once the player is up again, still without a pair table.
    void aPartnerWithoutAPairTableKeepsItsDisplay()
    {
        SimLan lan(2, 1, {QStringLiteral("--configured")});
        QVERIFY2(lan.isUp(), qPrintable(lan.error()));
        QVERIFY(settled(lan, {1, 2}));
        SimLanTool tool(lan, lan.bareNodes().first());
        QVERIFY2(tool.start(), "the tool shows its window");
        QTRY_VERIFY_WITH_TIMEOUT(tool.lightAt(SimLanTool::tickBox(1)), 60000);
        QVERIFY(xdotool::click(tool.window(), SimLanTool::tickBox(0), 1));
        QVERIFY(xdotool::click(tool.window(), tool.resetButton(), 1));
        static const QRegularExpression resetLine(QStringLiteral("Send reset VYX message for IP \\[([0-9.]+)\\]"));
        QRegularExpressionMatch reset;
        QTRY_VERIFY_WITH_TIMEOUT((reset = resetLine.match(tool.log())).hasMatch(), patience::busyMachineMs);
        const SimLanNode &partner = lan.players().at(reset.captured(1) == lan.players().at(0).address ? 0 : 1);
        const SimLanNode &backup = lan.players().at(partner.index == 1 ? 1 : 0);
        QTRY_VERIFY_WITH_TIMEOUT(
            serviceLog(partner).contains(QStringLiteral("Setting VYX Configuration State to [10]")),
            patience::busyMachineMs);
        const qint64 resetNs = monotonicNs();
        QVERIFY(screenshots::saveScreen(QStringLiteral("faults-partner-reset.png")));

        // Its last heartbeat is well over 7 s ago once the backup has polled its second port
        // twice after 20 s (one call every 5 s): a take-over would have been switched by then.
        const qint64 judgedNs = resetNs + 20000000000LL;
        QTRY_VERIFY_WITH_TIMEOUT(hotPlugReadsOf(backup, 2, judgedNs).size() >= 2, 90000);
        QVERIFY2(switchesTo(backup, 2, resetNs).isEmpty(),
                 qPrintable(QStringLiteral("player %1 took the display of player %2, alive without a pair table\n")
                                .arg(backup.index)
                                .arg(partner.index)
                            + failoverTrail(backup)));

        // Silent, it is covered; up again, it gets its display back.
        QVERIFY(lan.killService(partner.index));
        const qint64 killedNs = monotonicNs();
        QTRY_VERIFY2_WITH_TIMEOUT(!switchesTo(backup, 2, killedNs).isEmpty(), qPrintable(failoverTrail(backup)), 90000);
        QVERIFY(lan.startService(partner.index));
        const qint64 startedNs = monotonicNs();
        QTRY_VERIFY2_WITH_TIMEOUT(!switchesTo(backup, 1, startedNs).isEmpty(), qPrintable(failoverTrail(backup)),
                                  120000);
        qInfo("the backup gave the display back %lld ms after the partner's service started",
              (switchesTo(backup, 1, startedNs).first() - startedNs) / 1000000);
        // A reset leaves the partner in normal display emulation: the backup has nobody to watch,
        // and LED C says so in amber, as beside any content player, until the next configuration run.
        QTRY_COMPARE_WITH_TIMEOUT(heartbeatLed(backup), int(LED_AMBER), patience::busyMachineMs);
        QVERIFY(lan.stop());
    }
};

QTEST_MAIN(TestSimLanToolFaults)
#include "tst_simlantoolfaults.moc"
