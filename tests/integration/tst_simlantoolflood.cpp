// The configuration tool, as a program of its own on a bare node of a simulated LAN
// beside a configured pair and on an X server with a tray host, while another bare node
// floods it from its own address: "partner down" reports under keys never heard before
// (announced first, or not), announcements with tens of thousands of new keys,
// configuration-channel replies naming the flooding host, announcements carrying eight
// display strings. Throughout, the window answers the pings of a window manager; the
// tool's memory and its log grow by a fixed allowance at most; afterwards its tray menu
// lists the players heard announcing themselves that report their partner down, one per
// address however many keys a host announces, the real pair's report among them, and the
// real players are still listed and acknowledge the run a person starts with them.
// Root only.

#include "patience.h"
#include "processstatus.h"
#include "screenshots.h"
#include "simlan.h"
#include "simlanplayer.h"
#include "simlantool.h"
#include "trayhost.h"
#include "windowping.h"
#include "xdotool.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>

using namespace simlanplayer;

namespace {

const QString probe = QStringLiteral(VESK_MULTICAST_PROBE);

// Pings answered after the flood ended: the tool has caught up with what it had queued.
constexpr int pingsAfterFlood = 50;
// What the flood may add, for good, to the tool's resident memory and to its log.
constexpr qint64 memoryAllowanceKiB = 6 * 1024;
constexpr qint64 logAllowanceBytes = 64 * 1024;

} // namespace

