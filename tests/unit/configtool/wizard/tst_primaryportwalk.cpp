// The primary port checks as a person at the players meets them: the players' announced
// ports and display modes, the steps taken (Next, timer ticks, new announcements, the
// confirm box), and what the wizard queued, showed and enabled in answer. The machine is
// the real one; the queue is read off the wire by silent fake players.

#include "commandqueuecapture.h"
#include "wizardwindowdouble.h"

#include "data/datametatypes.h"

#include <QTest>

namespace {

// The index into this list is the player's index in the run. run() maps a step's first word back
// to that index with indexOf.
const QStringList names = {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")};

QHostAddress addressOf(int i)
{
    // i = 0 gives 10.0.0.1. This matches the prefixes a, b and c in the expected lists and the
    // three fake players the capture listens as.
    return QHostAddress(QStringLiteral("10.0.0.%1").arg(i + 1));
}

// "mode ports" per player.
QList<VYXData> players(const QStringList &specs)
{
    // Each spec is "mode ports". For example, "0 3" gives display mode 0 and both ports (3).
    QList<VYXData> list;
    for (int i = 0; i < specs.size(); ++i) {
        const QStringList values = specs.at(i).split(QLatin1Char(' '));
        VYXData player;
        player.setKey(QStringLiteral("key-") + names.at(i));
        player.setIp(addressOf(i).toIPv4Address());
        player.setDisplayMode(values.at(0).toInt());
        player.setPorts(values.at(1).toInt());
        player.discoveryLabel =
            QStringLiteral("VYX-%1:\np%2\n(%3)").arg(names.at(i)).arg(i + 1).arg(addressOf(i).toString());
        list << player;
    }
    return list;
}

QString stateName(WizardWindowDouble &window)
{
    // The order must match the WizardState values 0 to 8, because the index s is cast to
    // WizardState below.
    static const QStringList stateNames = {"Ideal", "Discovery", "PersistentCheck",  "Hdmi1", "Hdmi2",
                                           "Edid1", "Edid2",     "PersistentEnable", "Final"};
    // Returns the first state, in enum order, whose QState is in the machine's active
    // configuration. It returns an empty string when none is active.
    for (int s = 0; s < stateNames.size(); ++s) {
        if (window.machine.machine().configuration().contains(window.machine.state(WizardState(s))))
            return stateNames.at(s);
    }
    return QString();
}

} // namespace

class PrimaryPortWalkTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void scenarios_data();
    void scenarios();
    void emptiedListStopsTheWalk();

private:
    // Runs one step and returns what it caused, in order: queued commands, notice changes,
    // confirm box and Next changes.
    QStringList run(WizardWindowDouble &window, const QString &step, const QList<VYXData> &base);

    // Created once for the whole test. Each step drains it with take(), so commands from one step
    // never leak into the next.
    std::unique_ptr<CommandQueueCapture> capture;
};

void PrimaryPortWalkTest::initTestCase()
{
    tooldata::registerMetaTypes();
    capture = std::make_unique<CommandQueueCapture>(QList<QHostAddress>{addressOf(0), addressOf(1), addressOf(2)});
    QVERIFY2(capture->isValid(), qPrintable(capture->error()));
}

void PrimaryPortWalkTest::init()
{
    // As at program start.
    PrimaryPortWalk::firsttimeconfigcheck = true;
    // Drains anything left on the wire from the previous row.
    capture->take();
}

// A step is one of "next", "tick", "confirm", "unconfirm", "primary next", "wait <seconds>" or
// "<player> ports|mode <value>". Any other text is read as the last form.
QStringList PrimaryPortWalkTest::run(WizardWindowDouble &window, const QString &step, const QList<VYXData> &base)
{
    const QStringList words = step.split(QLatin1Char(' '));
    if (step == QLatin1String("next")) {
        window.discoveryNext.click();
    } else if (step == QLatin1String("tick")) {
        // Calls the primary step's timeout directly instead of waiting for its timer.
        window.primary.timeout();
    } else if (step == QLatin1String("confirm") || step == QLatin1String("unconfirm")) {
        // Calls the confirm handler directly: "confirm" passes true and "unconfirm" passes false.
        window.primary.confirmChanged(step == QLatin1String("confirm"));
    } else if (step == QLatin1String("primary next")) {
        window.primaryNext.click();
    } else if (words.at(0) == QLatin1String("wait")) {
        // "wait <seconds>": time passes for the walk.
        window.now += std::chrono::seconds(words.at(1).toInt());
    } else {
        // "<player> ports|mode <value>": the player's next announcement.
        const int i = int(names.indexOf(words.at(0)));
        // Starts from the base record and carries over the ports and mode the walk already stored.
        // This way "A mode 0" after "A ports 1" keeps ports 1.
        VYXData fresh = base.at(i);
        if (const std::optional<VYXData> stored = window.walk.entryAt(i)) {
            fresh.setPorts(stored->getPorts());
            fresh.setDisplayMode(stored->getDisplayMode());
        }
        if (words.at(1) == QLatin1String("ports"))
            fresh.setPorts(words.at(2).toInt());
        else
            fresh.setDisplayMode(words.at(2).toInt());
        // Only the walk state is updated, as when the window feeds it an announcement. The step
        // that reacts comes as a separate "tick" or button.
        window.walk.mergeAnnouncement(fresh);
    }
    // The order is commands first, then notice changes, then box and Next changes. That is why
    // "box on" or a notice line follows the commands of the same step in the expected lists.
    QStringList caused = capture->take();
    caused << window.notice.changes << window.boxChanges;
    window.notice.changes.clear();
    window.boxChanges.clear();
    return caused;
}

