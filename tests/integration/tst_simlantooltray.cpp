// The configuration tool on a bare node of a simulated LAN beside two configured
// players, on an X server with a tray host: its tray lists the player whose partner
// stops answering, with the bell on its icon, and drops the entry when the partner
// is back; the menu lies whole on the screen. Exit from the tray sends the players
// nothing. Root only.

#include "patience.h"
#include "screenshots.h"
#include "simlan.h"
#include "simlanplayer.h"
#include "simlantool.h"
#include "trayhost.h"
#include "xdotool.h"

#include "protocol/ledrecords.h"

#include <QApplication>
#include <QScopeGuard>
#include <QScreen>
#include <QTest>

#include <csignal>

class TestSimLanToolTray : public QObject
{
    Q_OBJECT

private:
    static bool saveTrayMenu(qint64 tool, const QString &fileName, const QString &longestEntry)
    {
        const qulonglong menu = TrayHost::openMenu(tool, 0);
        if (!menu)
            return false;
        QTest::qWait(500);
        const bool saved = screenshots::saveScreen(fileName);
        const bool whole = wholeOnScreen(menu, longestEntry);
        return xdotool::key({QStringLiteral("Escape")}) && saved && whole;
    }

    // The menu lies on the screen and is as wide as its longest entry's text (16 px, 30 px
    // padding on either side) in the font this desktop gives both programs.
    static bool wholeOnScreen(qulonglong menu, const QString &longestEntry)
    {
        const QRect shown = xdotool::geometry(menu);
        QFont font = QApplication::font("QMenu");
        font.setPixelSize(16);
        const int needed = QFontMetrics(font).horizontalAdvance(longestEntry) + 60;
        const bool whole = QGuiApplication::primaryScreen()->geometry().contains(shown) && shown.width() >= needed;
        if (!whole)
            qWarning("menu at %d,%d %dx%d, its longest entry needs %d", shown.x(), shown.y(), shown.width(),
                     shown.height(), needed);
        return whole;
    }

private Q_SLOTS:
    void initTestCase() { VESK_SKIP_UNLESS_ROOT_FOR_SIMLAN(); }

    void trayReportsADownPartner()
    {
        TrayHost trayHost;
        QString error;
        QVERIFY2(trayHost.start(&error), qPrintable(error));
        SimLan lan(2, 1, {QStringLiteral("--configured")});
        QVERIFY2(lan.isUp(), qPrintable(lan.error()));
        const SimLanNode &first = lan.players().at(0);
        const SimLanNode &second = lan.players().at(1);

        SimLanTool tool(lan, lan.bareNodes().at(0));
        QVERIFY2(tool.start(), "the tool shows its window");
        const qulonglong window = tool.window();
        QTest::qWait(1500);
        QVERIFY(screenshots::saveScreen(QStringLiteral("window-at-start.png")));

        // Into the tray: while the window shows it is modal and the tray icon takes no clicks.
        QVERIFY(xdotool::click(window, tool.trayButton(), 1));
        QTRY_VERIFY_WITH_TIMEOUT(TrayHost::visibleWindow(tool.process().processId(), false) == 0,
                                 patience::busyMachineMs);

        QTRY_VERIFY_WITH_TIMEOUT(tool.log().contains(QStringLiteral("SystemTrayWidget:: New HB info added [2]")),
                                 60000);
        // Until a player has heard its partner it reports it down: the second one hears the
        // first before that stops, or the tray would have nothing new to list.
        QTRY_COMPARE_WITH_TIMEOUT(simlanplayer::heartbeatLed(second), int(LED_NORMAL), 60000);

        // What the tool logs from now on.
        qsizetype seen = 0;
        const auto loggedSince = [&](const QString &line) { return tool.log().indexOf(line, seen) >= 0; };
        {
            seen = tool.log().size();
            QCOMPARE(::kill(pid_t(first.pid), SIGSTOP), 0);
            const auto resume = qScopeGuard([&] { ::kill(pid_t(first.pid), SIGCONT); });
            QElapsedTimer silent;
            silent.start();
            QTRY_VERIFY_WITH_TIMEOUT(loggedSince(QStringLiteral("update systray for VYX IP :: ") + second.address),
                                     60000);
            qInfo("Tray entry %lld ms after the first player stopped", silent.elapsed());
            QVERIFY(saveTrayMenu(tool.process().processId(), QStringLiteral("tray-menu-partner-down.png"),
                                 second.address + QStringLiteral("'s paired VYX is down")));
            seen = tool.log().size();
        }
        QTRY_VERIFY_WITH_TIMEOUT(loggedSince(QStringLiteral("SystemTrayWidget:: HB status changed from [0] to [1]")),
                                 60000);
        QVERIFY(saveTrayMenu(tool.process().processId(), QStringLiteral("tray-menu-partner-back.png"),
                             QStringLiteral("VESK VYX Configuration Tool")));

        // Exit: at once, status 0, and no command reaches the players.
        QVERIFY(TrayHost::openMenu(tool.process().processId(), 0));
        QVERIFY(xdotool::key({QStringLiteral("Up"), QStringLiteral("Return")}));
        QVERIFY(tool.process().waitForFinished(patience::busyMachineMs));
        QCOMPARE(tool.process().exitStatus(), QProcess::NormalExit);
        QCOMPARE(tool.process().exitCode(), 0);
        QTest::qWait(2000);
        for (const SimLanNode &player : lan.players())
            QVERIFY(!serviceLog(player).contains(QStringLiteral("Receiving P2P Message")));
        QVERIFY(lan.stop());
    }
};

QTEST_MAIN(TestSimLanToolTray)
#include "tst_simlantooltray.moc"
