// The failover switch of the monitoring window against real services: on a simulated
// LAN of two players configured as a ring, the application runs beside player 1's
// service (in its namespace, on this test's X server). Unticking "Enable Player
// Failover" on the Advanced tab asks first; "No" changes nothing anywhere, "Yes" switches
// failover off in player 1's service, which stops its heartbeats, so player 2 takes
// player 1's display over. The tab's HDMI port survey shows the service's answer once the
// firmware's queue reaches it. Ticking it again switches failover back on, and the Player
// Failover page keeps following the service: when player 2 falls silent, the page shows
// player 1 taking its display over.
// Pictures of each step.

#include "patience.h"
#include "simlan.h"
#include "simlanplayer.h"
#include "simlanwindow.h"
#include "xdotool.h"

#include "failoverpage/failoverpagestyle.h"
#include "protocol/ledrecords.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>

#include <memory>

using namespace simlanplayer;

class TestSimLanFailoverSwitch : public QObject
{
    Q_OBJECT

    std::unique_ptr<SimLan> lan;
    std::unique_ptr<SimLanWindow> application;
    qulonglong window = 0;
    qint64 windowShownNs = 0;
    // The failover check box as drawn ticked and unticked.
    QImage ticked;
    QImage unticked;

    const SimLanNode &player(int index) const { return lan->players().at(index - 1); }

    // The failover check box in the Advanced tab's right-hand column, and the box with its caption.
    QPoint switchPoint() const { return QPoint(xdotool::geometry(window).width() - 371, 241); }
    QRect switchArea() const { return QRect(switchPoint() - QPoint(12, 12), QSize(220, 24)); }

    QImage grab(const QRect &inWindow) const
    {
        const QRect frame = xdotool::geometry(window);
        return QGuiApplication::primaryScreen()
            ->grabWindow(0, frame.x() + inWindow.x(), frame.y() + inWindow.y(), inWindow.width(), inWindow.height())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    }

    QString storedFailover(int index) const
    {
        static const QRegularExpression value(QStringLiteral("PlayerFailOverValue=\"(\\d+)\""));
        return value.match(QString::fromUtf8(fileOf(player(index), QStringLiteral("Advanced.settings.xml"))))
            .captured(1);
    }

    int logCount(const QString &line) const { return serviceLog(player(1)).count(line); }

    // The pixels of the window in the colour of a link that carries a display taken over.
    int failoverLinkPixels() const
    {
        const QImage screen = grab(QRect(QPoint(0, 0), xdotool::geometry(window).size()));
        int count = 0;
        for (int y = 0; y < screen.height(); ++y) {
            const auto *line = reinterpret_cast<const QRgb *>(screen.constScanLine(y));
            for (int x = 0; x < screen.width(); ++x) {
                const QColor colour(line[x]);
                const QColor &link = failoverpage::failoverLinkColour;
                count += qAbs(colour.red() - link.red()) + qAbs(colour.green() - link.green())
                             + qAbs(colour.blue() - link.blue())
                         < 24;
            }
        }
        return count;
    }

    // Unticks the switch; returns the confirmation dialog's window.
    qulonglong untick()
    {
        if (!xdotool::click(window, switchPoint(), 1))
            return 0;
        return xdotool::waitForWindow(application->processId(), QStringLiteral("Dialog"), patience::busyMachineMs);
    }

    // Presses "Yes" or "No" on the dialog: the two buttons share its bottom row.
    bool answer(qulonglong dialog, bool yes)
    {
        const QRect frame = xdotool::geometry(dialog);
        if (!xdotool::click(dialog, QPoint(frame.width() * (yes ? 35 : 65) / 100, frame.height() - 35), 1))
            return false;
        return QTest::qWaitFor(
            [&] { return xdotool::visibleWindows(application->processId(), QStringLiteral("Dialog")).isEmpty(); },
            patience::busyMachineMs);
    }

private Q_SLOTS:
    void initTestCase()
    {
        VESK_SKIP_UNLESS_ROOT_FOR_SIMLAN();
        QVERIFY2(!qEnvironmentVariableIsEmpty("DISPLAY"), "needs an X server (the test runs on its own Xvfb)");
        lan = std::make_unique<SimLan>(2, 0, QStringList{QStringLiteral("--configured")});
        QVERIFY2(lan->isUp(), qPrintable(lan->error()));
        QCOMPARE(storedFailover(1), QStringLiteral("1"));
        application = std::make_unique<SimLanWindow>(*lan, player(1));
        QVERIFY2(application->start(), "the application shows its window");
        window = application->window();
        windowShownNs = monotonicNs();
        QVERIFY(QTest::qWaitFor([&] { return logCount(QStringLiteral("Show MAVO checkbox value")) > 0; },
                                patience::busyMachineMs));
        QVERIFY(settled(*lan, {1, 2}));
    }

