// Two configuration tools at once on one simulated LAN of two new players: each tool runs
// as a program of its own on a bare node of its own and is driven as a person drives it;
// the test is also the person at the players (cables, reboots). The first tool's person
// runs a whole run; the second tool's person starts a run on the same players while the
// last of them reboots. Each tool says, in red in its title bar, that another tool is at
// work: the second before its run, the first during its run; and the first tool's summary
// does not call its run complete, since the players took the other tool's commands too.
// Runs under Xvfb and writes screenshots of both windows and of the summary.

#include "patience.h"
#include "screenshots.h"
#include "simlan.h"
#include "simlanperson.h"
#include "simlanplayer.h"
#include "simlantool.h"
#include "xdotool.h"

#include <QTest>

using namespace simlanplayer;

namespace {

// The title bar, where the tool says that another tool is at work.
QRect titleBar(const SimLanTool &tool)
{
    return QRect(0, 0, xdotool::geometry(tool.window()).width(), 35);
}

} // namespace

class TestSimLanTwoTools : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { VESK_SKIP_UNLESS_ROOT_FOR_SIMLAN(); }

    void eachToolSaysAnotherIsAtWork()
    {
        SimLan lan(2, 2);
        QVERIFY2(lan.isUp(), qPrintable(lan.error()));
        SimLanTool first(lan, lan.bareNodes().at(0));
        SimLanTool second(lan, lan.bareNodes().at(1));
        QVERIFY2(first.start(), "the first tool shows its window");
        QVERIFY2(second.start(), "the second tool shows its window");
        QVERIFY(second.raise());
        QTRY_VERIFY_WITH_TIMEOUT(second.lightAt(SimLanTool::tickBox(1)), 60000);

        QVERIFY2(first.tickAndStart(2), "the first tool lists both players and takes them");
        // Before its own run, the second tool hears of the first one's.
        QVERIFY(second.raise());
        QTRY_VERIFY_WITH_TIMEOUT(second.warningShownIn(titleBar(second)), patience::busyMachineMs);
        QTest::qWait(700);
        QVERIFY(screenshots::saveScreen(QStringLiteral("twotools-second-warned-before-its-run.png")));

        QVERIFY2(first.confirmPrimaryDisplays(), "new players pass the primary walk");
        QVERIFY(simlanperson::cableRingOfTwo(lan, 60000));
        const int rebootsFirst = simlanperson::waitForRebootAsk(lan, {1, 2}, 180000);
        QVERIFY2(rebootsFirst != 0, "no player asked to reboot");
        QVERIFY(lan.rebootPlayer(rebootsFirst));
        const int rebootsSecond = simlanperson::waitForRebootAsk(lan, {3 - rebootsFirst}, 180000);
        QVERIFY2(rebootsSecond != 0, "the second player did not ask to reboot");
        // Only the other tool's players' announcements warn a tool: not its own run.
        QVERIFY(first.raise());
        QVERIFY(!first.warningShownIn(titleBar(first)));

        // The second tool's person starts a run on the same players meanwhile.
        QVERIFY2(second.tickAndStart(2), "the second tool takes both players");
        QVERIFY(lan.rebootPlayer(rebootsSecond));
        QVERIFY(first.raise());
        QTRY_VERIFY_WITH_TIMEOUT(first.warningShownIn(titleBar(first)), patience::busyMachineMs);
        QTest::qWait(700);
        QVERIFY(screenshots::saveScreen(QStringLiteral("twotools-first-warned-during-its-run.png")));

        // The first run ends; its summary names the players the other tool also configured.
        QTRY_VERIFY_WITH_TIMEOUT(
            !first.dataFolder().entryList({QStringLiteral("MAVO_TOPOLOGY_*.png")}, QDir::Files).isEmpty(), 180000);
        QTest::qWait(700);
        QVERIFY(screenshots::saveScreen(QStringLiteral("twotools-first-summary.png")));
        const QString log = first.log();
        QVERIFY2(!log.contains(QStringLiteral("configuration is complete")), "the run was called complete");
        QVERIFY(first.dataFolder().entryList({QStringLiteral("MAVO_TOPOLOGY_*_NOT_STORED.png")}, QDir::Files).size()
                == 1);
        QVERIFY2(log.contains(QStringLiteral("another configuration tool")), "the summary says why");
        QVERIFY(lan.stop());
    }
};

QTEST_MAIN(TestSimLanTwoTools)
#include "tst_simlantwotools.moc"