void PrimaryPortWalkTest::scenarios_data()
{
    // Each entry is "mode ports" for one player, in the order A, B, C.
    QTest::addColumn<QStringList>("start"); // "mode ports" per player
    QTest::addColumn<QStringList>("steps");
    // Everything the steps caused, in order, across all steps.
    QTest::addColumn<QStringList>("caused");
    QTest::addColumn<QString>("endState");
    QTest::addColumn<QString>("configured"); // players left with portsconfigured

    // The trailing space makes a + "state 8" read as "<address> <what>", the form the capture
    // returns.
    const QString a = QStringLiteral("10.0.0.1 ");
    const QString b = QStringLiteral("10.0.0.2 ");
    const QString c = QStringLiteral("10.0.0.3 ");
    const QString reboot = QStringLiteral(
        "notice VYX(10.0.0.1) will reboot \n to Disable Persistent Display Emulation");
    const QString unplug = QStringLiteral("notice Disconnect HDMI2 from VYX (10.0.0.1)");

    // Next queues state 8 to every player, then two passes of state 0 over A and B. Then the
    // confirm box is shown ("box on") and the machine is left at Hdmi2.
    QTest::newRow("two clean players pass two walks in one Next")
        << QStringList{"0 1", "0 1"} << QStringList{"next"}
        << QStringList{a + "state 8", b + "state 8", a + "state 0", b + "state 0",
                       a + "state 0", b + "state 0", "box on"}
        << "Hdmi2"
        << "A B";

    // A repeated check of a player that was fixed: both walks pass, and the last player,
    // matched again later in the same tick, starts two more walks.
    const QStringList fixedInTick = {a + "state 0", b + "state 0", a + "state 0", b + "state 0", b + "state 0",
                                     a + "state 0", b + "state 0", a + "state 0", b + "state 0"};

    // A with both ports gets "port 2", "state 1" and the unplug notice once. The following tick
    // queues nothing. After A announces ports 1, the next tick runs fixedInTick and takes the
    // notice down.
    QTest::newRow("both ports: one disconnect request until the fix")
        << QStringList{"0 3", "0 1"} << QStringList{"next", "tick", "A ports 1", "tick"}
        << (QStringList{a + "state 8", b + "state 8", a + "port 2", a + "state 1", unplug} + fixedInTick
            + QStringList{"notice off", "box on"})
        << "Hdmi2"
        << "A B";

    // A with emulation on (mode 3) gets "port 3", "state 2" and the reboot notice. Mode 0 clears
    // it on the next tick.
    QTest::newRow("emulation on: one disable request, the notice stays until a player with it off")
        << QStringList{"3 1", "0 1"} << QStringList{"next", "tick", "A mode 0", "tick"}
        << (QStringList{a + "state 8", b + "state 8", a + "port 3", a + "state 2", reboot} + fixedInTick
            + QStringList{"notice off", "box on"})
        << "Hdmi2"
        << "A B";

    // A starts with no port. The machine ends at Hdmi1 with no player flagged.
    QTest::newRow("first port pulled at Hdmi2: back to Hdmi1 and the connect request again")
        << QStringList{"0 0", "0 1"} << QStringList{"next", "A ports 3", "tick", "A ports 2", "tick"}
        << QStringList{a + "state 8", b + "state 8", a + "port 0", a + "state 1", a + "port 2",
                       a + "state 1", unplug,        a + "port 0", a + "state 1", "notice off"}
        << "Hdmi1"
        << "";

    // Once the box is on, A's new second port withdraws it ("box off"). No player is left flagged.
    QTest::newRow("a fault after the box: the box goes, later players lose portsconfigured")
        << QStringList{"0 1", "0 1"} << QStringList{"next", "A ports 3", "tick"}
        << QStringList{a + "state 8", b + "state 8", a + "state 0", b + "state 0", a + "state 0", b + "state 0",
                       "box on",      b + "state 0", a + "port 2",  a + "state 1", unplug,        "box off"}
        << "Hdmi2"
        << "";

    // Ticking the box shows Next. Unticking it hides Next again and walks both players once more,
    // from A.
    QTest::newRow("unticking the confirm box walks again from the first player")
        << QStringList{"0 1", "0 1"} << QStringList{"next", "confirm", "unconfirm"}
        << QStringList{a + "state 8", b + "state 8", a + "state 0", b + "state 0", a + "state 0",
                       b + "state 0", "box on",      "next on",     a + "state 0", b + "state 0",
                       a + "state 0", b + "state 0", "next off"}
        << "Hdmi2"
        << "A B";

    // B fell silent before Next: A passes, the walk waits at B however its last announcement
    // reads, and goes on once B is heard again.
    QTest::newRow("a silent player is not passed")
        << QStringList{"0 1", "0 1"}
        << QStringList{"A ports 1", "B ports 1", "wait 5", "A ports 1", "next", "tick", "B ports 1", "tick"}
        << QStringList{a + "state 8", b + "state 8", a + "state 0", b + "state 0",
                       a + "state 0", b + "state 0", "box on"}
        << "Hdmi2"
        << "A B";

    // After the confirm, primary Next sends each player state 3 followed by its primary command,
    // player by player, and moves the machine to Edid1.
    QTest::newRow("primary Next with three players: state 3 and the primary EDID each")
        << QStringList{"0 1", "0 1", "0 1"} << QStringList{"next", "confirm", "primary next"}
        << QStringList{a + "state 8",
                       b + "state 8",
                       c + "state 8",
                       a + "state 0",
                       b + "state 0",
                       c + "state 0",
                       a + "state 0",
                       b + "state 0",
                       c + "state 0",
                       "box on",
                       "next on",
                       a + "state 3",
                       a + "primary VYX-A:_p1_(10.0.0.1)",
                       b + "state 3",
                       b + "primary VYX-B:_p2_(10.0.0.2)",
                       c + "state 3",
                       c + "primary VYX-C:_p3_(10.0.0.3)"}
        << "Edid1"
        << "A B C";
}

