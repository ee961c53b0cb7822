// What ends a run early: a hot plug the phase does not allow and a player that stops
// acknowledging. Each box is dismissed by the test once it shows; by then the wizard must
// have started over.

#include "boxwatcher.h"
#include "fakeplayer.h"
#include "logcapture.h"
#include "patience.h"
#include "recordingnotice.h"
#include "ringwalkfixture.h"

#include "configuration/wizardcontroller.h"
#include "data/datametatypes.h"
#include "ipc/ipchandler.h"
#include "wizard/runabandonment.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace ringwalk;

// Registers WizardState with Qt's meta-type system, which QTest::addColumn<WizardState> and QFETCH
// need to carry it as a column of hotPlugs_data.
Q_DECLARE_METATYPE(WizardState)

namespace {

// Builds the line the BoxWatcher records for a hot-plug box: title, text, icon and, last, what the
// watcher's callback returned when the box showed. Every callback in this file returns the
// startOver count, so the trailing "1" records that exactly one start-over had already happened.
QString hotPlugBox(int player)
{
    return QStringLiteral("VYX HDMI Port HOT Plugged|VYX %1 Port Hot plugged.\nPlease restart the configuration. "
                          "|warning|1")
        .arg(dotted(player));
}

} // namespace

// init builds a fresh WizardWalk and RunAbandonment for every test and cleanup drops them, so a
// watch switched on by one test or data row never carries into the next.
class RunAbandonmentTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void hotPlugs_data();
    void hotPlugs();
    void hotPlugOutsideRun();
    void hotPlugReportedInIdeal();
    void silentPlayer();
    void silentPlayerWhileChoosing();
    void silentPlayerAfterTheEnd();
    void playerNotHeard_data();
    void playerNotHeard();

private:
    // The window's refresh: the hot-plug test only for a run's player whose ports or mode changed.
    void feed(int player, int ports, int mode, int state);

    std::unique_ptr<WizardWalk> walk;
    RecordingNotice notice;
    // Built on *walk and on notice by reference, so it must be destroyed before walk; cleanup
    // keeps that order.
    std::unique_ptr<RunAbandonment> abandonment;
};

void RunAbandonmentTest::initTestCase()
{
    tooldata::registerMetaTypes();
    QString error;
    // Each fake player's address is added once for the whole test case; a failure stops the test
    // case with the reason.
    for (const QHostAddress &player : addresses(2))
        QVERIFY2(FakePlayer::addAddress(player, &error), qPrintable(error));
}

void RunAbandonmentTest::init()
{
    walk = std::make_unique<WizardWalk>();
    abandonment = std::make_unique<RunAbandonment>(*walk, notice);
    // notice is assigned, not rebuilt, so the reference that abandonment took on the line above
    // still points at it.
    notice = RecordingNotice();
    // Each test starts with a notice up and an empty change log, so a start-over is expected to
    // leave exactly one "notice off" and a quiet path none.
    notice.showNotice(QStringLiteral("VYX(192.168.1.20) will reboot \n to Enable Persistent Display Emulation"));
    notice.changes.clear();
}

void RunAbandonmentTest::cleanup()
{
    abandonment.reset();
    walk.reset();
}

void RunAbandonmentTest::feed(int player, int ports, int mode, int state)
{
    // The hot-plug test is reached only when the walk reports a run in configuration and a change
    // of ports or mode. A change of state alone, as in the "state moved on" row, never reaches
    // checkForPortStatus.
    WizardWalk::Refresh refresh = walk->mergeAnnouncement(ringwalk::announcement(player, ports, mode, state));
    if (refresh.inConfiguration && refresh.portsOrModeChanged)
        abandonment->checkForPortStatus(refresh.merged);
}

