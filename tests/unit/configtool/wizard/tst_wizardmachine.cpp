// The wizard's machine: every transition of a run, the triggers it ignores, when the
// target of a trigger is entered (after the emitting entry slot, or at once from outside),
// and a running machine deleted with its states.

#include "wizardtriggers.h"

#include "wizard/wizardmachine.h"

#include <QPushButton>
#include <QTest>

#include <memory>

namespace {

// active() reads index s as WizardState(s), so this list must follow the enum's order; Final is
// last and has no entry slot below.
const QStringList stateNames = {"Ideal", "Discovery", "PersistentCheck",  "Hdmi1", "Hdmi2",
                                "Edid1", "Edid2",     "PersistentEnable", "Final"};

} // namespace

// The window's triggers; each entry slot records its state, and the idle entry passes on
// to Discovery as the window's does.
class TriggerWindow : public WizardTriggers
{
    Q_OBJECT

public:
    // Each state but Final gets an entry slot, and the two buttons and this window's signals
    // become the machine's triggers, so a test drives the machine by clicking or emitting here.
    explicit TriggerWindow(WizardMachine &machine)
    {
        using S = WizardState;
        machine.enterWith(S::Ideal, this, &TriggerWindow::initIdealState);
        machine.enterWith(S::Discovery, this, &TriggerWindow::initdiscoveryState);
        machine.enterWith(S::PersistentCheck, this, &TriggerWindow::initPersistentDisplayCheckState);
        machine.enterWith(S::Hdmi1, this, &TriggerWindow::initConfigureHDMI1CheckState);
        machine.enterWith(S::Hdmi2, this, &TriggerWindow::initConfigureHDMI2CheckState);
        machine.enterWith(S::Edid1, this, &TriggerWindow::initEDID1ConfigStateState);
        machine.enterWith(S::Edid2, this, &TriggerWindow::initEDID2ConfigStateState);
        machine.enterWith(S::PersistentEnable, this, &TriggerWindow::initPersistentDisplayEnableCheck);
        machine.addTransitions(this, &discoveryNext, &primaryNext);
    }

    QPushButton discoveryNext;
    QPushButton primaryNext;
    QStringList entered;
    // Only triggerFromAnEntryTakesEffectAfterIt sets it; by default PersistentCheck waits for a
    // trigger from outside like every other state.
    bool persistentPassesAtOnce = false; // the PersistentCheck entry emits its own trigger

public Q_SLOTS:
    void initIdealState()
    {
        entered << "Ideal";
        // The trigger is emitted from inside an entry slot, so the move to Discovery comes after
        // this slot returns; the tests wait for it with QTRY rather than checking right after
        // start().
        Q_EMIT signalDisoveryNext();
    }
    void initdiscoveryState() { entered << "Discovery"; }
    void initPersistentDisplayCheckState()
    {
        entered << "PersistentCheck";
        // The "returns" mark is recorded after the emit, so finding it before "Hdmi1" shows that
        // Hdmi1 was entered only after this slot had finished.
        if (persistentPassesAtOnce) {
            Q_EMIT checkforHDMI1Connected();
            entered << "PersistentCheck returns";
        }
    }
    void initConfigureHDMI1CheckState() { entered << "Hdmi1"; }
    void initConfigureHDMI2CheckState() { entered << "Hdmi2"; }
    void initEDID1ConfigStateState() { entered << "Edid1"; }
    void initEDID2ConfigStateState() { entered << "Edid2"; }
    void initPersistentDisplayEnableCheck() { entered << "PersistentEnable"; }
};

class WizardMachineTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void transitions_data();
    void transitions();
    void triggerFromAnEntryTakesEffectAfterIt();
    void runningMachineDeletedWithItsStates();

private:
    static void fire(TriggerWindow &window, const QString &trigger);
    static QString active(WizardMachine &machine);
};