    void cleanupTestCase()
    {
        application.reset();
        if (lan)
            QVERIFY(lan->stop());
    }

    void noLeavesFailoverOn()
    {
        QVERIFY(application->clickTab(2));
        ticked = grab(switchArea());
        const int enabledLines = logCount(QStringLiteral("Player Failover enabled"));
        const qulonglong dialog = untick();
        QVERIFY2(dialog != 0, "unticking asks first");
        unticked = grab(switchArea());
        QVERIFY(unticked != ticked);
        QVERIFY(SimLanWindow::shoot(QStringLiteral("simlan-failoverswitch-asked.png")));
        QVERIFY(answer(dialog, false));
        const qint64 answeredNs = monotonicNs();
        QTRY_COMPARE_WITH_TIMEOUT(logCount(QStringLiteral("Player Failover enabled")), enabledLines + 1,
                                  patience::busyMachineMs);
        QTRY_COMPARE_WITH_TIMEOUT(grab(switchArea()), ticked, patience::busyMachineMs);
        QVERIFY(SimLanWindow::shoot(QStringLiteral("simlan-failoverswitch-no.png")));
        // Past player 2's judgement (7 s) and the firmware's call period (5 s): nothing changed.
        QTest::qWait(20000);
        QCOMPARE(storedFailover(1), QStringLiteral("1"));
        QCOMPARE(logCount(QStringLiteral("Player Failover disabled from Application")), 0);
        QCOMPARE(heartbeatLed(player(2)), int(LED_NORMAL));
        QVERIFY(switchesTo(player(2), 2, answeredNs).isEmpty());
    }

    void theAdvancedTabShowsThePortSurvey()
    {
        // Asked at the window's start: two ports, both cabled and with CEC. The firmware
        // takes one call at a time, every 5 s, so the answer waits behind the service's own.
        QList<QRegularExpression> survey;
        for (const char *line : {"number_of_hdmi_port = 2", "hdmiPortConnectedToDisplay = HDMI_p1,HDMI_p2",
                                 "CECSupportedHDMI = HDMI_p1,HDMI_p2"})
            survey << QRegularExpression(
                QStringLiteral("\\b%1\\s*$").arg(QRegularExpression::escape(QLatin1String(line))),
                QRegularExpression::MultilineOption);
        const auto surveyed = [&] {
            const QString log = serviceLog(player(1));
            return std::all_of(survey.begin(), survey.end(),
                               [&](const QRegularExpression &line) { return line.match(log).hasMatch(); });
        };
        const bool shown = QTest::qWaitFor(surveyed, 90000);
        qInfo("port survey shown %.1f s after the window", (monotonicNs() - windowShownNs) / 1e9);
        QVERIFY(SimLanWindow::shoot(QStringLiteral("simlan-failoverswitch-advanced.png")));
        if (!shown) {
            static const QRegularExpression wmi(QStringLiteral("^.*(WMI|204|hdmi|HDMI).*$"),
                                                QRegularExpression::MultilineOption);
            for (auto match = wmi.globalMatch(serviceLog(player(1))); match.hasNext();)
                qWarning("%s", qPrintable(match.next().captured()));
        }
        QVERIFY2(shown, "the labels show the service's survey");
    }

