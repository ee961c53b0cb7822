// The configuration tool's steps reach the person at player 1: on a simulated LAN of
// two players and a bare node, the monitoring application runs beside player 1's
// service (in its namespace, on this test's X server), and the scripted tool on the
// bare node sends the tool's start, each instruction and the tool's stop. The window
// comes up with each instruction in its colour; pictures of each step.

#include "configtoolclient.h"
#include "networknamespacescope.h"
#include "patience.h"
#include "simlan.h"
#include "simlanplayer.h"
#include "simlanwindow.h"
#include "wirebytes.h"
#include "xdotool.h"

#include "protocol/configurationstates.h"
#include "protocol/ipcmessageid.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>

#include <memory>

using wirebytes::le;

namespace {

const QColor orange(252, 76, 2);
const QColor purple(112, 48, 160);

bool near(const QColor &a, const QColor &b)
{
    return qAbs(a.red() - b.red()) + qAbs(a.green() - b.green()) + qAbs(a.blue() - b.blue()) < 24;
}

} // namespace

class TestSimLanInstructions : public QObject
{
    Q_OBJECT

    std::unique_ptr<SimLan> lan;
    std::unique_ptr<ConfigToolClient> tool;
    std::unique_ptr<SimLanWindow> application;
    qulonglong window = 0;

    const SimLanNode &player() const { return lan->players().first(); }

    bool send(quint32 messageId, qint32 value)
    {
        const auto reply = tool->request(QHostAddress(player().address), messageId, le(quint32(value)));
        return reply && reply->playerAddress == QHostAddress(player().address).toIPv4Address();
    }

    // The application (or the service) logged the line since the test began.
    bool logged(const QString &line, int timeoutMs = patience::busyMachineMs) const
    {
        return QTest::qWaitFor([&] { return serviceLog(player()).contains(line); }, timeoutMs);
    }

    // How often the application has put an instruction away since the test began.
    int instructionsHidden() const
    {
        return int(serviceLog(player()).count(QStringLiteral("From HDMI PORT ::  hdmi port display message [6]")));
    }

    // Plugs or unplugs a cable of the player as a person does (vesk-simctl plug/unplug PORT).
    void cable(const QString &action, int port) const
    {
        lan->runAsNode(player(), player().folder + QStringLiteral("/vesk-simctl"), {action, QString::number(port)});
    }

    // A point well inside the instruction page, away from its text.
    QColor pageColour() const
    {
        const QRect frame = xdotool::geometry(window);
        const QImage screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
        return screen.pixelColor(frame.x() + frame.width() / 6, frame.y() + frame.height() / 3);
    }

private Q_SLOTS:
    void initTestCase()
    {
        VESK_SKIP_UNLESS_ROOT_FOR_SIMLAN();
        QVERIFY2(!qEnvironmentVariableIsEmpty("DISPLAY"), "needs an X server (the test runs on its own Xvfb)");
        lan = std::make_unique<SimLan>(2, 1);
        QVERIFY2(lan->isUp(), qPrintable(lan->error()));
        application = std::make_unique<SimLanWindow>(*lan, player());
        QVERIFY2(application->start(), "the application shows its window");
        window = application->window();
        QVERIFY(logged(QStringLiteral("Show MAVO checkbox value")));

        NetworkNamespaceScope toolHost(QStringLiteral("/run/netns/") + lan->bareNodes().first().netns);
        QVERIFY(toolHost.isEntered());
        tool = std::make_unique<ConfigToolClient>();
        QVERIFY(tool->isValid());
    }

    void cleanupTestCase()
    {
        application.reset();
        tool.reset();
        if (lan)
            QVERIFY(lan->stop());
    }

    void theToolsStartLocksTheSwitch()
    {
        QVERIFY(send(CONFIGURATION_STATE, TOOL_STARTED));
        QVERIFY(logged(QStringLiteral("Configuration tool is running")));
        QVERIFY(application->clickTab(2));
        QVERIFY(SimLanWindow::shoot(QStringLiteral("simlan-tool-started-advanced.png")));
    }