class TestSimLanToolFlood : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { VESK_SKIP_UNLESS_ROOT_FOR_SIMLAN(); }

    void toolHoldsUpAgainstAFlood_data()
    {
        QTest::addColumn<QStringList>("kinds"); // of vesk-multicast-probe storm, sent side by side
        QTest::addColumn<int>("count");         // of each kind
        QTest::addColumn<int>("seconds");
        QTest::addColumn<QStringList>("heard"); // lines of the tool's log that show the flood reached it (%1 the host)
        QTest::addColumn<int>("fewestDown");    // tray entries afterwards, the real partner's included
        QTest::addColumn<int>("mostDown");

        const QString unannounced = QStringLiteral("at [%1] dropped: the player was not heard announcing itself");
        const QString unlisted = QStringLiteral("at [%1] not listed: the address announces VYX [");
        const QString reply = QStringLiteral("Received P2P Message from [%1]");
        const QString displays = QStringLiteral("Announcement of vyx ip[%1] carries 8 display strings");
        QTest::newRow("partner-down reports under new keys")
            << QStringList{"reports"} << 1000 << 2 << QStringList{unannounced} << 1 << 1;
        // The host's one key that was taken (one player per address), and player 2 reporting
        // player 1, which reports nothing while it is stopped.
        QTest::newRow("announced keys reported down")
            << QStringList{"announced-reports"} << 1000 << 2 << QStringList{"SystemTrayWidget:: New HB info added [3]"}
            << 2 << 2;
        QTest::newRow("announcements with new keys")
            << QStringList{"keys"} << 40000 << 40 << QStringList{unlisted} << 1 << 1;
        QTest::newRow("replies naming the host")
            << QStringList{"replies"} << 10000 << 10 << QStringList{reply} << 1 << 1;
        QTest::newRow("announcements with eight display strings")
            << QStringList{"displays"} << 10000 << 10 << QStringList{displays} << 1 << 1;
        QTest::newRow("all of them at once") << QStringList{"reports", "keys", "replies", "displays"} << 10000 << 10
                                             << QStringList{unannounced, unlisted, reply, displays} << 1 << 1;
    }

    void toolHoldsUpAgainstAFlood()
    {
        QFETCH(QStringList, kinds);
        QFETCH(int, count);
        QFETCH(int, seconds);
        QFETCH(QStringList, heard);
        QFETCH(int, fewestDown);
        QFETCH(int, mostDown);

        TrayHost trayHost;
        QString error;
        QVERIFY2(trayHost.start(&error), qPrintable(error));
        SimLan lan(2, 2, {QStringLiteral("--configured")});
        QVERIFY2(lan.isUp(), qPrintable(lan.error()));
        const SimLanNode &toolNode = lan.bareNodes().at(0);
        const SimLanNode &flooder = lan.bareNodes().at(1);
        const SimLanNode &first = lan.players().at(0);
        const SimLanNode &second = lan.players().at(1);
        heard.replaceInStrings(QStringLiteral("%1"), flooder.address);
        const QString shot = QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('-'));

        SimLanTool tool(lan, toolNode);
        QVERIFY2(tool.start(), "the tool shows its window");
        const qint64 pid = tool.process().processId();
        const qulonglong window = tool.window();
        // Both players are listed, rows A and B, and their heartbeat reports taken.
        const QList<QPoint> ticks{SimLanTool::tickBox(0), SimLanTool::tickBox(1)};
        for (const QPoint &tick : ticks)
            QTRY_VERIFY_WITH_TIMEOUT(tool.lightAt(tick), 60000);
        QTRY_VERIFY_WITH_TIMEOUT(tool.log().contains(QStringLiteral("SystemTrayWidget:: New HB info added [2]")),
                                 60000);

        const qint64 memoryBefore = processstatus::residentKiB(pid);
        const qint64 logBefore = tool.logBytes();
        WindowPing ping;
        QVERIFY2(ping.start(window, &error), qPrintable(error));
        QTRY_VERIFY_WITH_TIMEOUT(ping.answered() >= 10, 30000);

        QElapsedTimer flooding;
        flooding.start();
        std::vector<std::unique_ptr<QProcess>> storms;
        for (const QString &kind : std::as_const(kinds))
            storms.push_back(lan.startAsNode(
                flooder, probe,
                {QStringLiteral("storm"), QString::number(seconds), kind, QString::number(count), toolNode.address}));
        for (const std::unique_ptr<QProcess> &storm : storms) {
            QVERIFY(storm->waitForFinished((seconds + 120) * 1000));
            QCOMPARE(storm->readAllStandardOutput().trimmed(), QStringLiteral("sent %1").arg(count).toUtf8());
        }
        const qint64 floodMs = flooding.elapsed();
        const int answeredByThen = ping.answered();
        const bool caughtUp = QTest::qWaitFor([&] { return ping.answered() >= answeredByThen + pingsAfterFlood; },
                                              300000);
        const WindowPing::Record answers = ping.stop();
        const qint64 memoryAfter = processstatus::residentKiB(pid);
        const qint64 logAfter = tool.logBytes();
        qInfo("%d datagrams of each kind (%s) sent in %lld ms; the window: %s; resident memory %lld KiB before, "
              "%lld KiB after (%+lld KiB); log %lld bytes before, %lld after (%+lld bytes)",
              count, qPrintable(kinds.join(QStringLiteral(", "))), floodMs, qPrintable(answers.summary()), memoryBefore,
              memoryAfter, memoryAfter - memoryBefore, logBefore, logAfter, logAfter - logBefore);
        QVERIFY2(caughtUp, "the window stopped answering");
        // No ping waited as long as a freeze; how fast the window answers on an idle machine
        // is for bench/responsiveness to measure.
        QVERIFY2(answers.max() < patience::freezeMs, qPrintable(answers.summary()));
        QVERIFY(memoryBefore > 0);
        QVERIFY2(memoryAfter - memoryBefore <= memoryAllowanceKiB, qPrintable(QString::number(memoryAfter)));
        QVERIFY2(logAfter - logBefore <= logAllowanceBytes, qPrintable(QString::number(logAfter)));
        const QString log = tool.log();
        for (const QString &line : std::as_const(heard))
            QVERIFY2(log.contains(line), qPrintable(line));
        QVERIFY(screenshots::saveScreen(QStringLiteral("%1-window-after-flood.png").arg(shot)));

        // Into the tray: while the window shows it is modal and the tray icon takes no clicks.
        QVERIFY(xdotool::click(window, tool.trayButton(), 1));
        QTRY_VERIFY_WITH_TIMEOUT(TrayHost::visibleWindow(pid, false) == 0, patience::busyMachineMs);
        // The real pair loses its first player: the second reports it down, and the tray lists
        // it among the rest, as a person finds who looks at the menu now and then.
        {
            Silenced silent(first);
            int down = 0;
            QVERIFY2(tool.openTrayMenuListing(fewestDown, &down), qPrintable(QString::number(down)));
            QVERIFY(screenshots::saveScreen(QStringLiteral("%1-tray-menu.png").arg(shot)));
            QVERIFY(xdotool::key({QStringLiteral("Escape")}));
            qInfo("the tray menu lists %d players as down", down);
            QVERIFY2(down <= mostDown, qPrintable(QString::number(down)));
            QVERIFY(tool.log().contains(QStringLiteral("update systray for VYX IP :: ") + second.address));
            // Back to the window from the tray's title entry, while the menu holds still: once
            // the first player is back the tray drops its entry, and a menu rebuilt between two
            // key presses loses its selection.
            QVERIFY(TrayHost::openMenu(pid, 0));
            QVERIFY(xdotool::key({QStringLiteral("Up"), QStringLiteral("Up"), QStringLiteral("Return")}));
            QVERIFY(xdotool::waitForWindow(pid, QStringLiteral("Vesk VYX Tarsel Suite – Configuration Tool"), 30000));
        }

        // The real players are still rows A and B, and they acknowledge the run a person
        // starts with them.
        for (const QPoint &tick : ticks)
            QTRY_VERIFY_WITH_TIMEOUT(tool.lightAt(tick), 30000);
        for (const QPoint &tick : ticks)
            QVERIFY(xdotool::click(window, tick, 1));
        QTRY_VERIFY_WITH_TIMEOUT(tool.nextEnabled(), patience::busyMachineMs);
        QVERIFY(xdotool::click(window, tool.nextButton(), 1));
        for (const SimLanNode &player : lan.players())
            QTRY_VERIFY_WITH_TIMEOUT(
                tool.log().contains(QStringLiteral("Received P2P Message from [%1]").arg(player.address)), 60000);
        QVERIFY(screenshots::saveScreen(QStringLiteral("%1-run-started.png").arg(shot)));
        QVERIFY(lan.stop());
    }
};

QTEST_MAIN(TestSimLanToolFlood)
#include "tst_simlantoolflood.moc"
