// A configuration run ended early, on a simulated LAN of two new players and a bare
// node: the tool runs as a program of its own on the bare node and is driven as a person
// drives it (ticks, Next). While the primary walk runs, player 2's service is held
// stopped and the close button is pressed: the tool tells every player of the run that
// it is stopping and stopped, flushing its queue for a second, and ends with status 0
// although player 2 answers nothing. Player 1 leaves the run at once; player 2 finds the
// tool's last commands waiting when it resumes. And a first HDMI port unplugged during
// the ring walk ends the run with the hot-plug box, the wizard back on discovery.

#include "patience.h"
#include "screenshots.h"
#include "simlan.h"
#include "simlanplayer.h"
#include "simlantool.h"
#include "simlanwindow.h"
#include "xdotool.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>

using namespace simlanplayer;

namespace {

int count(const SimLanNode &player, const QString &line)
{
    return serviceLog(player).count(line);
}

const QString stopping = QStringLiteral("Setting VYX to Display state to [6]");
const QString stopped = QStringLiteral("Config tool is stopped");

} // namespace

class TestSimLanToolClose : public QObject
{
    Q_OBJECT

    // Starts the tool, ticks both players and presses Next: the primary walk begins on both.
    static void startRun(const SimLan &lan, SimLanTool &tool)
    {
        QVERIFY2(tool.start(), "the tool shows its window");
        QVERIFY2(tool.tickAndStart(2), "the discovery page lists both players and takes them");
        QTRY_VERIFY_WITH_TIMEOUT(tool.log().contains(QStringLiteral("VYX Discovery Next Button Pressed")),
                                 patience::busyMachineMs);
        for (const SimLanNode &player : lan.players())
            QTRY_COMPARE_WITH_TIMEOUT(deviceState(player, QStringLiteral("ConfigStatus")), QStringLiteral("1"), 60000);
    }

private Q_SLOTS:
    void initTestCase() { VESK_SKIP_UNLESS_ROOT_FOR_SIMLAN(); }

    void closeDuringARunWithAStoppedPlayer()
    {
        SimLan lan(2, 1);
        QVERIFY2(lan.isUp(), qPrintable(lan.error()));
        const SimLanNode &first = lan.players().at(0);
        const SimLanNode &second = lan.players().at(1);
        SimLanTool tool(lan, lan.bareNodes().first());
        startRun(lan, tool);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(screenshots::saveScreen(QStringLiteral("toolclose-primary-walk.png")));
        const qulonglong window = tool.window();
        const QRect frame = xdotool::geometry(window);

        const int firstStopping = count(first, stopping);
        const int secondStopping = count(second, stopping);
        Silenced silent(second);
        QElapsedTimer closing;
        closing.start();
        QVERIFY(xdotool::click(window, QPoint(frame.width() - 28, 17), 1));
        QVERIFY(tool.process().waitForFinished(30000));
        qInfo("the tool ended %lld ms after the close button", closing.elapsed());
        QCOMPARE(tool.process().exitStatus(), QProcess::NormalExit);
        QCOMPARE(tool.process().exitCode(), 0);
        // The flush runs for a second while the loop turns.
        QVERIFY(closing.elapsed() >= 1000);
        const QString log = tool.log();
        QVERIFY(log.indexOf(QStringLiteral("Close Button Pressed"))
                < log.indexOf(QStringLiteral("Config Tool will send now all the message in queue")));
        QVERIFY(SimLanWindow::shoot(QStringLiteral("toolclose-closed.png")));

        QTRY_VERIFY_WITH_TIMEOUT(count(first, stopped) >= 1, patience::busyMachineMs);
        QVERIFY(count(first, stopping) > firstStopping);
        QTRY_COMPARE_WITH_TIMEOUT(deviceState(first, QStringLiteral("ConfigStatus")), QStringLiteral("0"),
                                  patience::busyMachineMs);
        QCOMPARE(count(second, stopped), 0);

        silent.resume();
        QTRY_VERIFY_WITH_TIMEOUT(count(second, stopped) >= 1, 30000);
        QVERIFY(count(second, stopping) > secondStopping);
        QTRY_COMPARE_WITH_TIMEOUT(deviceState(second, QStringLiteral("ConfigStatus")), QStringLiteral("0"),
                                  patience::busyMachineMs);
        qInfo("told to stop: player 1 %lld times, player 2 %lld times (the flush repeats every queued command)",
              qint64(count(first, stopped)), qint64(count(second, stopped)));
        QVERIFY(lan.stop());
    }

    // A player's first HDMI port unplugged while the ring walk runs ends the run: the box
    // "VYX HDMI Port HOT Plugged" over the wizard, which is back on the discovery page.
    void hotPlugDuringTheRingWalkEndsTheRun()
    {
        SimLan lan(2, 1);
        QVERIFY2(lan.isUp(), qPrintable(lan.error()));
        SimLanTool tool(lan, lan.bareNodes().first());
        startRun(lan, tool);
        if (QTest::currentTestFailed())
            return;
        // New players pass the primary walk; confirm (the box under the step's text) and go
        // on to the ring walk.
        QVERIFY(tool.confirmPrimaryDisplays());
        const SimLanNode &first = lan.players().at(0);
        QTRY_VERIFY_WITH_TIMEOUT(count(first, QStringLiteral("Setting VYX to Display state to [1]")) >= 1, 60000);
        QVERIFY(screenshots::saveScreen(QStringLiteral("toolclose-ring-walk.png")));

        const SimLanNode &second = lan.players().at(1);
        lan.runAsNode(second, second.folder + QStringLiteral("/vesk-simctl"),
                      {QStringLiteral("unplug"), QStringLiteral("1")});
        const qulonglong box = xdotool::waitForWindow(tool.process().processId(),
                                                      QStringLiteral("VYX HDMI Port HOT Plugged"), 60000);
        QVERIFY2(box != 0, "the run ends with the hot-plug box");
        // Behind the box the wizard is back on discovery: its tick boxes show again.
        QTRY_VERIFY_WITH_TIMEOUT(tool.lightAt(SimLanTool::tickBox(0)), patience::busyMachineMs);
        QTest::qWait(700);
        QVERIFY(screenshots::saveScreen(QStringLiteral("toolclose-hot-plugged.png")));
        QVERIFY(xdotool::focusAndKey(box, QStringLiteral("Return")));
        QTRY_VERIFY_WITH_TIMEOUT(
            xdotool::visibleWindows(tool.process().processId(), QStringLiteral("VYX HDMI Port HOT Plugged")).isEmpty(),
            patience::busyMachineMs);
        QVERIFY(lan.stop());
    }
};

QTEST_MAIN(TestSimLanToolClose)
#include "tst_simlantoolclose.moc"
