// The configuration tool, as a program of its own on a bare node of a simulated LAN,
// beside real players and a stranger: another bare node that sends only from its own
// address and only what any host of the LAN may send. The stranger announces a player's
// key, before the tool starts or during a run: the table shows the key claimed from two
// addresses and lets no one tick it, and no command goes to either until the stranger
// falls silent; it reports a configured player's key, and the tray neither lists a
// "partner down" the player does not report nor hides the one it does; it announces 26
// keys over and over, and takes one row of the discovery table, so that a player that
// starts announcing meanwhile is listed and a person can configure it. Root only; on an X
// server (with a tray host for the tray).

#include "patience.h"
#include "screenshots.h"
#include "simlan.h"
#include "simlanplayer.h"
#include "simlantool.h"
#include "trayhost.h"
#include "xdotool.h"

#include "protocol/ledrecords.h"

#include <QRegularExpression>
#include <QTest>

#include <algorithm>

using namespace simlanplayer;

namespace {

const QString probe = QStringLiteral(VESK_MULTICAST_PROBE);

// The lines of a log from `from` on that name the address, but for those that tell it was
// refused: what the tool did with or showed of the host.
QStringList linesNaming(const QString &log, qsizetype from, const QString &address, const QStringList &refusals)
{
    QStringList found;
    const QStringList lines = log.mid(from).split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        if (!line.contains(address))
            continue;
        const bool refused = std::any_of(refusals.cbegin(), refusals.cend(),
                                         [&](const QString &refusal) { return line.contains(refusal); });
        if (!refused)
            found << line;
    }
    return found;
}

// The summary line the tool logs for drops it counted from the host, after `from`.
bool summarisedSince(const QString &log, qsizetype from, const QString &summaryStart, const QString &address)
{
    const QRegularExpression summary(
        QStringLiteral("%1 [0-9]+ more [a-z ]+ (from|about) \\[%2\\] in the last")
            .arg(QRegularExpression::escape(summaryStart), QRegularExpression::escape(address)));
    return summary.match(log, from).hasMatch();
}

} // namespace

