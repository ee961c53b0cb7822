// Which firmware calls the WMI worker makes, in which order, from what the producers
// queued: priorities, merging of pending calls, the idle hot-plug polls and the gate
// on switching the display to the first port. Each step is one worker step.

#include "messagecapture.h"
#include "settings/xmlreadwritecontrollerbase.h"
#include "wmitestbench.h"

#include <QTest>

using WmiC::PriorityConstants;

namespace {

// QStringList::count matches whole lines only, so this text must equal the controller's warning
// character for character. Each switch to the first port that is held back logs it once.
const QString gatedLine = QStringLiteral("Primary Port NOT conencted");

// Runs one action of a scenario: "<verb> <numbers or texts>".
void perform(WmiTestBench &bench, const QString &action)
{
    // Words are split on single spaces, and words.value() gives an empty string past the end, so a
    // missing number reads as 0. "query" and "up" need nothing after the verb.
    const QStringList words = action.split(QLatin1Char(' '));
    const QString verb = words.value(0);
    const auto number = [&words](int index) { return words.value(index).toInt(); };
    // Only arg0 carries the port, cut to a byte by quint8, and the other three arguments stay 0.
    // That is why the expected calls show just "<method id>:<arg0>".
    const auto port = [&](int index) { return g_wmi_args_t{quint8(number(index)), 0, 0, 0}; };
    WmiC::WmiController &wmi = bench.controller();
    // "app <method> <port>": for example "app 204 0" reaches the firmware as "204:0" once a step
    // takes it.
    if (verb == QLatin1String("app")) {
        wmi.invokeWMIcallForApplication(port(2), number(1));
    } else if (verb == QLatin1String("service")) {
        // "service <method> <port> <priority>": the last word is cast straight to
        // PriorityConstants, so rows can pass priorities the controller refuses.
        wmi.invokeWMIcall(port(2), number(1), PriorityConstants(number(3)));
    } else if (verb == QLatin1String("led")) {
        // The third word goes in as the first argument and the second word as the second. The
        // writes reach the firmware as "102:0", and several pending requests can share one call.
        wmi.invokeWMIcallForLed(number(2), number(1), SET_UPDATE_LED_GROUP_ATTRIBUTE);
    } else if (verb == QLatin1String("query")) {
        // Shows up as "101:1" in the rows, and the rows expect it ahead of a pending switch.
        wmi.invokeQueryWMIcallForLed();
    } else if (verb == QLatin1String("start")) {
        // The priority comes from the second word. The rows pass 1, which the row names treat as
        // urgent.
        wmi.ServiceStartInitializeSwitch(PriorityConstants(number(1)));
    } else if (verb == QLatin1String("ports")) {
        wmi.SetConnectedPorts(PriorityConstants(number(1)));
    } else if (verb == QLatin1String("up")) {
        wmi.vyxUpCall();
    } else if (verb == QLatin1String("down")) {
        // The rest of the action is the partner's identifier. The rows show that a take-over to
        // port 2 is queued only after "primary" has set an identifier.
        wmi.vyxDownCall(words.value(1));
    } else if (verb == QLatin1String("primary")) {
        wmi.setEdid(PRIMARY, words.value(1));
    } else if (verb == QLatin1String("enable")) {
        // The rows show that only urgent persistent-mode changes are kept.
        wmi.AddWMICallToEnablePersistentMode(PriorityConstants(number(1)));
    } else if (verb == QLatin1String("disable")) {
        wmi.AddWMICallToDisablePersistentMode(PriorityConstants(number(1)));
    } else if (verb == QLatin1String("step")) {
        // A step that holds a switch back reaches no firmware, so a row's steps can exceed its
        // calls by its gated count.
        bench.steps(number(1));
    } else {
        // QFAIL returns only from perform, but the failure is still recorded for the running row.
        QFAIL(qPrintable(QStringLiteral("unknown action ") + action));
    }
}

} // namespace

