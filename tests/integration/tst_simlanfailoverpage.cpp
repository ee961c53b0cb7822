// The Player Failover page against real services: on a simulated LAN of three players
// configured as a ring, the monitoring application runs beside player 1's service (in
// its namespace, on this test's X server) and draws the ring from the service's own
// device list and pairing. Player 2's service held stopped makes player 1 take its
// display over, and the page shows the takeover; resumed, the page goes back; player 1's
// own link down turns every link red. Pictures of each step.

#include "simlan.h"
#include "simlanplayer.h"
#include "simlanwindow.h"
#include "xdotool.h"

#include "failoverpage/failoverpagestyle.h"

#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QTest>

#include <functional>
#include <memory>

using namespace simlanplayer;

namespace {

bool near(const QColor &a, const QColor &b)
{
    return qAbs(a.red() - b.red()) + qAbs(a.green() - b.green()) + qAbs(a.blue() - b.blue()) < 24;
}

bool setLink(const QString &netns, bool up)
{
    QProcess ip;
    ip.start(QStringLiteral("ip"), {QStringLiteral("-n"), netns, QStringLiteral("link"), QStringLiteral("set"),
                                    QStringLiteral("enp1s0"), up ? QStringLiteral("up") : QStringLiteral("down")});
    return ip.waitForFinished(10000) && ip.exitStatus() == QProcess::NormalExit && ip.exitCode() == 0;
}

// How many pixels of each link colour the window shows.
struct LinkPixels {
    int primary = 0;
    int failover = 0;
    int inactive = 0;
};

} // namespace

class TestSimLanFailoverPage : public QObject
{
    Q_OBJECT

    std::unique_ptr<SimLan> lan;
    std::unique_ptr<SimLanWindow> application;
    std::unique_ptr<Silenced> silenced;
    qulonglong window = 0;
    // The page with the ring as first drawn: the legend's samples alone are yellow and red.
    LinkPixels drawn;
    bool linkDown = false;

    const SimLanNode &player(int index) const { return lan->players().at(index - 1); }

    LinkPixels linkPixels() const
    {
        const QRect frame = xdotool::geometry(window);
        const QImage screen = QGuiApplication::primaryScreen()
                                  ->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height())
                                  .toImage()
                                  .convertToFormat(QImage::Format_RGB32);
        LinkPixels pixels;
        for (int y = 0; y < screen.height(); ++y) {
            const auto *line = reinterpret_cast<const QRgb *>(screen.constScanLine(y));
            for (int x = 0; x < screen.width(); ++x) {
                const QColor colour(line[x]);
                pixels.primary += near(colour, failoverpage::primaryLinkColour);
                pixels.failover += near(colour, failoverpage::failoverLinkColour);
                pixels.inactive += near(colour, failoverpage::inactiveLinkColour);
            }
        }
        return pixels;
    }

    // Waits for the page to look as asked, takes its picture either way, then checks.
    void expectPage(const std::function<bool(const LinkPixels &)> &looksRight, const QString &name, qint64 sinceNs,
                    const char *what)
    {
        LinkPixels now;
        const bool shown = QTest::qWaitFor([&] { return looksRight(now = linkPixels()); }, 40000);
        qInfo("%s: %s %.1f s after the change (link pixels blue %d, yellow %d, red %d; first drawn %d, %d, %d)", what,
              shown ? "yes" : "no", (monotonicNs() - sinceNs) / 1e9, now.primary, now.failover, now.inactive,
              drawn.primary, drawn.failover, drawn.inactive);
        QVERIFY(SimLanWindow::shoot(name));
        QVERIFY2(shown, what);
    }

