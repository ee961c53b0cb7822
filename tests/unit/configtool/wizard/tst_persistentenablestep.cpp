// The display-emulation step and the end of a run over the walk state: each step is
// called directly, announcements are fed as the window feeds them, and what it queued is
// read off the wire by silent fake players.

#include "commandqueuecapture.h"
#include "recordingnotice.h"
#include "ringwalkfixture.h"

#include "data/datametatypes.h"
#include "wizard/persistentenablestep.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace ringwalk;

namespace {

QString enableNotice(int player)
{
    return QStringLiteral("notice VYX(%1) will reboot \n to Enable Persistent Display Emulation").arg(dotted(player));
}

} // namespace

class PersistentEnableStepTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void threePlayersAlreadyOn();
    void playerSwitchedOnOnce();
    void listEmptiedUnderTheStep();
    void silentPlayerIsNotPassed();

private:
    void startStep(const QList<VYXData> &players);

    std::unique_ptr<CommandQueueCapture> capture;
    std::chrono::steady_clock::time_point now{};
    std::unique_ptr<WizardWalk> walk;
    RecordingNotice notice;
    std::unique_ptr<PersistentEnableStep> step;
};

void PersistentEnableStepTest::initTestCase()
{
    tooldata::registerMetaTypes();
    capture = std::make_unique<CommandQueueCapture>(addresses(3));
    QVERIFY2(capture->isValid(), qPrintable(capture->error()));
}

void PersistentEnableStepTest::init()
{
    walk = std::make_unique<WizardWalk>([this] { return now; });
    notice = RecordingNotice();
    step = std::make_unique<PersistentEnableStep>(*walk, notice);
}

void PersistentEnableStepTest::cleanup()
{
    capture->take();
    step.reset();
    walk.reset();
}

void PersistentEnableStepTest::startStep(const QList<VYXData> &players)
{
    walk->setConfigurationList(players);
    walk->setCurrentState(WizardState::PersistentEnable);
    walk->moveTo(0);
}

// Every player already runs with emulation on: one player per step, then the ring's table
// and the final states to every player, the summary, and Final.
void PersistentEnableStepTest::threePlayersAlreadyOn()
{
    startStep({chosen(0, 3, 3, 4), chosen(1, 3, 3, 6), chosen(2, 3, 3, 6)});
    QStringList events;
    connect(step.get(), &PersistentEnableStep::summaryReady, this,
            [&] { events << QStringLiteral("summary %1 rows").arg(step->summaryRows().size()); });
    connect(step.get(), &PersistentEnableStep::configurationCompleted, this, [&] {
        events << QStringLiteral("completed, timer %1").arg(walk->timer().isActive() ? "running" : "stopped");
        QCOMPARE(walk->currentState(), WizardState::PersistentEnable);
    });
    connect(step.get(), &PersistentEnableStep::signalSetVYXListUnderConfig, this,
            [&](const QList<VYXData> &players) { events << QStringLiteral("under config %1").arg(players.size()); });

    step->step();
    QVERIFY(walk->timer().isActive());
    QCOMPARE(capture->take(), QStringList{to(0, "state 6")});
    QCOMPARE(walk->currentIndex(), 1);
    step->step();
    QCOMPARE(capture->take(), QStringList{to(1, "state 6")});
    QVERIFY(events.isEmpty());

    step->step();
    const QString table = QStringLiteral("pairs %1").arg(3 * sizeof(PairedInfoStruct));
    QCOMPARE(capture->take(),
             (QStringList{to(2, "state 6"), to(0, table), to(0, "state 9"), to(0, "state 6"), to(1, table),
                          to(1, "state 9"), to(1, "state 6"), to(2, table), to(2, "state 9"), to(2, "state 6")}));
    QCOMPARE(events, (QStringList{"summary 3 rows", "completed, timer stopped", "under config 0"}));
    QCOMPARE(walk->currentState(), WizardState::Final);
    QVERIFY(!notice.visible);
    QCOMPARE(notice.changes, QStringList());

    QStringList pairs;
    for (const PairedInfoStruct &pair : step->pairTable())
        pairs << QString::fromLatin1(pair.selfKey().left(1) + '/' + pair.pairedKey().left(1));
    QCOMPARE(pairs, (QStringList{"a/c", "b/a", "c/b"}));
    QCOMPARE(step->summaryRows(),
             (QStringList{"VYX-A 192.168.1.20#VYX-C 192.168.1.22", "VYX-B 192.168.1.21#VYX-A 192.168.1.20",
                          "VYX-C 192.168.1.22#VYX-B 192.168.1.21"}));
    step->clear();
    QVERIFY(step->pairTable().isEmpty() && step->summaryRows().isEmpty());
}