class TestSimLanToolStranger : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { VESK_SKIP_UNLESS_ROOT_FOR_SIMLAN(); }

    // A host announcing a player's key from its own address during a run is refused: the
    // run takes it for no one, and while both announce, no command goes to the player's
    // address either (nor to the host's). Once the host falls silent the run goes on with
    // the player.
    void aKeyFromAnotherAddressDivertsNoCommand()
    {
        SimLan lan(2, 2);
        QVERIFY2(lan.isUp(), qPrintable(lan.error()));
        const SimLanNode &stranger = lan.bareNodes().at(1);
        const SimLanNode &victim = lan.players().at(0);
        SimLanTool tool(lan, lan.bareNodes().at(0));
        QVERIFY2(tool.start(), "the tool shows its window");
        const QList<QPoint> ticks{SimLanTool::tickBox(0), SimLanTool::tickBox(1)};
        for (const QPoint &tick : ticks)
            QTRY_VERIFY_WITH_TIMEOUT(tool.lightAt(tick), 60000);
        for (const QPoint &tick : ticks)
            QVERIFY(xdotool::click(tool.window(), tick, 1));
        QTRY_VERIFY_WITH_TIMEOUT(tool.nextEnabled(), patience::busyMachineMs);

        // The person sees the claim and goes on all the same.
        const auto thief = lan.startAsNode(stranger, probe, {"forge", "600", stranger.address, keyOf(victim)});
        QTRY_VERIFY_WITH_TIMEOUT(tool.claimShownAt(0) || tool.claimShownAt(1), 60000);
        QVERIFY(xdotool::click(tool.window(), tool.nextButton(), 1));
        const SimLanNode &other = lan.players().at(1);
        QTRY_VERIFY_WITH_TIMEOUT(
            tool.log().contains(QStringLiteral("Received P2P Message from [%1]").arg(other.address))
                || tool.log().contains(QStringLiteral("Command to vyx ip[%1] held").arg(victim.address)),
            60000);

        // The walk checks the players again every 3 s, from their latest announcements. Until
        // ten seconds of the host's announcements were refused during the run, or the tool
        // did something with the host.
        const qsizetype runStart = tool.log().indexOf(QStringLiteral("VYX Discovery Next Button Pressed"));
        QVERIFY(runStart >= 0);
        const QStringList refusals{
            QStringLiteral("not listed: its key is announced from [%1]").arg(victim.address),
            QStringLiteral("not taken for the run: its key is announced from [%1]").arg(victim.address),
            QStringLiteral("more datagrams from [%1] in the last").arg(stranger.address)};
        const auto diverted = [&] { return linesNaming(tool.log(), 0, stranger.address, refusals); };
        QTRY_VERIFY_WITH_TIMEOUT(
            !diverted().isEmpty() || summarisedSince(tool.log(), runStart, QStringLiteral("Dropped"), stranger.address),
            120000);
        QVERIFY(screenshots::saveScreen(QStringLiteral("stranger-key-run.png")));
        QCOMPARE(diverted().join(QLatin1Char('\n')), QString());
        QVERIFY(tool.log().contains(QStringLiteral("VYX [%1] at [%2] not taken for the run: its key is announced "
                                                   "from [%3]")
                                        .arg(keyOf(victim), stranger.address, victim.address)));
        // Held, not sent: the player has not heard of the run while the host announces.
        QVERIFY(tool.log().contains(QStringLiteral("Command to vyx ip[%1] held: another address announces its key "
                                                   "too")
                                        .arg(victim.address)));
        QVERIFY(!tool.log().contains(QStringLiteral("Received P2P Message from [%1]").arg(victim.address)));

        // The host falls silent: the run goes on with the player.
        thief->kill();
        QVERIFY(thief->waitForFinished(patience::busyMachineMs));
        QTRY_VERIFY_WITH_TIMEOUT(
            tool.log().contains(QStringLiteral("Received P2P Message from [%1]").arg(victim.address)), 60000);
        QCOMPARE(diverted().join(QLatin1Char('\n')), QString());
        QVERIFY(lan.stop());
    }

    // A tool started while a host announces a player's key hears the host first and lists it
    // under that key; once the player announces the key too, the row names both addresses
    // and its box cannot be ticked, and the player gets no row of its own. When the host
    // falls silent, the row is the player's: a person ticks it and the run reaches it.
    void aFreshToolShowsAKeyClaimedFromTwoAddresses()
    {
        SimLan lan(2, 2);
        QVERIFY2(lan.isUp(), qPrintable(lan.error()));
        const SimLanNode &stranger = lan.bareNodes().at(1);
        const SimLanNode &victim = lan.players().at(0);
        Silenced notYet(victim);
        const auto thief = lan.startAsNode(stranger, probe, {"impersonate", "600", keyOf(victim)});
        SimLanTool tool(lan, lan.bareNodes().at(0));
        QVERIFY2(tool.start(), "the tool shows its window");
        // The host's row and the other player's, in the order they were heard.
        const QList<QPoint> ticks{SimLanTool::tickBox(0), SimLanTool::tickBox(1)};
        for (const QPoint &tick : ticks)
            QTRY_VERIFY_WITH_TIMEOUT(tool.lightAt(tick), 60000);

        notYet.resume();
        QTRY_VERIFY_WITH_TIMEOUT(!tool.lightAt(ticks.at(0)) || !tool.lightAt(ticks.at(1)), 60000);
        const int claimed = tool.lightAt(ticks.at(0)) ? 1 : 0;
        QVERIFY(screenshots::saveScreen(QStringLiteral("stranger-key-claimed.png")));
        QVERIFY(tool.claimShownAt(claimed));
        QVERIFY(tool.lightAt(ticks.at(1 - claimed)));
        QVERIFY(!tool.claimShownAt(1 - claimed));
        QVERIFY(!tool.lightAt(SimLanTool::tickBox(2)));
        // A person tries both boxes; the claimed one stays as it is.
        for (const QPoint &tick : ticks)
            QVERIFY(xdotool::click(tool.window(), tick, 1));

        // The host falls silent: its claim ends, and the key moves to the player's address.
        thief->kill();
        QVERIFY(thief->waitForFinished(patience::busyMachineMs));
        QTRY_VERIFY_WITH_TIMEOUT(tool.lightAt(ticks.at(claimed)), 60000);
        QVERIFY(screenshots::saveScreen(QStringLiteral("stranger-key-claim-over.png")));
        // Its earlier click ticked nothing: this one ticks it, and with the other tick Next is offered.
        QVERIFY(xdotool::click(tool.window(), ticks.at(claimed), 1));
        QTRY_VERIFY_WITH_TIMEOUT(tool.nextEnabled(), patience::busyMachineMs);
        QVERIFY(xdotool::click(tool.window(), tool.nextButton(), 1));
        for (const SimLanNode &player : lan.players())
            QTRY_VERIFY_WITH_TIMEOUT(
                tool.log().contains(QStringLiteral("Received P2P Message from [%1]").arg(player.address)), 60000);
        const QStringList refusals{QStringLiteral("not listed: its key is announced from [%1]").arg(stranger.address),
                                   QStringLiteral("more datagrams from [%1] in the last").arg(stranger.address)};
        QCOMPARE(linesNaming(tool.log(), tool.log().indexOf(QStringLiteral("VYX Discovery Next Button Pressed")),
                             stranger.address, refusals)
                     .join(QLatin1Char('\n')),
                 QString());
        QVERIFY(lan.stop());
    }

    // A host reporting a configured player's key from its own address neither makes up a
    // "partner down" entry for it nor hides the one the player reports.
    void aStrangerNeitherFakesNorHidesATrayEntry()
    {
        TrayHost trayHost;
        QString error;
        QVERIFY2(trayHost.start(&error), qPrintable(error));
        SimLan lan(2, 2, {QStringLiteral("--configured")});
        QVERIFY2(lan.isUp(), qPrintable(lan.error()));
        const SimLanNode &stranger = lan.bareNodes().at(1);
        const SimLanNode &first = lan.players().at(0);
        const SimLanNode &second = lan.players().at(1);
        SimLanTool tool(lan, lan.bareNodes().at(0));
        QVERIFY2(tool.start(), "the tool shows its window");
        QVERIFY(xdotool::click(tool.window(), tool.trayButton(), 1));
        QTRY_VERIFY_WITH_TIMEOUT(TrayHost::visibleWindow(tool.process().processId(), false) == 0,
                                 patience::busyMachineMs);
        QTRY_VERIFY_WITH_TIMEOUT(tool.log().contains(QStringLiteral("SystemTrayWidget:: New HB info added [2]")),
                                 60000);
        // Until a player has heard its partner it reports it down: the second one hears the
        // first before that stops below, or the tray would have nothing new to list.
        QTRY_COMPARE_WITH_TIMEOUT(heartbeatLed(second), int(LED_NORMAL), 60000);
        const QStringList refusals{QStringLiteral("dropped: the player announces itself from [%1]").arg(second.address),
                                   QStringLiteral("more tray lines about [%1] in the last").arg(stranger.address)};

        // Both players well; the host says the second one lost its partner, for twenty seconds.
        qsizetype seen = tool.log().size();
        const auto faking = lan.startAsNode(stranger, probe, {"report", "20", "0", keyOf(second), keyOf(first)});
        QTRY_COMPARE_WITH_TIMEOUT(faking->state(), QProcess::NotRunning, 60000);
        QCOMPARE(linesNaming(tool.log(), seen, stranger.address, refusals).join(QLatin1Char('\n')), QString());
        QVERIFY(summarisedSince(tool.log(), seen, QStringLiteral("Left out"), stranger.address));
        const qulonglong menu = TrayHost::openMenu(tool.process().processId(), 0);
        QVERIFY(menu);
        QTest::qWait(500); // painted
        QVERIFY(screenshots::saveScreen(QStringLiteral("tray-menu-faked-down.png")));
        const int faked = SimLanTool::downEntries(menu);
        QVERIFY(xdotool::key({QStringLiteral("Escape")}));
        QCOMPARE(faked, 0);

        // The host says the second one is well, while the first one stops answering.
        const auto hiding = lan.startAsNode(stranger, probe, {"report", "120", "1", keyOf(second), keyOf(first)});
        {
            Silenced silent(first);
            seen = tool.log().size();
            const QString shown = QStringLiteral("update systray for VYX IP :: ") + second.address;
            QTRY_VERIFY_WITH_TIMEOUT(tool.log().indexOf(shown, seen) >= 0, 60000);
            seen = tool.log().indexOf(shown, seen);
            // Ten seconds of the host's reports refused while the entry shows.
            QTRY_VERIFY_WITH_TIMEOUT(summarisedSince(tool.log(), seen, QStringLiteral("Left out"), stranger.address),
                                     60000);
            QVERIFY(!tool.log().mid(seen).contains(QStringLiteral("HB status changed from [0] to [1]")));
            int down = 0;
            QVERIFY(tool.openTrayMenuListing(1, &down));
            QVERIFY(screenshots::saveScreen(QStringLiteral("tray-menu-not-hidden.png")));
            QVERIFY(xdotool::key({QStringLiteral("Escape")}));
            QCOMPARE(down, 1);
        }
        QVERIFY(lan.stop());
    }

    // A host announcing 26 keys from its own address, each every 30 s, takes one row of the
    // table: a player that starts announcing meanwhile gets the next, and a person ticks and
    // configures it while the host goes on.
    void oneHostTakesOneRow()
    {
        SimLan lan(2, 2);
        QVERIFY2(lan.isUp(), qPrintable(lan.error()));
        const SimLanNode &flooder = lan.bareNodes().at(1);
        const SimLanNode &late = lan.players().at(1);
        Silenced notYet(late);
        SimLanTool tool(lan, lan.bareNodes().at(0));
        QVERIFY2(tool.start(), "the tool shows its window");
        QTRY_VERIFY_WITH_TIMEOUT(tool.lightAt(SimLanTool::tickBox(0)), 60000);

        // One round of the 26 keys, then round after round while the second player starts.
        const auto firstRound = lan.startAsNode(flooder, probe, {"storm", "30", "26-keys", "26"});
        QTRY_COMPARE_WITH_TIMEOUT(firstRound->state(), QProcess::NotRunning, 120000);
        QCOMPARE(firstRound->readAllStandardOutput().trimmed(), QByteArray("sent 26"));
        const auto rounds = lan.startAsNode(flooder, probe, {"storm", "300", "26-keys", "260"});
        QElapsedTimer sinceStart;
        sinceStart.start();
        notYet.resume();
        // The row shows once the tool has handled the player's first announcement (within
        // one announcement period); the time-out only guards against a hang.
        QTRY_VERIFY_WITH_TIMEOUT(tool.lightAt(SimLanTool::tickBox(2)), 60000);
        qInfo("The player started announcing %lld ms before its row showed", sinceStart.elapsed());
        QVERIFY(screenshots::saveScreen(QStringLiteral("flood-one-row-per-host.png")));
        QVERIFY(!tool.lightAt(SimLanTool::tickBox(3)));

        // Rows A and C: the two players, not the host of row B.
        QVERIFY(xdotool::click(tool.window(), SimLanTool::tickBox(0), 1));
        QVERIFY(xdotool::click(tool.window(), SimLanTool::tickBox(2), 1));
        QTRY_VERIFY_WITH_TIMEOUT(tool.nextEnabled(), patience::busyMachineMs);
        QVERIFY(xdotool::click(tool.window(), tool.nextButton(), 1));
        for (const SimLanNode &player : lan.players())
            QTRY_VERIFY_WITH_TIMEOUT(
                tool.log().contains(QStringLiteral("Received P2P Message from [%1]").arg(player.address)), 60000);
        QVERIFY(rounds->state() != QProcess::NotRunning);
        QVERIFY(tool.log().contains(
            QStringLiteral("at [%1] not listed: the address announces VYX [").arg(flooder.address)));
        QVERIFY(lan.stop());
    }
};

QTEST_MAIN(TestSimLanToolStranger)
#include "tst_simlantoolstranger.moc"
