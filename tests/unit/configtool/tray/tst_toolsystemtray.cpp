// The configuration tool's tray: which heartbeat reports list a player whose partner is
// down (only those from where the player announces itself), when the bell shows, and that
// the rebuild keeps the menu's frame.

#include "logcapture.h"
#include "tray/systemtraywidget.h"
#include "vyxrecord.h"

#include <QAction>
#include <QMenu>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTest>

namespace {

// Resource prefix of the images that the icons are compared against pixel by pixel.
const QString imagePrefix = QStringLiteral(":/Application_Phase3/resources/vesk-images/");

// One heartbeat report. The rows use status 0 for a partner down and 1 for alive; ip is the
// address the report comes from.
struct Report {
    quint32 ip;
    int status;
    QByteArray self;
    QByteArray paired;
};

// addressA + n counts upward through the same subnet. The flood and make-room tests build their
// hosts this way.
constexpr quint32 addressA = 0x0A2B150B; // 10.43.21.11
constexpr quint32 addressB = 0x0A2B150C; // 10.43.21.12
constexpr quint32 addressC = 0x0A2B150D; // 10.43.21.13

using vyxrecord::keyA;
using vyxrecord::keyB;
// A 32-character key, the same length as the keys the flood tests build.
const QByteArray keyC = "00000000111111112222222233333333";

QString down(const char *address)
{
    return QString::fromLatin1(address) + QStringLiteral("'s paired VYX is down");
}

// Renders at 64x64 in ARGB32, the format picture() also converts to, so the two QImages can
// compare equal.
QImage imageOf(const QIcon &icon)
{
    return icon.pixmap(QSize(64, 64)).toImage().convertToFormat(QImage::Format_ARGB32);
}

QImage picture(const QString &name)
{
    return QImage(imagePrefix + name).convertToFormat(QImage::Format_ARGB32);
}

} // namespace

// Lets QTest::addColumn and QFETCH carry the list of reports.
Q_DECLARE_METATYPE(QList<Report>)

class TestToolSystemTray : public QObject
{
    Q_OBJECT

private:
    // The first QSystemTrayIcon child, or null if there is none; frameAtStart checks it before
    // using it.
    static QSystemTrayIcon *iconOf(view::SystemTrayWidget &tray) { return tray.findChild<QSystemTrayIcon *>(); }

    // The texts between the two separators, checking the frame around them.
    static QStringList downEntries(view::SystemTrayWidget &tray)
    {
        // The expected layout is a separator, the entries, a separator, the title and Exit. Four
        // actions is the frame with no entries.
        const QList<QAction *> actions = iconOf(tray)->contextMenu()->actions();
        if (actions.size() < 4 || !actions.first()->isSeparator())
            return {QStringLiteral("<no leading separator>")};
        // Index of the second separator. Six actions give anchor 3, so the entries are at indexes
        // 1 and 2.
        const int anchor = actions.size() - 3;
        // A broken frame returns a marker text instead of a throw, so QCOMPARE prints which part
        // of the frame is wrong.
        if (!actions.at(anchor)->isSeparator() || actions.at(anchor + 1)->text() != "VESK VYX Configuration Tool"
            || actions.at(anchor + 2)->text() != "Exit")
            return {QStringLiteral("<title and Exit not at the bottom>")};
        QStringList texts;
        for (int index = 1; index < anchor; ++index) {
            if (actions.at(index)->isSeparator())
                return {QStringLiteral("<separator among the entries>")};
            texts << actions.at(index)->text();
        }
        return texts;
    }

    // A player heard announcing itself, as the discovery controller passes it on.
    static void announce(view::SystemTrayWidget &tray, const QByteArray &key, quint32 address)
    {
        VYXData player;
        player.setKey(QString::fromLatin1(key));
        player.setIp(address);
        tray.notePlayerAnnounced(player);
    }

    // Players A, B and C, each from its own address.
    static void announceThree(view::SystemTrayWidget &tray)
    {
        announce(tray, keyA, addressA);
        announce(tray, keyB, addressB);
        announce(tray, keyC, addressC);
    }

    // pairing takes the partner's key before the report's own key; the Report fields are passed in
    // that order.
    static void feed(view::SystemTrayWidget &tray, const QList<Report> &reports)
    {
        for (const Report &report : reports)
            tray.updateHeartBeatMonitorInfo(vyxrecord::pairing(report.ip, report.paired, report.self, report.status));
    }