// A player with emulation off is asked once and the notice names it on every step until it
// announces mode 3; the next player, whose mode was not read yet, gets a notice of its own.
void PersistentEnableStepTest::playerSwitchedOnOnce()
{
    startStep({chosen(0, 3, 1, 4), chosen(1, 3, 1, 6)});
    step->step();
    QCOMPARE(capture->take(), (QStringList{to(0, "port 4"), to(0, "state 7")}));
    QVERIFY(walk->entryAt(0)->persistentEnableMessageSent);
    step->step();
    QCOMPARE(notice.changes, QStringList{enableNotice(0)});
    notice.visible = false; // closed by the user: back on the next step
    step->step();
    QCOMPARE(capture->take(), QStringList());
    QCOMPARE(notice.changes, (QStringList{enableNotice(0), enableNotice(0)}));
    notice.changes.clear();

    announce(*walk, 0, 3, 3, 7);
    announce(*walk, 1, 3, 0, 6);
    step->step();
    QCOMPARE(capture->take(), QStringList{to(0, "state 6")});
    QCOMPARE(notice.changes, QStringList{"notice off"});
    notice.changes.clear();
    QCOMPARE(walk->currentIndex(), 1);

    step->step();
    QCOMPARE(capture->take(), (QStringList{to(1, "port 4"), to(1, "state 7")}));
    QCOMPARE(notice.changes, QStringList{enableNotice(1)});
    QCOMPARE(walk->currentState(), WizardState::PersistentEnable);
}

// A start-over empties the list while the timer may still tick into the step once.
void PersistentEnableStepTest::listEmptiedUnderTheStep()
{
    startStep({chosen(0, 3, 3, 4), chosen(1, 3, 3, 6)});
    walk->clearLists();
    walk->setCurrentState(WizardState::Ideal);
    QSignalSpy completed(step.get(), &PersistentEnableStep::configurationCompleted);
    QTest::ignoreMessage(QtWarningMsg, "No VYX at index [0] to enable persistent display emulation");
    step->step();
    QCOMPARE(capture->take(), QStringList());
    QCOMPARE(completed.count(), 0);
    QCOMPARE(walk->currentState(), WizardState::Ideal);
}

// A player whose last announcement shows emulation on but that has been silent since is
// not taken as back from its reboot: the step waits, its notice up, until it is heard again.
void PersistentEnableStepTest::silentPlayerIsNotPassed()
{
    startStep({chosen(0, 3, 1, 4), chosen(1, 3, 3, 6)});
    step->step();
    QCOMPARE(capture->take(), (QStringList{to(0, "port 4"), to(0, "state 7")}));
    announce(*walk, 0, 3, 3, 7);
    announce(*walk, 1, 3, 3, 6);
    now += WizardWalk::silentAfter + std::chrono::seconds(1);
    step->step();
    QCOMPARE(capture->take(), QStringList());
    QCOMPARE(walk->currentIndex(), 0);
    QVERIFY(notice.visible);
    announce(*walk, 0, 3, 3, 7);
    step->step();
    QCOMPARE(capture->take(), QStringList{to(0, "state 6")});
    QCOMPARE(walk->currentIndex(), 1);
}

QTEST_GUILESS_MAIN(PersistentEnableStepTest)
#include "tst_persistentenablestep.moc"