private Q_SLOTS:
    void initTestCase()
    {
        VESK_SKIP_UNLESS_ROOT_FOR_SIMLAN();
        QVERIFY2(!qEnvironmentVariableIsEmpty("DISPLAY"), "needs an X server (the test runs on its own Xvfb)");
        lan = std::make_unique<SimLan>(3, 0, QStringList{QStringLiteral("--configured")});
        QVERIFY2(lan->isUp(), qPrintable(lan->error()));
        QVERIFY(settled(*lan, {1, 2, 3}));
        application = std::make_unique<SimLanWindow>(*lan, player(1));
        QVERIFY2(application->start(), "the application shows its window");
        window = application->window();
    }

    void cleanupTestCase()
    {
        if (linkDown)
            setLink(player(1).netns, true);
        silenced.reset();
        application.reset();
        if (lan)
            QVERIFY(lan->stop());
    }

    void theRingIsDrawnFromTheServicesDeviceList()
    {
        QVERIFY(QTest::qWaitFor(
            [&] { return serviceLog(player(1)).contains(QStringLiteral("playfailover display vyx paired")); }, 60000));
        QVERIFY(application->clickTab(1));
        // Three players, each with its solid blue link to its own display.
        // Drawn first before the service's heartbeat news is in, the ring may show the
        // others silent for a while: the ring counts once it has stayed whole (three solid
        // blue links, only the legend's samples yellow and red) for a good while.
        qint64 wholeSinceNs = 0;
        const auto stayedWhole = [&] {
            drawn = linkPixels();
            if (drawn.primary < 3000 || drawn.failover > 500 || drawn.inactive > 300)
                wholeSinceNs = 0;
            else if (wholeSinceNs == 0)
                wholeSinceNs = monotonicNs();
            return wholeSinceNs != 0 && monotonicNs() - wholeSinceNs > 12'000'000'000;
        };
        QVERIFY2(QTest::qWaitFor(stayedWhole, 120000), "the ring is drawn whole");
        qInfo("ring drawn: link pixels blue %d, yellow %d, red %d", drawn.primary, drawn.failover, drawn.inactive);
        QVERIFY(SimLanWindow::shoot(QStringLiteral("simlan-failoverpage-ring.png")));
    }

    void aSilentPartnerIsTakenOver()
    {
        silenced = std::make_unique<Silenced>(player(2));
        QVERIFY2(QTest::qWaitFor([&] { return !switchesTo(player(1), 2, silenced->atNs).isEmpty(); }, 60000),
                 qPrintable(failoverTrail(player(1))));
        const qint64 switchedNs = switchesTo(player(1), 2, silenced->atNs).first();
        qInfo("player 1 switched to port 2 %.1f s after player 2 went silent", (switchedNs - silenced->atNs) / 1e9);
        // Player 1's standby link turns solid yellow, player 2's links dotted red.
        expectPage(
            [this](const LinkPixels &now) {
                return now.failover > drawn.failover + 50 && now.inactive > drawn.inactive + 50;
            },
            QStringLiteral("simlan-failoverpage-takeover.png"), silenced->atNs, "the page shows the takeover");
    }

    void theResumedPartnerGetsItsDisplayBack()
    {
        const qint64 resumedNs = silenced->resume();
        QTRY_VERIFY_WITH_TIMEOUT(!switchesTo(player(1), 1, resumedNs).isEmpty(), 60000);
        qInfo("player 1 switched back to port 1 %.1f s after player 2 resumed",
              (switchesTo(player(1), 1, resumedNs).first() - resumedNs) / 1e9);
        expectPage(
            [this](const LinkPixels &now) {
                return now.failover <= drawn.failover + 10 && now.inactive <= drawn.inactive + 10
                       && now.primary >= drawn.primary - 10;
            },
            QStringLiteral("simlan-failoverpage-back.png"), resumedNs, "the page is back");
    }

    void theOwnLinkDownTurnsEveryLinkRed()
    {
        QVERIFY(setLink(player(1).netns, false));
        linkDown = true;
        expectPage(
            [this](const LinkPixels &now) {
                return now.inactive > drawn.inactive + 2000 && now.primary * 10 < drawn.primary;
            },
            QStringLiteral("simlan-failoverpage-link-down.png"), monotonicNs(), "every link is red");
    }
};

QTEST_MAIN(TestSimLanFailoverPage)
#include "tst_simlanfailoverpage.moc"