    // Keeps only the tray's own lines by their prefixes, so messages from other code do not
    // disturb the comparison with the row's log.
    static QStringList trayLines()
    {
        QStringList lines;
        for (const QString &line : LogCapture::messages()) {
            if (line.startsWith(QStringLiteral("SystemTrayWidget::"))
                || line.startsWith(QStringLiteral("update systray"))
                || line.startsWith(QStringLiteral("Heartbeat report")))
                lines << line;
        }
        return lines;
    }

private Q_SLOTS:
    void frameAtStart()
    {
        view::SystemTrayWidget tray;
        QSystemTrayIcon *icon = iconOf(tray);
        QVERIFY(icon);
        QCOMPARE(icon->toolTip(), QStringLiteral("VESK VYX Configuration Tool"));
        QCOMPARE(downEntries(tray), QStringList());
        QCOMPARE(imageOf(icon->icon()), picture(QStringLiteral("appicon/Application_64.png")));
        // Entries at least 250 px wide, wider for a longer text.
        QCOMPARE(icon->contextMenu()->styleSheet(),
                 QStringLiteral("QMenu::separator{height:2px;background:lightgray;margin-left:2px;margin-right:1px;}"
                                "QMenu::item{padding:6px 30px 6px 30px;spacing:6px;border: 1px solid transparent;"
                                "font-size:16px;min-width:250px;}"));
        // The menu is created without a parent.
        QVERIFY(!icon->contextMenu()->parent());
    }

    void reports_data()
    {
        QTest::addColumn<QStringList>("underConfig"); // keys of the players of the run
        QTest::addColumn<QList<Report>>("reports");
        QTest::addColumn<bool>("endRun"); // the run's list emptied after the reports
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<bool>("bell");
        // The size of heartBeats(), which counts alive players too, unlike the menu entries.
        QTest::addColumn<int>("length");
        QTest::addColumn<QStringList>("log");

        // The number in brackets follows the list's length after the add. Two reports for
        // different players log [1] and then [2].
        const QString added1 = QStringLiteral("SystemTrayWidget:: New HB info added [1]");
        const QString added2 = QStringLiteral("SystemTrayWidget:: New HB info added [2]");
        const QString showA = QStringLiteral("update systray for VYX IP :: 10.43.21.11");
        const QString showB = QStringLiteral("update systray for VYX IP :: 10.43.21.12");

        QTest::newRow("new player down: listed, bell")
            << QStringList() << QList<Report>{{addressA, 0, keyA, keyB}} << false << QStringList{down("10.43.21.11")}
            << true << 1 << QStringList{added1, showA};
        // The alive report is still stored (length 1) but produces no entry and no show line.
        QTest::newRow("new player alive: no entry, no rebuild")
            << QStringList() << QList<Report>{{addressA, 1, keyA, keyB}} << false << QStringList() << false << 1
            << QStringList{added1};
        QTest::newRow("down, then back: entry gone, icon normal")
            << QStringList() << QList<Report>{{addressA, 0, keyA, keyB}, {addressA, 1, keyA, keyB}} << false
            << QStringList() << false << 1
            << QStringList{added1, showA, QStringLiteral("SystemTrayWidget:: HB status changed from [0] to [1]")};
        // B is still down after A comes back, so the bell returns and B's entry alone is listed.
        QTest::newRow("one back while another stays down: bell again")
            << QStringList()
            << QList<Report>{{addressA, 0, keyA, keyC}, {addressB, 0, keyB, keyC}, {addressA, 1, keyA, keyC}} << false
            << QStringList{down("10.43.21.12")} << true << 2
            << QStringList{added1, showA, added2, showB,
                           QStringLiteral("SystemTrayWidget:: HB status changed from [0] to [1]")};
        // Another host reporting a player's key from its own address neither hides the
        // player's entry nor makes one up.
        const QString fromC = QStringLiteral("Heartbeat report of VYX [%1] at [10.43.21.13] dropped: the player "
                                             "announces itself from [10.43.21.11]")
                                  .arg(QString::fromLatin1(keyA));
        QTest::newRow("down, then alive from another address: stays listed")
            << QStringList() << QList<Report>{{addressA, 0, keyA, keyB}, {addressC, 1, keyA, keyB}} << false
            << QStringList{down("10.43.21.11")} << true << 1 << QStringList{added1, showA, fromC};
        // The later down report from C is dropped, so A stays stored as alive from its first
        // report.
        QTest::newRow("alive, then down from another address: not listed")
            << QStringList() << QList<Report>{{addressA, 1, keyA, keyB}, {addressC, 0, keyA, keyB}} << false
            << QStringList() << false << 1 << QStringList{added1, fromC};
        // A report from an address that no announced player uses is not stored at all, so the
        // length is 0.
        QTest::newRow("down only from another address: not listed")
            << QStringList() << QList<Report>{{addressC, 0, keyA, keyB}} << false << QStringList() << false << 0
            << QStringList{fromC};
        // B and A each name the other as partner. Both are added, then the earlier one is removed
        // as redundant, leaving length 1 and A's entry.
        QTest::newRow("mirror pair both down: the later report stays")
            << QStringList() << QList<Report>{{addressB, 0, keyB, keyA}, {addressA, 0, keyA, keyB}} << false
            << QStringList{down("10.43.21.11")} << true << 1
            << QStringList{added1, showB, added2, showA,
                           QStringLiteral("SystemTrayWidget:: remove redundant enrty from HB List")};
        // The down report for a player under configuration leaves it alive, logs nothing past the
        // add, and shows no entry.
        QTest::newRow("player under configuration reporting down stays alive, silently")
            << QStringList{QString::fromLatin1(keyA)}
            << QList<Report>{{addressA, 1, keyA, keyB}, {addressA, 0, keyA, keyB}} << false << QStringList() << false
            << 1 << QStringList{added1};
        QTest::newRow("player under configuration, first report down: added alive")
            << QStringList{QString::fromLatin1(keyA)} << QList<Report>{{addressA, 0, keyA, keyB}} << false
            << QStringList() << false << 1 << QStringList{added1};
        // Emptying the run's list clears the stored reports and entries, yet the bell icon stays.
        QTest::newRow("bell stays after the run's list is emptied")
            << QStringList() << QList<Report>{{addressA, 0, keyA, keyB}} << true << QStringList() << true << 0
            << QStringList{added1, showA};
        // A report naming itself as partner is not treated as the redundant half of a mirror pair.
        QTest::newRow("a player naming itself as partner keeps its entry")
            << QStringList() << QList<Report>{{addressA, 0, keyA, keyA}} << false << QStringList{down("10.43.21.11")}
            << true << 1 << QStringList{added1, showA};
    }