void RunAbandonmentTest::hotPlugs_data()
{
    QTest::addColumn<WizardState>("state");
    QTest::addColumn<QList<int>>("before"); // ports, mode, state of player B
    // after holds the same three numbers once changed; feed sends them as player B's next
    // announcement.
    QTest::addColumn<QList<int>>("after");
    QTest::addColumn<QStringList>("boxes");

    // In each row only player B's announcement changes. An empty box list means the phase accepts
    // that change and nothing may happen; one box means exactly one start-over came before it.
    QTest::newRow("ring walk: second port plugged at port check")
        << WizardState::Edid2 << QList<int>{1, 1, 1} << QList<int>{3, 1, 1} << QStringList();
    QTest::newRow("ring walk: first port pulled")
        << WizardState::Edid2 << QList<int>{1, 1, 1} << QList<int>{2, 1, 1} << QStringList{hotPlugBox(1)};
    QTest::newRow("ring walk: state moved on, ports unchanged")
        << WizardState::Edid2 << QList<int>{1, 1, 1} << QList<int>{1, 1, 3} << QStringList();
    QTest::newRow("emulation step: second port pulled when configured")
        << WizardState::PersistentEnable << QList<int>{3, 1, 6} << QList<int>{1, 1, 6} << QStringList{hotPlugBox(1)};
    QTest::newRow("emulation step: emulation switched on")
        << WizardState::PersistentEnable << QList<int>{3, 1, 7} << QList<int>{3, 3, 7} << QStringList();
    QTest::newRow("primary displays sent: second port plugged")
        << WizardState::Edid1 << QList<int>{1, 1, 0} << QList<int>{3, 1, 0} << QStringList{hotPlugBox(1)};
    // During the primary checks even a port count dropping to 0 gets no box and no start-over from
    // RunAbandonment.
    QTest::newRow("primary checks: handled by the checks")
        << WizardState::Hdmi2 << QList<int>{1, 1, 0} << QList<int>{0, 1, 0} << QStringList();
}

void RunAbandonmentTest::hotPlugs()
{
    QFETCH(WizardState, state);
    QFETCH(QList<int>, before);
    QFETCH(QList<int>, after);
    QFETCH(QStringList, boxes);

    // Player A stays at 1, 1, 1 in every row, so any box can only come from player B.
    walk->setConfigurationList({chosen(0, 1, 1, 1), chosen(1, before[0], before[1], before[2])});
    walk->setCurrentState(state);
    abandonment->watchHotPlugs(true);
    // Switching the watch on twice must still give one reaction: the start-over count is compared
    // with the number of boxes, which is at most one.
    abandonment->watchHotPlugs(true);
    QSignalSpy startOvers(abandonment.get(), &RunAbandonment::startOver);
    BoxWatcher watcher([&] { return QString::number(startOvers.count()); });

    feed(1, after[0], after[1], after[2]);
    QCOMPARE(watcher.seen, boxes);
    QCOMPARE(startOvers.count(), int(boxes.size()));
    // A box goes with the notice being turned off once; without a box the notice log stays empty.
    QCOMPARE(notice.changes, boxes.isEmpty() ? QStringList() : QStringList{"notice off"});
}

// Outside a run (before the first Next, after an idle entry) the test has no visible effect.
void RunAbandonmentTest::hotPlugOutsideRun()
{
    // The same configured player in the emulation step whose pulled port shows a box in hotPlugs,
    // so only the switched-off watch explains a quiet result.
    walk->setConfigurationList({chosen(0, 1, 1, 1), chosen(1, 3, 1, 6)});
    walk->setCurrentState(WizardState::PersistentEnable);
    QSignalSpy startOvers(abandonment.get(), &RunAbandonment::startOver);
    QSignalSpy reported(abandonment.get(), &RunAbandonment::notifyPortHotPlugged);
    BoxWatcher watcher([&] { return QString::number(startOvers.count()); });

    abandonment->watchHotPlugs(true);
    abandonment->watchHotPlugs(false);
    feed(1, 1, 1, 6);
    // The report signal still fires with the watch off; only the start-over and the box are held
    // back.
    QCOMPARE(reported.count(), 1);
    QCOMPARE(startOvers.count(), 0);
    QVERIFY(watcher.seen.isEmpty());
}