// Button triggers are clicked; any other name is invoked by name as one of the window's signals,
// directly on this thread, and a name with no such method fails the test.
void WizardMachineTest::fire(TriggerWindow &window, const QString &trigger)
{
    if (trigger == QLatin1String("discoveryNext"))
        window.discoveryNext.click();
    else if (trigger == QLatin1String("primaryNext"))
        window.primaryNext.click();
    else
        QVERIFY(QMetaObject::invokeMethod(&window, qPrintable(trigger), Qt::DirectConnection));
}

// Returns the first named state in the running configuration, or an empty string when none is
// active, for example before start() has taken effect.
QString WizardMachineTest::active(WizardMachine &machine)
{
    for (int s = 0; s < stateNames.size(); ++s) {
        if (machine.machine().configuration().contains(machine.state(WizardState(s))))
            return stateNames.at(s);
    }
    return QString();
}

void WizardMachineTest::transitions_data()
{
    QTest::addColumn<QStringList>("triggers");
    QTest::addColumn<QStringList>("entered"); // after the start's Ideal, Discovery
    QTest::addColumn<QString>("rests");

    // From Discovery: discoveryNext enters PersistentCheck, checkforHDMI1Connected enters Hdmi1,
    // checkforHDMI2Disconnected enters Hdmi2.
    const QStringList toHdmi2 = {"discoveryNext", "checkforHDMI1Connected", "checkforHDMI2Disconnected"};
    // From Hdmi2, primaryNext enters Edid1 and signalEDID1Configured enters Edid2.
    const QStringList toEdid2 = toHdmi2 + QStringList{"primaryNext", "signalEDID1Configured"};
    const QStringList run = {"PersistentCheck", "Hdmi1", "Hdmi2"};
    const QStringList again = {"Ideal", "Discovery"};

    // signalEDID2Configured enters PersistentEnable and configurationCompleted enters Final; Final
    // records no entry, so the list ends at PersistentEnable.
    QTest::newRow("a whole run") << (toEdid2 + QStringList{"signalEDID2Configured", "configurationCompleted"})
                                 << (run + QStringList{"Edid1", "Edid2", "PersistentEnable"})
                                 << QStringLiteral("Final");
    QTest::newRow("Hdmi2 to the next player")
        << (toHdmi2 + QStringList{"checkPersistentDisplay"}) << (run + QStringList{"PersistentCheck"})
        << QStringLiteral("PersistentCheck");
    QTest::newRow("Hdmi2 back to Hdmi1") << (toHdmi2 + QStringList{"changeToPrimaryPortState"})
                                         << (run + QStringList{"Hdmi1"}) << QStringLiteral("Hdmi1");
    // startOver enters Ideal, whose entry passes on to Discovery, hence the pair Ideal, Discovery
    // at the end of each start-over row.
    QTest::newRow("start over in Discovery runs Ideal again")
        << QStringList{"startOver"} << again << QStringLiteral("Discovery");
    QTest::newRow("start over from PersistentCheck")
        << QStringList{"discoveryNext", "startOver"} << (QStringList{"PersistentCheck"} + again)
        << QStringLiteral("Discovery");
    QTest::newRow("start over from Hdmi1")
        << QStringList{"discoveryNext", "checkforHDMI1Connected", "startOver"}
        << (QStringList{"PersistentCheck", "Hdmi1"} + again) << QStringLiteral("Discovery");
    QTest::newRow("start over from Hdmi2")
        << (toHdmi2 + QStringList{"startOver"}) << (run + again) << QStringLiteral("Discovery");
    QTest::newRow("start over from Edid1") << (toHdmi2 + QStringList{"primaryNext", "startOver"})
                                           << (run + QStringList{"Edid1"} + again) << QStringLiteral("Discovery");
    QTest::newRow("start over from Edid2")
        << (toEdid2 + QStringList{"startOver"}) << (run + QStringList{"Edid1", "Edid2"} + again)
        << QStringLiteral("Discovery");
    QTest::newRow("start over from PersistentEnable")
        << (toEdid2 + QStringList{"signalEDID2Configured", "startOver"})
        << (run + QStringList{"Edid1", "Edid2", "PersistentEnable"} + again) << QStringLiteral("Discovery");
    QTest::newRow("start over from Final")
        << (toEdid2 + QStringList{"signalEDID2Configured", "configurationCompleted", "startOver"})
        << (run + QStringList{"Edid1", "Edid2", "PersistentEnable"} + again) << QStringLiteral("Discovery");
    // Traced from Discovery: only the first discoveryNext (to PersistentCheck) and the second
    // checkforHDMI1Connected (to Hdmi1) have a row; the final discoveryNext has none in Hdmi1.
    QTest::newRow("triggers without a row are ignored")
        << QStringList{"checkforHDMI1Connected",
                       "primaryNext",
                       "configurationCompleted",
                       "discoveryNext",
                       "checkforHDMI2Disconnected",
                       "checkPersistentDisplay",
                       "signalEDID1Configured",
                       "checkforHDMI1Connected",
                       "discoveryNext"}
        << QStringList{"PersistentCheck", "Hdmi1"} << QStringLiteral("Hdmi1");
}