    void reports()
    {
        QFETCH(QStringList, underConfig);
        QFETCH(QList<Report>, reports);
        QFETCH(bool, endRun);
        QFETCH(QStringList, entries);
        QFETCH(bool, bell);
        QFETCH(int, length);
        QFETCH(QStringList, log);

        // Players are announced and the run's list is set before capture starts, so only lines
        // caused by the reports are compared.
        view::SystemTrayWidget tray;
        announceThree(tray);
        QList<VYXData> players;
        // Only the keys are set; the tray gets the run's players as key-only records.
        for (const QString &key : underConfig) {
            VYXData player;
            player.setKey(key);
            players << player;
        }
        tray.slotSetVYXListUnderConfig(players);

        LogCapture capture;
        feed(tray, reports);
        // The log is checked before endRun, so the lines that emptying the list may produce are
        // not part of the row's log.
        QCOMPARE(trayLines(), log);
        if (endRun)
            tray.slotSetVYXListUnderConfig({});

        QCOMPARE(downEntries(tray), entries);
        QCOMPARE(tray.heartBeats().size(), length);
        const QString iconName = bell ? QStringLiteral("appicon/TraylogowithBell_64x64.png")
                                      : QStringLiteral("appicon/Application_64.png");
        QCOMPARE(imageOf(iconOf(tray)->icon()), picture(iconName));
        // Each listed entry carries the red status image.
        for (QAction *action : iconOf(tray)->contextMenu()->actions()) {
            if (entries.contains(action->text()))
                QCOMPARE(imageOf(action->icon()), picture(QStringLiteral("statusindicator/red1.png")));
        }
    }

    // A repeated report rebuilds nothing: the menu keeps its very entry objects.
    void repeatedReportKeepsTheMenu()
    {
        view::SystemTrayWidget tray;
        announceThree(tray);
        feed(tray, {{addressA, 0, keyA, keyB}});
        const QList<QAction *> before = iconOf(tray)->contextMenu()->actions();
        // signalHBShowDataInSystray is the rebuild signal. The spy starts after the first report,
        // so only the repeat and B's alive report are watched.
        QSignalSpy rebuilds(&tray, &view::SystemTrayWidget::signalHBShowDataInSystray);
        feed(tray, {{addressA, 0, keyA, keyB}, {addressB, 1, keyB, keyA}});
        QCOMPARE(rebuilds.size(), 0);
        // Comparing the QAction pointers shows that the very same objects remain, not just equal
        // texts.
        QCOMPARE(iconOf(tray)->contextMenu()->actions(), before);
    }

    // The refresh empties the list and the menu and puts the normal icon back.
    void refreshClearsEverything()
    {
        view::SystemTrayWidget tray;
        announceThree(tray);
        feed(tray, {{addressA, 0, keyA, keyB}, {addressB, 0, keyB, keyC}});
        QCOMPARE(downEntries(tray).size(), 2);
        // The refresh clears both entries, the whole list and the bell.
        tray.slotRefreshSystrayList();
        QCOMPARE(downEntries(tray), QStringList());
        QVERIFY(tray.heartBeats().isEmpty());
        QCOMPARE(imageOf(iconOf(tray)->icon()), picture(QStringLiteral("appicon/Application_64.png")));
    }