void PrimaryPortWalkTest::scenarios()
{
    QFETCH(QStringList, start);
    QFETCH(QStringList, steps);
    QFETCH(QStringList, caused);
    QFETCH(QString, endState);
    QFETCH(QString, configured);

    WizardWindowDouble window;
    const QList<VYXData> base = players(start);
    // The players discovery leaves ticked. startAndDiscover must succeed before any step runs.
    window.ticked = base;
    QVERIFY(window.startAndDiscover());

    QStringList transcript;
    for (const QString &step : std::as_const(steps))
        transcript << run(window, step, base);
    // Joining with '|' makes a mismatch print both transcripts whole.
    QCOMPARE(transcript.join(QLatin1Char('|')), caused.join(QLatin1Char('|')));
    QCOMPARE(stateName(window), endState);

    QStringList withFlag;
    // entryAt is dereferenced without a check. This holds because no scenario empties the list.
    for (int i = 0; i < base.size(); ++i) {
        if (window.walk.entryAt(i)->portsconfigured())
            withFlag << names.at(i);
    }
    // The names, space-separated, of players whose portsconfigured is set. It is empty when none
    // are set.
    QCOMPARE(withFlag.join(QLatin1Char(' ')), configured);
}

// A start-over empties the list under a walk (and the idle entry unticks the confirm box
// before it does): nothing reads past the list, nothing is queued, the walk stays put.
void PrimaryPortWalkTest::emptiedListStopsTheWalk()
{
    WizardWindowDouble window;
    window.ticked = players({"0 1", "0 1"});
    QVERIFY(window.startAndDiscover());
    // Reaches Hdmi2 with both players passed, as in the first scenario.
    run(window, QStringLiteral("next"), window.ticked);
    QCOMPARE(stateName(window), QStringLiteral("Hdmi2"));

    window.walk.clearLists();
    // Cleared so that only states entered after the list was emptied are recorded.
    window.entered.clear();
    QStringList caused = run(window, QStringLiteral("confirm"), window.ticked);
    caused << run(window, QStringLiteral("unconfirm"), window.ticked);
    caused << run(window, QStringLiteral("tick"), window.ticked);
    // The box still toggles Next, but unticking it, which starts the walk again from the first
    // player, queues nothing and walks no entry.
    QCOMPARE(caused, QStringList({"next on", "next off"}));
    QCOMPARE(window.entered, QStringList());
    // The walk index stays at 0, so no later step reads past the emptied list.
    QCOMPARE(window.walk.currentIndex(), 0);
}

QTEST_MAIN(PrimaryPortWalkTest)
#include "tst_primaryportwalk.moc"