    void yesSwitchesFailoverOffAndThePartnerTakesOver()
    {
        const qulonglong dialog = untick();
        QVERIFY2(dialog != 0, "unticking asks first");
        QVERIFY(answer(dialog, true));
        const qint64 answeredNs = monotonicNs();
        QTRY_VERIFY_WITH_TIMEOUT(logCount(QStringLiteral("Player Failover disabled from Application")) == 1,
                                 patience::busyMachineMs);
        QTRY_COMPARE_WITH_TIMEOUT(storedFailover(1), QStringLiteral("0"), patience::busyMachineMs);
        QCOMPARE(grab(switchArea()), unticked);
        QVERIFY(SimLanWindow::shoot(QStringLiteral("simlan-failoverswitch-yes.png")));
        // Player 1's heartbeats stop while it still announces itself: its backup takes the display
        // over once announcements no longer stretch the verdict (21 s), and shows it on its LED.
        QTRY_VERIFY_WITH_TIMEOUT(!switchesTo(player(2), 2, answeredNs).isEmpty(), 2 * patience::busyMachineMs);
        qInfo("player 2 switched to port 2 %.1f s after Yes",
              (switchesTo(player(2), 2, answeredNs).first() - answeredNs) / 1e9);
        QTRY_COMPARE_WITH_TIMEOUT(heartbeatLed(player(2)), int(LED_AMBER), patience::busyMachineMs);
        QVERIFY(application->clickTab(1));
        QVERIFY(SimLanWindow::shoot(QStringLiteral("simlan-failoverswitch-off-page.png")));
    }

    void tickingAgainFollowsTheServiceAndShowsATakeover()
    {
        QVERIFY(application->clickTab(2));
        const qint64 tickedNs = monotonicNs();
        QVERIFY(xdotool::click(window, switchPoint(), 1));
        QTRY_VERIFY_WITH_TIMEOUT(logCount(QStringLiteral("Player Failover enabled from Application")) == 1,
                                 patience::busyMachineMs);
        QTRY_COMPARE_WITH_TIMEOUT(storedFailover(1), QStringLiteral("1"), patience::busyMachineMs);
        // The person moves on: the focus mark leaves the box, which is drawn ticked as at the start.
        QVERIFY(xdotool::focusAndKey(window, QStringLiteral("Tab")));
        QTRY_COMPARE_WITH_TIMEOUT(grab(switchArea()), ticked, patience::busyMachineMs);
        // Player 1's heartbeats are back: player 2 gives the display back.
        QTRY_VERIFY_WITH_TIMEOUT(!switchesTo(player(2), 1, tickedNs).isEmpty(), 60000);
        QTRY_COMPARE_WITH_TIMEOUT(heartbeatLed(player(2)), int(LED_NORMAL), 30000);
        QTRY_COMPARE_WITH_TIMEOUT(heartbeatLed(player(1)), int(LED_NORMAL), 30000);

        // The page with both players running: only the legend's sample in the takeover colour.
        QVERIFY(application->clickTab(1));
        int before = 0;
        QVERIFY2(QTest::qWaitFor([&] { return (before = failoverLinkPixels()) < 500; }, 40000),
                 qPrintable(QString::number(before)));
        QVERIFY(SimLanWindow::shoot(QStringLiteral("simlan-failoverswitch-on-again-page.png")));

        Silenced silent(player(2));
        QVERIFY2(QTest::qWaitFor([&] { return !switchesTo(player(1), 2, silent.atNs).isEmpty(); }, 60000),
                 qPrintable(failoverTrail(player(1))));
        int now = 0;
        const bool shown = QTest::qWaitFor([&] { return (now = failoverLinkPixels()) > before + 50; }, 40000);
        qInfo("takeover link pixels %d, before %d, %.1f s after player 2 went silent", now, before,
              (monotonicNs() - silent.atNs) / 1e9);
        QVERIFY(SimLanWindow::shoot(QStringLiteral("simlan-failoverswitch-takeover-page.png")));
        QVERIFY2(shown, "the page shows player 1 taking player 2's display over");
        silent.resume();
        QTRY_VERIFY_WITH_TIMEOUT(!switchesTo(player(1), 1, silent.atNs).isEmpty(), 60000);
    }
};

QTEST_MAIN(TestSimLanFailoverSwitch)
#include "tst_simlanfailoverswitch.moc"