void RunAbandonmentTest::hotPlugReportedInIdeal()
{
    walk->setCurrentState(WizardState::Ideal);
    QSignalSpy startOvers(abandonment.get(), &RunAbandonment::startOver);
    BoxWatcher watcher([&] { return QString::number(startOvers.count()); });
    LogCapture log;
    // Called directly with a player whose ports changed, while the walk is idle and has no
    // configuration list.
    abandonment->ShowHotPlugPopup(chosen(1, 2, 1, 6));
    QVERIFY(log.messages().contains("Hotplugged received in ideal state"));
    // Even here the notice is turned off, though nothing starts over and no box shows.
    QCOMPARE(notice.changes, QStringList{"notice off"});
    QCOMPARE(startOvers.count(), 0);
    QVERIFY(watcher.seen.isEmpty());
}

// The channel gives up on a silent player: the start-over (here: what the idle entry does
// to the channel) comes before the box, and the new channel works while the old one is
// still on the stack of its own give-up.
void RunAbandonmentTest::silentPlayer()
{
    FakePlayer answering(address(0));
    FakePlayer silent(address(1));
    QVERIFY(answering.isValid() && silent.isValid());
    // The silent player still receives every command but never acknowledges one.
    silent.setSilent(true);

    WizardController *controller = WizardController::getInst();
    // A new channel before the test, so sends queued by an earlier test cannot count here.
    controller->resetIPCSocket();
    abandonment->watchSilentPlayers();
    // Asked twice to check the same rule as in hotPlugs: one give-up gives one start-over and one
    // box.
    abandonment->watchSilentPlayers();
    walk->setCurrentState(WizardState::Hdmi1);
    QSignalSpy startOvers(abandonment.get(), &RunAbandonment::startOver);
    // Stands for the idle entry: the walk goes back to Ideal and the controller gets a new
    // channel, all inside the startOver emission, so the old channel is replaced while its own
    // give-up is still running.
    connect(abandonment.get(), &RunAbandonment::startOver, this, [&] {
        walk->setCurrentState(WizardState::Ideal);
        controller->resetIPCSocket();
    });
    BoxWatcher watcher([&] { return QString::number(startOvers.count()); });

    IPCHandler *channel = controller->getHandler();
    channel->sendMessageToUpdateState(int(address(1).toIPv4Address()), TOOL_STARTED);
    // Each call drives one send by hand. The loop stops as soon as a start-over is seen and allows
    // one call beyond the MAX_SENDS + 1 sends the silent player is expected to receive.
    for (int send = 0; send <= IPCHandler::MAX_SENDS + 1 && startOvers.isEmpty(); ++send)
        channel->sendMessage();
    QCOMPARE(watcher.seen,
             QStringList{QStringLiteral("VYX Not Responding|VYX %1 Not Responding for P2P Message.\nPlease restart the "
                                        "configuration. |warning|1")
                             .arg(dotted(1))});
    QCOMPARE(startOvers.count(), 1);
    QCOMPARE(notice.changes, QStringList{"notice off"});
    // The give-up comes after exactly MAX_SENDS + 1 sends reached the silent player, no fewer and
    // no more.
    QTRY_COMPARE_WITH_TIMEOUT(silent.receivedCount(), IPCHandler::MAX_SENDS + 1, patience::busyMachineMs);

    IPCHandler *fresh = controller->getHandler();
    // After the reset the controller hands out a different handler.
    QVERIFY(fresh != channel);
    // Two commands are queued to the answering player on the new channel.
    fresh->sendMessageToUpdateState(int(address(0).toIPv4Address()), TOOL_STOPPED);
    fresh->sendMessageToUpdateState(int(address(0).toIPv4Address()), FULLY_CONFIGURED);
    // The second command leaves only once the first was acknowledged on the new channel.
    QTRY_VERIFY_WITH_TIMEOUT(answering.receivedCount() >= 2
                                 && answering.received().last().payload == QByteArray::fromHex("06000000"),
                             20000);
}