void WizardMachineTest::transitions()
{
    QFETCH(QStringList, triggers);
    QFETCH(QStringList, entered);
    QFETCH(QString, rests);

    WizardMachine machine;
    TriggerWindow window(machine);
    machine.start();
    // start() and Ideal's pass-on take effect through the event loop, so the test waits up to ten
    // seconds for Discovery before firing anything.
    QTRY_COMPARE_WITH_TIMEOUT(active(machine), QStringLiteral("Discovery"), 10000);
    QCOMPARE(window.entered, QStringList({"Ideal", "Discovery"}));
    // Cleared so that the comparison below holds only the entries the triggers caused.
    window.entered.clear();

    // Each trigger from outside takes effect before its emit returns.
    for (const QString &trigger : std::as_const(triggers))
        fire(window, trigger);
    // No waiting here: a trigger fired from outside must have taken effect before fire() returns.
    QCOMPARE(window.entered, entered);
    QCOMPARE(active(machine), rests);
}

void WizardMachineTest::triggerFromAnEntryTakesEffectAfterIt()
{
    WizardMachine machine;
    TriggerWindow window(machine);
    window.persistentPassesAtOnce = true;
    machine.start();
    QTRY_COMPARE_WITH_TIMEOUT(active(machine), QStringLiteral("Discovery"), 10000);
    window.entered.clear();

    // The click enters PersistentCheck, whose entry emits checkforHDMI1Connected; all of it
    // happens before click() returns, so no QTRY is needed.
    window.discoveryNext.click();
    QCOMPARE(window.entered, QStringList({"PersistentCheck", "PersistentCheck returns", "Hdmi1"}));
    QCOMPARE(active(machine), QStringLiteral("Hdmi1"));
}

void WizardMachineTest::runningMachineDeletedWithItsStates()
{
    auto machine = std::make_unique<WizardMachine>();
    TriggerWindow window(*machine);
    // The guard becomes null when the state object is deleted, which shows that the states go with
    // the machine.
    QPointer<QState> discovery = machine->state(WizardState::Discovery);
    machine->start();
    QTRY_COMPARE_WITH_TIMEOUT(active(*machine), QStringLiteral("Discovery"), 10000);

    // The window outlives the machine here, so its signals stay connected to whatever is left of
    // it.
    machine.reset();
    QVERIFY(discovery.isNull());
    // Nothing of the deleted machine is left to run.
    QCoreApplication::processEvents();
    // Had anything of the machine survived, startOver would enter Ideal and Discovery again and
    // add to the list recorded at start.
    Q_EMIT window.startOver();
    QCOMPARE(window.entered, QStringList({"Ideal", "Discovery"}));
}

QTEST_MAIN(WizardMachineTest)
#include "tst_wizardmachine.moc"