    // Hosts reporting "partner down" under a new key each time: only players heard
    // announcing themselves from the report's address are listed, one per address and at
    // most as many as the discovery table holds, and the log gets a bounded number of lines.
    void floodOfReportsStaysBounded_data()
    {
        QTest::addColumn<int>("hosts");
        QTest::addColumn<bool>("announced");
        QTest::addColumn<int>("listed");
        QTest::newRow("one host, keys never announced") << 1 << false << 0;
        QTest::newRow("one host, every key announced first") << 1 << true << 1;
        // Forty hosts with every key announced still list only 26. The same 26 players fill the
        // table in silentPlayerMakesRoom.
        QTest::newRow("forty hosts, every key announced first") << 40 << true << 26;
    }

    void floodOfReportsStaysBounded()
    {
        QFETCH(int, hosts);
        QFETCH(bool, announced);
        QFETCH(int, listed);
        view::SystemTrayWidget tray;
        LogCapture capture;
        for (int number = 0; number < 1000; ++number) {
            // The report number left-padded with '0' to 32 characters, so 7 becomes 31 zeros and
            // "7". Every report therefore has a new key.
            const QByteArray self = QByteArray::number(number).rightJustified(32, '0');
            // The hosts cycle: with 40 hosts, report 41 comes from addressA + 1 again.
            const quint32 host = addressA + quint32(number % hosts);
            if (announced)
                announce(tray, self, host);
            feed(tray, {{host, 0, self, keyB}});
        }
        QCOMPARE(tray.heartBeats().size(), listed);
        QCOMPARE(downEntries(tray).size(), listed);
        // Per address, a burst of four lines in full, then a count.
        QVERIFY2(LogCapture::messages().size() <= 2 * listed + 4 * hosts,
                 qPrintable(QString::number(LogCapture::messages().size())));
    }

    // A player silent for a minute gives its place to a newcomer, and its entry goes; so
    // does one whose address another key took after it fell silent there.
    void silentPlayerMakesRoom()
    {
        // The tray reads time through the lambda, which captures now by reference, so advancing
        // now moves the tray's clock.
        std::chrono::steady_clock::time_point now{};
        view::SystemTrayWidget tray(nullptr, [&now] { return now; });
        QList<QByteArray> keys;
        for (int number = 0; number < 26; ++number) {
            keys << QByteArray::number(number).rightJustified(32, 'f');
            announce(tray, keys.last(), addressA + 0x100 + quint32(number)); // 10.43.22.11 on
        }
        feed(tray, {{addressA + 0x100, 0, keys.at(0), keyB}, {addressA + 0x101, 0, keys.at(1), keyB}});
        QCOMPARE(downEntries(tray), (QStringList{down("10.43.22.11"), down("10.43.22.12")}));
        // 61 s passes, past a minute. Re-announcing players 2 to 25 keeps them fresh, leaving 0
        // and 1 silent.
        now += std::chrono::seconds(61);
        for (int number = 2; number < 26; ++number)
            announce(tray, keys.at(number), addressA + 0x100 + quint32(number));
        // keyC has not announced itself yet, so its report is dropped and the entries stay.
        feed(tray, {{addressC, 0, keyC, keyB}});
        QCOMPARE(downEntries(tray), (QStringList{down("10.43.22.11"), down("10.43.22.12")}));
        announce(tray, keyC, addressC);
        feed(tray, {{addressC, 0, keyC, keyB}});
        QCOMPARE(downEntries(tray), (QStringList{down("10.43.22.12"), down("10.43.21.13")}));
        // keyB now announces from the address where player 1 fell silent, so that entry is removed
        // and only C's remains.
        announce(tray, keyB, addressA + 0x101);
        QCOMPARE(downEntries(tray), QStringList{down("10.43.21.13")});
        QCOMPARE(tray.heartBeats().size(), 1);
    }

    void titleAndExitAsk()
    {
        view::SystemTrayWidget tray;
        QSignalSpy show(&tray, &view::SystemTrayWidget::notifyShowMaximized);
        QSignalSpy exit(&tray, &view::SystemTrayWidget::notifyExitApplication);
        const QList<QAction *> actions = iconOf(tray)->contextMenu()->actions();
        // The second-to-last action is the title, which asks for the window; the last one is Exit.
        actions.at(actions.size() - 2)->trigger();
        QCOMPARE(show.size(), 1);
        QCOMPARE(exit.size(), 0);
        actions.last()->trigger();
        QCOMPARE(exit.size(), 1);
    }
};

QTEST_MAIN(TestToolSystemTray)
#include "tst_toolsystemtray.moc"