// A give-up while the discovery page is up only starts over again.
void RunAbandonmentTest::silentPlayerWhileChoosing()
{
    walk->setCurrentState(WizardState::Ideal);
    QSignalSpy startOvers(abandonment.get(), &RunAbandonment::startOver);
    BoxWatcher watcher([&] { return QString::number(startOvers.count()); });
    // Called as the channel would call it on a give-up, with the player's IPv4 address as an int.
    abandonment->VYXNotResponding(int(address(1).toIPv4Address()));
    QCOMPARE(startOvers.count(), 1);
    QCOMPARE(notice.changes, QStringList{"notice off"});
    // Waits briefly so that a box posted to the event loop would have shown before the check that
    // none did.
    QTest::qWait(50);
    QVERIFY(watcher.seen.isEmpty());
}

// Once the summary shows, a give-up is only logged: the summary names what was not stored.
void RunAbandonmentTest::silentPlayerAfterTheEnd()
{
    walk->setCurrentState(WizardState::Final);
    QSignalSpy startOvers(abandonment.get(), &RunAbandonment::startOver);
    BoxWatcher watcher([&] { return QString::number(startOvers.count()); });
    LogCapture log;
    abandonment->VYXNotResponding(int(address(1).toIPv4Address()));
    // In Final a give-up neither starts over nor touches the notice; only the log line records it.
    QCOMPARE(startOvers.count(), 0);
    QVERIFY(notice.changes.isEmpty());
    QVERIFY(log.messages().contains(QStringLiteral(
        "VYX [192.168.1.21] did not acknowledge the end of the run; the summary names what it did not store")));
    QTest::qWait(50);
    QVERIFY(watcher.seen.isEmpty());
}

// A player not heard for its step's bound: the start-over, then the box that names it,
// whose text is logged too.
void RunAbandonmentTest::playerNotHeard_data()
{
    // seconds is the bound that ran out, and rebooting picks which of the two texts the box
    // carries.
    QTest::addColumn<int>("seconds");
    QTest::addColumn<bool>("rebooting");
    QTest::addColumn<QString>("text");
    QTest::newRow("silent")
        << 50 << false << "VYX 192.168.1.21 Not Responding: not heard for 50 s.\nPlease restart the configuration. ";
    QTest::newRow("not back from its reboot")
        << 180 << true
        << "VYX 192.168.1.21 Not Responding: not back from its reboot after 180 s.\nPlease restart the configuration. ";
}

void RunAbandonmentTest::playerNotHeard()
{
    QFETCH(int, seconds);
    QFETCH(bool, rebooting);
    QFETCH(QString, text);
    // Edid2 puts the walk in the middle of a run, so a box is expected.
    walk->setCurrentState(WizardState::Edid2);
    QSignalSpy startOvers(abandonment.get(), &RunAbandonment::startOver);
    BoxWatcher watcher([&] { return QString::number(startOvers.count()); });
    LogCapture log;
    abandonment->playerNotHeard(address(1).toIPv4Address(), seconds, rebooting);
    QCOMPARE(watcher.seen, QStringList{QStringLiteral("VYX Not Responding|") + text + QStringLiteral("|warning|1")});
    QCOMPARE(notice.changes, QStringList{"notice off"});
    // The same text goes to the log behind the box title, with its line break replaced by a space.
    QVERIFY(log.messages().contains(QStringLiteral("VYX Not Responding: ") + QString(text).replace(u'\n', u' ')));
}

QTEST_MAIN(RunAbandonmentTest)
#include "tst_runabandonment.moc"