    void eachInstructionInItsColour_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QColor>("colour");
        // The service checks at once whether the step is done already; then it sends 6.
        QTest::addColumn<bool>("doneAtOnce");
        // The person connects HDMI1 once the page asks for it: until then the page stays.
        QTest::addColumn<bool>("firstPortLate");
        QTest::newRow("0 connect HDMI1") << 0 << orange << false << true;
        QTest::newRow("1 connect unused port") << 1 << purple << false << false;
        QTest::newRow("2 disconnect HDMI2, nothing in HDMI2") << 2 << orange << true << false;
        QTest::newRow("3 disable persistent emulation, normal already") << 3 << orange << true << false;
        QTest::newRow("4 enable persistent emulation") << 4 << orange << false << false;
        QTest::newRow("5 both ports of one player") << 5 << orange << false << false;
    }
    void eachInstructionInItsColour()
    {
        QFETCH(int, index);
        QFETCH(QColor, colour);
        QFETCH(bool, doneAtOnce);
        QFETCH(bool, firstPortLate);
        if (firstPortLate) {
            // The tool asks for HDMI1 once the player announces it out: once the player has read
            // the hot-plug state of its first port and then of its second since the unplug.
            cable(QStringLiteral("unplug"), 1);
            const qint64 outNs = simlanplayer::monotonicNs();
            QVERIFY(QTest::qWaitFor(
                [&] {
                    const QList<qint64> first = simlanplayer::hotPlugReadsOf(player(), 1, outNs);
                    return !first.isEmpty() && !simlanplayer::hotPlugReadsOf(player(), 2, first.first()).isEmpty();
                },
                patience::busyMachineMs));
        }
        const int hiddenBefore = instructionsHidden();
        QVERIFY(send(MANAGE_HDMI_PORT, index));
        QVERIFY(logged(QStringLiteral("From HDMI PORT ::  hdmi port display message [%1]").arg(index)));
        // A step done already is ended by the service's 6, which may come after the page has
        // shown nothing yet: the tool goes on only once it has arrived.
        if (doneAtOnce)
            QVERIFY(QTest::qWaitFor([&] { return instructionsHidden() > hiddenBefore; }, patience::busyMachineMs));
        // The page's picture is taken either way: it shows what came instead.
        QColor shown;
        const bool asked = QTest::qWaitFor([&] { return near(shown = pageColour(), colour) != doneAtOnce; },
                                           patience::busyMachineMs);
        if (!doneAtOnce || !asked)
            QVERIFY(SimLanWindow::shoot(QStringLiteral("simlan-instruction-%1.png").arg(index)));
        QVERIFY2(asked, qPrintable(QStringLiteral("the page shows %1").arg(shown.name())));
        // Connected, the step is done: the page goes.
        if (firstPortLate) {
            cable(QStringLiteral("plug"), 1);
            QTRY_VERIFY_WITH_TIMEOUT(!near(pageColour(), colour), patience::busyMachineMs);
        }
        // Enabling persistent display emulation makes the service ask for a reboot.
        if (index == 4)
            QVERIFY(lan->rebootPlayer(1));
    }

    void sixBringsTheTopologyPageBack()
    {
        QVERIFY(send(MANAGE_HDMI_PORT, 6));
        QVERIFY(logged(QStringLiteral("From HDMI PORT ::  hdmi port display message [6]")));
        QTRY_VERIFY_WITH_TIMEOUT(!near(pageColour(), orange), patience::busyMachineMs);
        QVERIFY(SimLanWindow::shoot(QStringLiteral("simlan-instruction-6.png")));
    }

    void theToolsStopUnlocksTheSwitch()
    {
        QVERIFY(send(CONFIGURATION_STATE, TOOL_STOPPED));
        QVERIFY(logged(QStringLiteral("Configuration tool is stopped")));
        QVERIFY(SimLanWindow::shoot(QStringLiteral("simlan-tool-stopped.png")));
    }
};

QTEST_MAIN(TestSimLanInstructions)
#include "tst_simlaninstructions.moc"
