// A whole run of two players through the wizard's machine, from the primary page's Next
// to Final: the ring walk entered in the same pass as Edid1, the display-emulation step
// entered when the last second port is cabled, Final after the last player; and a hot
// plug during the ring walk, which shows its box with the wizard back on discovery.

#include "boxwatcher.h"
#include "commandqueuecapture.h"
#include "ringwalkfixture.h"
#include "wizardwindowdouble.h"

#include "data/datametatypes.h"
#include "wizard/persistentenablestep.h"
#include "wizard/runabandonment.h"
#include "wizard/secondaryportwalk.h"

#include <QTest>

#include <memory>

using namespace ringwalk;
using S = WizardState;

namespace {

// The window as far as this run goes: the primary phase of the double, and the ring walk,
// the display-emulation step and the boxes wired as the window wires them.
class RingWindow
{
public:
    RingWindow() : ring(window.walk), enable(window.walk, window.notice), abandonment(window.walk, window.notice)
    {
        QObject::connect(window.machine.state(S::Edid1), &QState::entered, &ring, &SecondaryPortWalk::edid1Entry);
        QObject::connect(window.machine.state(S::Edid2), &QState::entered, &ring, &SecondaryPortWalk::edid2Entry);
        QObject::connect(window.machine.state(S::PersistentEnable), &QState::entered, &enable,
                         &PersistentEnableStep::step);
        QObject::connect(&ring, &SecondaryPortWalk::signalEDID1Configured, &window,
                         &WizardWindowDouble::signalEDID1Configured);
        QObject::connect(&ring, &SecondaryPortWalk::signalEDID2Configured, &window,
                         &WizardWindowDouble::signalEDID2Configured);
        QObject::connect(&enable, &PersistentEnableStep::configurationCompleted, &window,
                         &WizardWindowDouble::configurationCompleted);
        QObject::connect(&abandonment, &RunAbandonment::startOver, &window, &WizardWindowDouble::startOver);
        abandonment.watchHotPlugs(true);
    }

    // One announcement, as the window's refresh handles it.
    void announce(int player, int ports, int mode, int state)
    {
        WizardWalk::Refresh refresh = window.walk.mergeAnnouncement(ringwalk::announcement(player, ports, mode, state));
        if (refresh.inConfiguration && refresh.portsOrModeChanged)
            abandonment.checkForPortStatus(refresh.merged);
    }

    QString active()
    {
        static const QStringList names{"Ideal", "Discovery", "PersistentCheck",  "Hdmi1", "Hdmi2",
                                       "Edid1", "Edid2",     "PersistentEnable", "Final"};
        for (int s = 0; s < names.size(); ++s) {
            if (window.machine.machine().configuration().contains(window.machine.state(S(s))))
                return names.at(s);
        }
        return QStringLiteral("none");
    }

    WizardWindowDouble window;
    SecondaryPortWalk ring;
    PersistentEnableStep enable;
    RunAbandonment abandonment;
};

} // namespace

class RingWalkMachineTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void wholeRun();
    void hotPlugDuringRing();

private:
    // Two clean players through the primary phase; the machine rests in Edid2.
    void toRing(RingWindow &run);

    std::unique_ptr<CommandQueueCapture> capture;
};

void RingWalkMachineTest::initTestCase()
{
    tooldata::registerMetaTypes();
    capture = std::make_unique<CommandQueueCapture>(addresses(2));
    QVERIFY2(capture->isValid(), qPrintable(capture->error()));
}

void RingWalkMachineTest::init()
{
    PrimaryPortWalk::firsttimeconfigcheck = true;
    capture->take();
}

void RingWalkMachineTest::toRing(RingWindow &run)
{
    run.window.ticked = {chosen(0, 1, 1, 0), chosen(1, 1, 1, 0)};
    QVERIFY(run.window.startAndDiscover());
    run.window.discoveryNext.click();
    QVERIFY(run.window.confirmBoxVisible);
    run.window.primary.confirmChanged(true);
    capture->take();

    run.window.primaryNext.click();
    QCOMPARE(run.active(), QStringLiteral("Edid2"));
    QCOMPARE(run.window.walk.currentState(), S::Edid2);
    QCOMPARE(capture->take(), (QStringList{to(0, "state 3"), to(1, "state 3"), to(0, "port 1"), to(0, "state 1")}));
}

void RingWalkMachineTest::wholeRun()
{
    RingWindow run;
    toRing(run);

    run.announce(0, 1, 1, 1);
    run.announce(1, 3, 1, 3);
    run.ring.tick();
    QCOMPARE(capture->take(),
             (QStringList{to(1, "secondary EDID-A"), to(0, "state 3"), to(1, "port 1"), to(1, "state 5")}));

    run.announce(0, 3, 1, 3);
    run.announce(1, 3, 1, 5);
    run.ring.tick();
    QCOMPARE(capture->take(), (QStringList{to(0, "secondary EDID-B"), to(0, "state 6"), to(1, "state 6")}));
    QCOMPARE(run.active(), QStringLiteral("Edid2"));

    // The step is entered in the same tick and asks the first player at once.
    run.announce(0, 3, 1, 6);
    run.announce(1, 3, 1, 6);
    run.ring.tick();
    QCOMPARE(run.active(), QStringLiteral("PersistentEnable"));
    QCOMPARE(capture->take(), (QStringList{to(1, "state 4"), to(0, "port 4"), to(0, "state 7")}));
    QCOMPARE(run.window.notice.changes.last(),
             QStringLiteral("notice VYX(192.168.1.20) will reboot \n to Enable Persistent Display Emulation"));

    // Emulation on and the player back with both ports: no hot plug.
    run.announce(0, 3, 3, 7);
    run.announce(1, 3, 3, 6);
    run.enable.step();
    QCOMPARE(capture->take(), QStringList{to(0, "state 6")});
    run.enable.step();
    const QString table = QStringLiteral("pairs %1").arg(2 * sizeof(PairedInfoStruct));
    QCOMPARE(capture->take(), (QStringList{to(1, "state 6"), to(0, table), to(0, "state 9"), to(0, "state 6"),
                                           to(1, table), to(1, "state 9"), to(1, "state 6")}));
    QCOMPARE(run.active(), QStringLiteral("Final"));
    QCOMPARE(run.window.walk.currentState(), S::Final);
}

// The box shows with the machine already back on the discovery page.
void RingWalkMachineTest::hotPlugDuringRing()
{
    RingWindow run;
    toRing(run);
    BoxWatcher watcher([&] { return run.active(); });
    run.window.entered.clear();

    run.announce(1, 2, 1, 3);
    QCOMPARE(watcher.seen, QStringList{QStringLiteral("VYX HDMI Port HOT Plugged|VYX 192.168.1.21 Port Hot plugged.\n"
                                                      "Please restart the configuration. |warning|Discovery")});
    QCOMPARE(run.window.entered, (QStringList{"Ideal", "Discovery"}));
    QCOMPARE(run.window.walk.currentState(), S::Ideal);
}

QTEST_MAIN(RingWalkMachineTest)
#include "tst_ringwalkmachine.moc"