// Each row replays its actions on a fresh bench, then compares the firmware's call log and the
// number of held-back switches.
class TestWmiCallQueue : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void scenarios_data()
    {
        QTest::addColumn<QStringList>("actions");
        QTest::addColumn<bool>("firstDisplay");
        QTest::addColumn<bool>("network");
        QTest::addColumn<bool>("failoverOn");
        QTest::addColumn<QStringList>("calls"); // "<method id>:<arg0>" as the firmware saw them
        QTest::addColumn<int>("gated");         // switches to the first port held back

        // With nothing queued, each step polls a port, starting with port 1. Four steps give two
        // full cycles.
        QTest::newRow("idle polls alternate between the ports")
            << QStringList{"step 4"} << false << true << true << QStringList{"203:1", "203:2", "203:1", "203:2"} << 0;
        // Only one application call may be pending, so 205 is dropped. After 204 runs, idle polls
        // fill the two remaining steps.
        QTest::newRow("a second application call is dropped while the first is pending")
            << QStringList{"app 204 0", "app 205 1", "step 3"} << false << false << false
            << QStringList{"204:0", "203:1", "203:2"} << 0;
        QTest::newRow("once the first has run, the next application call is taken")
            << QStringList{"app 204 0", "step 1", "app 205 1", "step 1"} << false << false << false
            << QStringList{"204:0", "205:1"} << 0;
        // The duplicate port-2 poll merges with the first. The application call queued after both
        // still runs first, and the idle polls then go on with port 1.
        QTest::newRow("a pending poll of the same port is not queued twice")
            << QStringList{"service 203 2 8", "service 203 2 8", "app 204 0", "step 3"} << false << false << false
            << QStringList{"204:0", "203:2", "203:1"} << 0;
        // The first step polls port 1. The application call queued after it runs before that
        // cycle's port-2 poll.
        QTest::newRow("a call queued meanwhile runs before the remaining poll")
            << QStringList{"step 1", "app 204 0", "step 2"} << false << false << false
            << QStringList{"203:1", "204:0", "203:2"} << 0;
        // Five steps give only four calls, because one step is a switch to the first port held
        // back with no display there (gated 1). The two port-1 polls are not merged.
        QTest::newRow("urgent calls run first, none merged; the switch without a display is held back")
            << QStringList{"app 204 0", "start 1", "ports 1", "step 5"} << false << true << true
            << QStringList{"203:1", "203:1", "203:2", "204:0"} << 1;
        // With a display on port 1, seven steps give seven calls and nothing is gated. The
        // switches now reach the firmware as 207:1.
        QTest::newRow("start-up calls with the first display connected")
            << QStringList{"app 204 0", "start 1", "ports 1", "step 7"} << true << true << true
            << QStringList{"203:1", "207:1", "203:1", "203:2", "204:0", "207:1", "203:1"} << 0;
        // Six steps give three polls. The other three steps are switches held back for lack of a
        // network, so gated is 3.
        QTest::newRow("first display but no network: every switch to it is held back")
            << QStringList{"step 6"} << true << false << true << QStringList{"203:1", "203:2", "203:1"} << 3;
        // Three steps give two polls, because one switch is held back while the failover value is
        // 0.
        QTest::newRow("first display but failover off: every switch to it is held back")
            << QStringList{"step 3"} << true << true << false << QStringList{"203:1", "203:2"} << 1;
        QTest::newRow("first display, network and failover: poll, switch, poll in each cycle")
            << QStringList{"step 6"} << true << true << true
            << QStringList{"203:1", "207:1", "203:2", "207:1", "203:1", "207:1"} << 0;
        // One step holds the switch back until a poll has found the display. Then 207:1 runs:
        // three steps, two calls, one gated.
        QTest::newRow("back up: the switch waits for a poll that finds the first display")
            << QStringList{"up", "step 3"} << true << true << true << QStringList{"203:1", "207:1"} << 1;
        // The second "down" queues no second switch, so 207:2 runs once and the idle poll takes
        // the other step.
        QTest::newRow("partner down twice: one switch to the second port")
            << QStringList{"primary 5A7D", "down 0123456789abcdef0123456789abcdef",
                           "down 0123456789abcdef0123456789abcdef", "step 2"}
            << false << false << false << QStringList{"207:2", "203:1"} << 0;
        // The pending 207:2 is gone after "up". What remains matches the back-up row: one held
        // switch, a poll, then 207:1.
        QTest::newRow("partner up again before its take-over ran: the switch to the second port is withdrawn")
            << QStringList{"primary 5A7D", "down 0123456789abcdef0123456789abcdef", "up", "step 3"} << true << true
            << true << QStringList{"203:1", "207:1"} << 1;
        // Without "primary", a partner going down queues nothing, so the only step is an idle
        // poll.
        QTest::newRow("partner down without display identifiers: no switch")
            << QStringList{"down 0123456789abcdef0123456789abcdef", "step 1"} << false << false << false
            << QStringList{"203:1"} << 0;
        QTest::newRow("display-emulation changes other than urgent are dropped")
            << QStringList{"enable 6", "disable 3", "step 1"} << false << false << false << QStringList{"203:1"} << 0;
        QTest::newRow("service calls without a priority are dropped")
            << QStringList{"service 204 1 6", "service 203 3 7", "service 207 0 3", "step 1"} << false << false << false
            << QStringList{"203:1"} << 0;
        // The three writes become one 102:0. Both LED calls run ahead of the application call
        // queued before them, and the fourth step is an idle poll.
        QTest::newRow("LED requests while a write is pending join it; the LED query is urgent")
            << QStringList{"app 204 0", "led 28 1", "led 88 2", "query", "led 28 2", "step 4"} << false << false
            << false << QStringList{"102:0", "101:1", "204:0", "203:1"} << 0;
        // Once the write has run, the next request is a new call, so 102:0 appears twice.
        QTest::newRow("an LED request after the write ran queues the next one")
            << QStringList{"led 28 1", "step 1", "led 28 2", "step 1"} << false << false << false
            << QStringList{"102:0", "102:0"} << 0;
        // The paired player is down: the switch to the second port is queued.
        const QStringList takeOver{"primary 5A7D", "down 0123456789abcdef0123456789abcdef"};
        // The two requests join into one write, which runs after the take-over.
        QTest::newRow("an LED request after a pending take-over waits behind it")
            << takeOver + QStringList{"led 88 2", "led 28 2", "step 3"} << false << false << false
            << QStringList{"207:2", "102:0", "203:1"} << 0;
        // The write queued before the take-over keeps its place, and the later request joins it.
        QTest::newRow("an LED write pending before the take-over keeps its turn")
            << QStringList{"led 88 2"} + takeOver + QStringList{"led 28 2", "step 3"} << false << false << false
            << QStringList{"102:0", "207:2", "203:1"} << 0;
        // The first poll finds the display and queues 207:1. The LED write runs after that switch
        // but before the port-2 poll.
        QTest::newRow("an LED request after a pending switch back waits behind it, not behind the polls")
            << QStringList{"step 1", "led 88 1", "step 3"} << true << true << true
            << QStringList{"203:1", "207:1", "102:0", "203:2"} << 0;
        QTest::newRow("other urgent calls still run ahead of a switch")
            << takeOver + QStringList{"query", "step 2"} << false << false << false << QStringList{"101:1", "207:2"}
            << 0;
    }

    void scenarios()
    {
        QFETCH(QStringList, actions);
        QFETCH(bool, firstDisplay);
        QFETCH(bool, network);
        QFETCH(bool, failoverOn);
        QFETCH(QStringList, calls);
        QFETCH(int, gated);

        // The second argument is the row's network setting.
        WmiTestBench bench({1, 1, 1, 1, 1, 0}, network);
        // The settings store is a process-wide singleton, so every row sets the failover value
        // itself instead of keeping the previous row's.
        dataB::XMLReadWriteControllerbase::Inst()->setPlayerFailOverValue(failoverOn ? 1 : 0);
        // Sets whether the firmware reports a display when port 1 is polled.
        bench.firmware().setDisplay(1, firstDisplay);
        MessageCapture log;
        for (const QString &action : std::as_const(actions))
            perform(bench, action);
        QCOMPARE(bench.firmware().calls(), calls);
        // Only warnings are counted.
        QCOMPARE(log.messages(QtWarningMsg).count(gatedLine), gated);
    }

    void aTakeOverIsNotUndoneByThePollsUntilThePartnerIsUp()
    {
        WmiTestBench bench({1, 1, 1, 1, 1, 0}, true);
        dataB::XMLReadWriteControllerbase::Inst()->setPlayerFailOverValue(1);
        bench.firmware().setDisplay(1, true);
        MessageCapture log;
        const QString partner = QStringLiteral("0123456789abcdef0123456789abcdef");
        // After the take-over, each poll of the first port queues a switch back to it. That switch
        // is held while the partner is down.
        for (const QString &action : QStringList{"primary 5A7D", "down " + partner, "step 7"})
            perform(bench, action);
        // The polls of the first port (and its being found) queue switches back to it; none runs.
        QCOMPARE(bench.firmware().calls(), (QStringList{"207:2", "203:1", "203:2", "203:1"}));
        // Seven steps give four firmware calls, so the other three steps are held switches that
        // each log this line once.
        QCOMPARE(log.messages().count(QStringLiteral("Display stays on HDMI port 2 while the paired player it shows "
                                                     "is down")),
                 3);
        perform(bench, QStringLiteral("up"));
        perform(bench, QStringLiteral("step 3"));
        // mid(4) skips the calls already checked. With the partner up, each switch back now runs.
        QCOMPARE(bench.firmware().calls().mid(4), (QStringList{"207:1", "203:1", "207:1"}));
    }

    void executedCallsAreLogged()
    {
        WmiTestBench bench;
        MessageCapture log;
        bench.controller().invokeWMIcallForApplication(g_wmi_args_t{2, 7, 8, 9},
                                                       SET_DISPLAY_DEVICE_AUDIO_VOLUME_STATE_ID);
        bench.steps(1);
        // An application call logs two lines: the method's own with its exit code, then the
        // queue's with message ID 208 and Service Call 0.
        QCOMPARE(
            log.messages(),
            QStringList({QStringLiteral("WMI Method SET_DISPLAY_DEVICE_AUDIO_VOLUME_STATE_ID exitcode - [0], "
                                        "arg0 - [2], arg1 - [7], arg2 - [8], arg3 - [9]"),
                         QStringLiteral("WMI Method Executed from Queue with Message ID - [208], Service Call - "
                                        "[0], arg0 - [2], arg1 - [7], arg2 - [8], arg3 - [9] to WMI Message Queue")}));
        // Hot-plug polls leave only the queue's line.
        log.clear();
        // The next step is an idle poll of port 1, logged as a service call with ID 203.
        bench.steps(1);
        QCOMPARE(log.messages(), QStringList{QStringLiteral(
                                     "WMI Method Executed from Queue with Message ID - [203], Service Call - "
                                     "[1], arg0 - [1], arg1 - [0], arg2 - [0], arg3 - [0] to WMI Message Queue")});
    }
};

QTEST_GUILESS_MAIN(TestWmiCallQueue)
#include "tst_wmicallqueue.moc"
