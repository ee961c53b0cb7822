// What the WMI controller makes of firmware results: hot-plug sequences, EDID reads,
// the display emulation read at start, the configuration state and the answers to
// the application. The firmware answers with hand-made output blocks.

#include "messagecapture.h"
#include "patience.h"
#include "protocol/metatypes.h"
#include "settings/xmlreadwritecontrollerbase.h"
#include "wmi/leddata.h"
#include "wmitestbench.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

using WmiC::WmiController;

namespace {

// The store is a singleton shared by every test here, so each test sets the values it relies on.
dataB::XMLReadWriteControllerbase *store()
{
    return dataB::XMLReadWriteControllerbase::Inst();
}

// Keeps the log order, and the break adds a line at most once even when it matches several
// prefixes.
QStringList linesStartingWith(const QStringList &lines, const QStringList &prefixes)
{
    QStringList found;
    for (const QString &line : lines)
        for (const QString &prefix : prefixes)
            if (line.startsWith(prefix)) {
                found.append(line);
                break;
            }
    return found;
}

// Queues one service call and runs worker steps until the firmware has seen it.
void runServiceCall(WmiTestBench &bench, int methodId, int port)
{
    const QString call = QStringLiteral("%1:%2").arg(methodId).arg(port);
    // Counting first lets the helper wait for one more "<id>:<port>" even when that port was
    // polled before.
    const int before = bench.firmware().callCount(call);
    // Sent as urgent. Up to five steps are still allowed, for calls queued earlier.
    bench.controller().invokeWMIcall(g_wmi_args_t{quint8(port), 0, 0, 0}, methodId, WmiC::PRIORITY_URGENT);
    for (int step = 0; step < 5 && bench.firmware().callCount(call) == before; ++step)
        bench.steps(1);
    // Fails the running test when five steps pass without the call; QCOMPARE returns only from
    // this helper.
    QCOMPARE(bench.firmware().callCount(call), before + 1);
}

// An EDID base block whose maker field (bytes 8 and 9) is the given one.
FakeWmiMethods::Responder edidAnswer(quint8 high, quint8 low, unsigned char exitCode = 0)
{
    // The first eight bytes are the fixed EDID header. Byte 0 is then overwritten with the exit
    // code: 0 leaves the header intact, and a failure puts its code in byte 0 and also returns it.
    return [=](const g_wmi_args_t &, wmi_output_t &output) {
        const quint8 header[8] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
        std::copy(std::begin(header), std::end(header), output.bytes);
        output.bytes[8] = high;
        output.bytes[9] = low;
        output.bytes[0] = exitCode;
        return exitCode;
    };
}

QList<st_edidDetail> storedEdids()
{
    // Re-reads the file, so the result is what the controller stored on disk. readXML's result is
    // not checked.
    store()->readXML(XMLFileType::EDID_SETTINGS);
    return store()->getEdidMap();
}

} // namespace

namespace QTest {
// Lets QCOMPARE print st_edidDetail values as "edid / manufacturer" on a mismatch. QTest frees the
// string with delete[], which is why it is made with qstrdup.
template <>
char *toString(const st_edidDetail &detail)
{
    return qstrdup(QByteArray(detail.edid + " / " + detail.manufacturer).constData());
}
} // namespace QTest

class TestWmiResults : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Registration lets QSignalSpy keep wmi_output_t arguments and hand them back through
    // value<wmi_output_t>().
    void initTestCase() { protocol::registerMetaTypes(); }

    // The heartbeat colour lives in a singleton. Resetting it before every row keeps a red from
    // one row out of the next row's ledC.
    void init() { LEDData::getInst()->setHeartbeatLed_C(LED_OFF); }

    // The rows show the state judged after each port-2 poll. For example, "1 on", "2 off" gives
    // ports 1 and one change from 0 to 1, with no change logged after the port-1 poll.
    void hotPlugSequences_data()
    {
        QTest::addColumn<QStringList>("polls"); // "<port> on|off|fail"
        QTest::addColumn<bool>("hardwareLeds");
        QTest::addColumn<bool>("failoverOn");
        QTest::addColumn<int>("ports");     // bit 0 first port, bit 1 second
        QTest::addColumn<int>("changes");   // notifyhpdInOutPortStatusChanged
        QTest::addColumn<int>("announced"); // notifyWMICallExecutedForVYXInfo
        QTest::addColumn<int>("ledC");
        QTest::addColumn<QList<int>>("pending"); // priorities left queued
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QStringList>("failover"); // what player failover was asked to do

        // With failover on, the first display appearing makes the hooks see a pairing refresh
        // first, then sending on.
        const QStringList backWithFailover = {"refresh pairing", "sending on"};
        const QString emitLine = QStringLiteral("Emit signal to notify and setup Current VYX info in muticast message");
        const QString connected = QStringLiteral("Primary Port of VYX Got connected.");
        const QStringList connectedWithFailover = {
            connected, QStringLiteral("Primary Port of VYX Got connected. Calling VYX IPs refresh"),
            QStringLiteral("Primary Port of VYX Got connected. Started HeartBeat Status")};
        const auto changed = [](int from, int to) {
            return QStringLiteral("HDMI_IN Port Status is Changed from [%1] to [%2]").arg(from).arg(to);
        };
        const QString lost = QStringLiteral("Primary Port of VYX Got disconnected. Stopping HeartBeat Status");

        QTest::newRow("first display found at start, failover on")
            << QStringList{"1 on", "2 off"} << true << true << 1 << 1 << 1 << 0 << QList<int>{6, 7}
            << (QStringList{changed(0, 1)} + connectedWithFailover + QStringList{emitLine}) << backWithFailover;
        // With failover off, the connection line appears, but no hook is called and no heartbeat
        // starts.
        QTest::newRow("both displays, failover off")
            << QStringList{"1 on", "2 on"} << true << false << 3 << 1 << 1 << 0 << QList<int>{6, 7}
            << QStringList{changed(0, 3), connected, emitLine} << QStringList{};
        // The second cycle adds the second port (1 to 3). That is one more change, but it brings
        // no first-port line, no hook call and no second announcement.
        QTest::newRow("only the second port changes: no LED, no heartbeat")
            << QStringList{"1 on", "2 off", "1 on", "2 on"} << true << true << 3 << 2 << 1 << 0 << QList<int>{6, 7}
            << (QStringList{changed(0, 1)} + connectedWithFailover + QStringList{emitLine, changed(1, 3)})
            << backWithFailover;
        // Losing the first display with hardware LEDs on turns LED C red and sends off, even with
        // failover off.
        QTest::newRow("first display lost: LED C red")
            << QStringList{"1 on", "2 on", "1 off", "2 on"} << true << false << 2 << 2 << 1 << int(LED_RED)
            << QList<int>{6, 7} << QStringList{changed(0, 3), connected, emitLine, changed(3, 2), lost}
            << QStringList{"sending off"};
        QTest::newRow("first display lost without hardware LEDs")
            << QStringList{"1 on", "2 on", "1 off", "2 on"} << false << false << 2 << 2 << 1 << 0 << QList<int>{6, 7}
            << QStringList{changed(0, 3), connected, emitLine, changed(3, 2), lost} << QStringList{"sending off"};
        // Exit code 2 on port 2 ends the cycle without a verdict: no change, no announcement, and
        // only priority 6 left queued.
        QTest::newRow("a failed poll of the second port changes nothing")
            << QStringList{"1 on", "2 fail"} << true << true << 0 << 0 << 0 << 0 << QList<int>{6} << QStringList{}
            << QStringList{};
        // The failed port-1 poll keeps the port counted as connected, so the second cycle still
        // gives 3 and no change.
        QTest::newRow("a failed poll of the first port keeps its last state")
            << QStringList{"1 on", "2 on", "1 fail", "2 on"} << true << false << 3 << 1 << 1 << 0 << QList<int>{6, 7}
            << QStringList{changed(0, 3), connected, emitLine} << QStringList{};
        // All ports off: nothing changes, but the first completed cycle is still announced once,
        // and no priority in the range stays queued.
        QTest::newRow("nothing connected: announced once, nothing changed")
            << QStringList{"1 off", "2 off", "1 off", "2 off"} << true << true << 0 << 0 << 1 << 0 << QList<int>{}
            << QStringList{emitLine} << QStringList{};
    }

    void hotPlugSequences()
    {
        QFETCH(QStringList, polls);
        QFETCH(bool, hardwareLeds);
        QFETCH(bool, failoverOn);
        QFETCH(int, ports);
        QFETCH(int, changes);
        QFETCH(int, announced);
        QFETCH(int, ledC);
        QFETCH(QList<int>, pending);
        QFETCH(QStringList, lines);
        QFETCH(QStringList, failover);

        WmiTestBench bench;
        QStringList failoverCalls; // the worker runs in this thread here
        bench.controller().setPrimaryPortHooks(
            {[&failoverCalls](bool on) { failoverCalls << (on ? "sending on" : "sending off"); },
             [&failoverCalls] { failoverCalls << "refresh pairing"; }});
        // Both settings live in the store singleton, so each row sets them explicitly.
        store()->setHardwareLEDSupportSetting(hardwareLeds ? 1 : 0);
        store()->setPlayerFailOverValue(failoverOn ? 1 : 0);
        WmiController &wmi = bench.controller();
        QSignalSpy changeSpy(&wmi, &WmiController::notifyhpdInOutPortStatusChanged);
        QSignalSpy announceSpy(&wmi, &WmiController::notifyWMICallExecutedForVYXInfo);
        MessageCapture log;
        // Each poll installs its own answer before it runs. The lambda copies state, so it keeps
        // this poll's value after the loop moves on.
        for (const QString &poll : std::as_const(polls)) {
            const QStringList words = poll.split(QLatin1Char(' '));
            const QString state = words.at(1);
            bench.firmware().answer(GET_HPD_STATUS_ON_HDMI_PORT_ID,
                                    [state](const g_wmi_args_t &, wmi_output_t &output) {
                                        // A failure writes 2 into byte 0 and returns it as well,
                                        // since the static_cast applies to the assignment's
                                        // result.
                                        if (state == QLatin1String("fail"))
                                            return static_cast<unsigned char>(output.bytes[0] = 2);
                                        // A successful poll answers in byte 1: 0x10 for "on", 0x01
                                        // for "off".
                                        output.bytes[1] = state == QLatin1String("on") ? 0x10 : 0x01;
                                        return static_cast<unsigned char>(0);
                                    });
            runServiceCall(bench, GET_HPD_STATUS_ON_HDMI_PORT_ID, words.at(0).toInt());
        }

        // The bitmask after all polls; for example, 2 once the first display is lost and the
        // second stays.
        QCOMPARE(wmi.getCurrentVyx().portsConnected, ports);
        QCOMPARE(changeSpy.count(), changes);
        QCOMPARE(announceSpy.count(), announced);
        QCOMPARE(int(LEDData::getInst()->getHeartbeatLedColor()), ledC);
        QList<int> queued;
        // Both bounds included. Each priority that still has a call queued is recorded.
        for (int priority = WmiC::PRIORITY_SWITCH_TO_PORT_2; priority <= WmiC::PRIORITY_HOT_PLUG_PORT_2; ++priority)
            if (wmi.wmiCallExistsInQueue(WmiC::PriorityConstants(priority)))
                queued.append(priority);
        QCOMPARE(queued, pending);
        // Only the hot-plug, first-port and announcement lines are compared, in log order.
        QCOMPARE(linesStartingWith(log.messages(), {QStringLiteral("HDMI_IN"), QStringLiteral("Primary Port of VYX"),
                                                    QStringLiteral("Emit signal")}),
                 lines);
        QCOMPARE(failoverCalls, failover);
    }

    // The stored list must be in port order, whatever order the reads ran in.
    void edidReadsLandInPortOrder_data()
    {
        QTest::addColumn<bool>("secondFirst");
        QTest::addColumn<unsigned char>("firstPortExit");
        QTest::addColumn<QList<st_edidDetail>>("stored");

        const QList<st_edidDetail> both = {{"1f2e3d", "DEL"}, {"4c5b6a", "SAM"}};
        QTest::newRow("port 1 read first") << false << static_cast<unsigned char>(0) << both;
        QTest::newRow("port 2 read first") << true << static_cast<unsigned char>(0) << both;
        // A failed port-1 read keeps its identifier, but its maker is stored as XX.
        QTest::newRow("failed read of port 1")
            << false << static_cast<unsigned char>(2) << QList<st_edidDetail>{{"1f2e3d", "XX"}, {"4c5b6a", "SAM"}};
    }

    void edidReadsLandInPortOrder()
    {
        QFETCH(bool, secondFirst);
        QFETCH(unsigned char, firstPortExit);
        QFETCH(QList<st_edidDetail>, stored);

        WmiTestBench bench;
        WmiController &wmi = bench.controller();
        // The answer is chosen by arg0, the port. Port 1 gets the DEL maker and the row's exit
        // code, port 2 gets SAM.
        bench.firmware().answer(GET_EDID_INFO_ON_HDMI_PORT_ID, [=](const g_wmi_args_t &args, wmi_output_t &output) {
            return args.arg0 == 1 ? edidAnswer(0x10, 0xAC, firstPortExit)(args, output)
                                  : edidAnswer(0x4C, 0x2D)(args, output);
        });
        MessageCapture log;
        // Set in port order, the pair queues both EDID reads, port 1 first, and the two steps run
        // them.
        if (!secondFirst) {
            wmi.setEdid(PRIMARY, QStringLiteral("1f2e3d"));
            wmi.setEdid(SECONDARY, QStringLiteral("4c5b6a"));
            bench.steps(2);
            QCOMPARE(bench.firmware().calls(), QStringList({"202:1", "202:2"}));
        } else {
            // Both identifiers known without a read request of their own, then the reads
            // come back the other way round.
            bench.directory().write(QStringLiteral("EDID.settings.xml"),
                                    "<EDIDInfo><Detail manufacture_name=\"XX\" EDID=\"old1\"/>"
                                    "<Detail manufacture_name=\"XX\" EDID=\"old2\"/></EDIDInfo>\n");
            // InitializeEDIDList then loads the two old entries. The stored result shows both
            // replaced by the new identifiers.
            QVERIFY(store()->readXML(XMLFileType::EDID_SETTINGS));
            wmi.InitializeEDIDList();
            wmi.setEdid(SECONDARY, QStringLiteral("4c5b6a"));
            wmi.setEdid(PRIMARY, QStringLiteral("1f2e3d"));
            // Urgent reads of port 2 and then port 1 make the answers arrive the other way round.
            wmi.invokeWMIcall(g_wmi_args_t{2, 0, 0, 0}, GET_EDID_INFO_ON_HDMI_PORT_ID, WmiC::PRIORITY_URGENT);
            wmi.invokeWMIcall(g_wmi_args_t{1, 0, 0, 0}, GET_EDID_INFO_ON_HDMI_PORT_ID, WmiC::PRIORITY_URGENT);
            bench.steps(2);
            QCOMPARE(bench.firmware().calls(), QStringList({"202:2", "202:1"}));
        }
        QCOMPARE(storedEdids(), stored);
        QVERIFY(log.contains(
            QStringLiteral("Edid details set for port [2] to : [4c5b6a] ------ manufacture name - [SAM]")));
        // Only rows with a failed port-1 read check critical messages, and there must be exactly
        // this one.
        if (firstPortExit != 0)
            QCOMPARE(log.messages(QtCriticalMsg),
                     QStringList{QStringLiteral("Failed - EDID method call is unsuccessful on port - 1")});
    }

    // Bytes 8 and 9 form a big-endian word: bit 15 is reserved, then three 5-bit letters, each
    // added to '@'. For 0x10AC, 00100 = 4 gives D, 00101 = 5 gives E, and 01100 = 12 gives L.
    void manufacturerId_data()
    {
        QTest::addColumn<int>("high"); // EDID byte 8
        QTest::addColumn<int>("low");  // EDID byte 9
        QTest::addColumn<QByteArray>("maker");

        QTest::newRow("DEL") << 0x10 << 0xAC << QByteArray("DEL");
        QTest::newRow("SAM") << 0x4C << 0x2D << QByteArray("SAM");
        QTest::newRow("GSM") << 0x1E << 0x6D << QByteArray("GSM");
        // A letter value of 0 gives '@' and 31 gives '_'. 0x8000 sets only the reserved bit, so
        // all three letters are 0.
        QTest::newRow("zero field") << 0x00 << 0x00 << QByteArray("@@@");
        QTest::newRow("the reserved top bit is not part of the id") << 0x80 << 0x00 << QByteArray("@@@");
        QTest::newRow("all bits") << 0xFF << 0xFF << QByteArray("___");
    }

    void manufacturerId()
    {
        QFETCH(int, high);
        QFETCH(int, low);
        QFETCH(QByteArray, maker);
        WmiTestBench bench;
        bench.firmware().answer(GET_EDID_INFO_ON_HDMI_PORT_ID, edidAnswer(quint8(high), quint8(low)));
        // The two steps run both reads. Both ports get the same answer, so only the first entry's
        // maker is checked.
        bench.controller().setEdid(PRIMARY, QStringLiteral("a"));
        bench.controller().setEdid(SECONDARY, QStringLiteral("b"));
        bench.steps(2);
        const QList<st_edidDetail> stored = storedEdids();
        QCOMPARE(stored.size(), 2);
        QCOMPARE(stored.at(0).manufacturer, maker);
    }

    void secondaryIdentifiers()
    {
        WmiTestBench bench;
        WmiController &wmi = bench.controller();
        MessageCapture log;
        // Without a primary identifier a secondary one means nothing.
        wmi.setEdid(SECONDARY, QStringLiteral("b"));
        // The secondary identifier set before any primary is ignored and logs no "Secondary Edid"
        // line.
        QVERIFY(wmi.getCurrentVyx().edidList.isEmpty());

        wmi.setEdid(PRIMARY, QStringLiteral("a"));
        wmi.setEdid(SECONDARY, QStringLiteral("a"));
        // An equal pair is logged but kept as two entries.
        QVERIFY(log.contains(QStringLiteral("Primary Edid is same as secondary edid")));
        QCOMPARE(wmi.getCurrentVyx().edidList, QList<QByteArray>({"a", "a"}));
        bench.steps(2);

        // A later secondary identifier replaces the second one, without new reads.
        wmi.setEdid(SECONDARY, QStringLiteral("c"));
        QCOMPARE(wmi.getCurrentVyx().edidList, QList<QByteArray>({"a", "c"}));
        // This step is an idle poll, so the replacement caused no third read.
        bench.steps(1);
        QCOMPARE(bench.firmware().calls(), QStringList({"202:1", "202:2", "203:1"}));
        QCOMPARE(
            linesStartingWith(log.messages(), {QStringLiteral("Primary Edid  -"), QStringLiteral("Secondary Edid  -")}),
            QStringList({QStringLiteral("Primary Edid  - [a] set to WMI Controller"),
                         QStringLiteral("Secondary Edid  - [a] set to WMI Controller"),
                         QStringLiteral("Secondary Edid  - [c] set to WMI Controller")}));
    }

    // Identifier pairs arrive from any host of the LAN: the pause before the reads must
    // not hold the thread that handles them, and a burst of pairs reads the displays once.
    void edidReadDelayNeverHoldsTheCaller()
    {
        // The bench's fast timing, with only the EDID pause raised to 3 s.
        WmiC::WmiTiming timing = WmiTestBench::immediate();
        timing.edidReadDelay = std::chrono::seconds(3);
        WmiTestBench bench({1, 1, 1, 1, 1, 0}, false, timing);
        WmiController &wmi = bench.controller();
        bench.firmware().answer(GET_EDID_INFO_ON_HDMI_PORT_ID, edidAnswer(0x10, 0xAC));
        const auto edidReads = [&bench] {
            return bench.firmware().calls().filter(QRegularExpression(QStringLiteral("^202:")));
        };

        QElapsedTimer held;
        held.start();
        // Three pairs in a row. If any setEdid waited out the pause, this loop alone would take 3
        // s or more.
        for (int pair = 0; pair < 3; ++pair) {
            wmi.setEdid(PRIMARY, QStringLiteral("a"));
            wmi.setEdid(SECONDARY, QStringLiteral("b"));
        }
        QVERIFY2(held.elapsed() < 3000, qPrintable(QStringLiteral("held %1 ms").arg(held.elapsed())));
        // The last pair is the one kept.
        QCOMPARE(wmi.getCurrentVyx().edidList, QList<QByteArray>({"a", "b"}));
        bench.steps(2);
        QVERIFY(edidReads().isEmpty()); // the displays get their moment first

        // The comma operator runs one step on every retry before checking. 30 s leaves room for
        // the 3 s pause on a slow machine.
        QTRY_VERIFY_WITH_TIMEOUT((bench.steps(1), edidReads().size() == 2), 30000);
        // Four more steps add no read, so the three pairs gave one read per port.
        bench.steps(4);
        QCOMPARE(edidReads(), QStringList({QStringLiteral("202:1"), QStringLiteral("202:2")}));
    }

    // The tool asks for persistent emulation moments after the secondary identifier; the
    // change reboots the player, so the reads of that identifier must be done and stored first.
    void aDisplayEmulationChangeWaitsForTheEdidReadsBeforeIt()
    {
        WmiC::WmiTiming timing = WmiTestBench::immediate();
        // A short pause, with the change queued as urgent right after the pair.
        timing.edidReadDelay = std::chrono::milliseconds(300);
        WmiTestBench bench({1, 1, 1, 1, 1, 0}, false, timing);
        WmiController &wmi = bench.controller();
        bench.firmware().answer(GET_EDID_INFO_ON_HDMI_PORT_ID, [](const g_wmi_args_t &args, wmi_output_t &output) {
            return args.arg0 == 1 ? edidAnswer(0x10, 0xAC)(args, output) : edidAnswer(0x4C, 0x2D)(args, output);
        });
        QList<st_edidDetail> storedAtTheChange;
        bench.firmware().answer(SET_DISPLAY_EMULATION_FOR_SWCTRL, [&](const g_wmi_args_t &, wmi_output_t &output) {
            // Snapshot of what is on disk at the moment the change reaches the firmware.
            storedAtTheChange = storedEdids();
            output.bytes[0] = 1; // refused, so the test machine is not asked to reboot
            return static_cast<unsigned char>(1);
        });
        const auto changeOrReads = [&bench] {
            return bench.firmware().calls().filter(QRegularExpression(QStringLiteral("^(202|506):")));
        };

        wmi.setEdid(PRIMARY, QStringLiteral("1f2e3d"));
        wmi.setEdid(SECONDARY, QStringLiteral("4c5b6a"));
        wmi.AddWMICallToEnablePersistentMode(WmiC::PRIORITY_URGENT);
        bench.steps(2);
        // Even though it is urgent, the change has not run while the reads still wait out the
        // pause.
        QVERIFY(changeOrReads().isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT((bench.steps(1), changeOrReads().size() == 3), 30000);
        QCOMPARE(changeOrReads(), (QStringList{"202:1", "202:2", "506:1"}));
        // Both identifiers and their makers were stored before the change ran.
        QCOMPARE(storedAtTheChange, (QList<st_edidDetail>{{"1f2e3d", "DEL"}, {"4c5b6a", "SAM"}}));
    }

    void displayEmulationAtStart_data()
    {
        // As the rows' log lines show, 505 reads byte 0 as an error, byte 1 as the SW value and
        // byte 2 as the BIOS value. 501 is the plain read, with the mode in byte 1.
        QTest::addColumn<int>("result505");
        QTest::addColumn<QList<int>>("block505"); // bytes 0 to 2
        QTest::addColumn<int>("result501");
        QTest::addColumn<int>("mode501"); // byte 1
        QTest::addColumn<int>("storedState");
        QTest::addColumn<int>("displayMode");
        QTest::addColumn<bool>("softwareControl");
        QTest::addColumn<QStringList>("lines");

        const auto fromBios = [](int bios, int state) {
            return QStringLiteral("Display Emulation value from BIOS : [%1], Display Emulation value from XML :[%2] ")
                .arg(bios)
                .arg(state);
        };
        const auto start = [](int mode) {
            return QStringLiteral("Display Emulation Value on service start from BIOS: %1").arg(mode);
        };
        const auto swValue = [](int value) { return QStringLiteral("Display SW Value : %1").arg(value); };
        const auto noSwValue = [](int code) {
            return QStringLiteral(
                       "Failed - Unable to get the Display Emulation mode for Software value. Error code - [%1]")
                .arg(code);
        };

        // BIOS value 3 with stored state 0: the mode is the BIOS value and software control is on.
        QTest::newRow("software control, BIOS persistent")
            << 0 << QList<int>{0, 2, 3} << 0 << 0 << 0 << 3 << true << QStringList{fromBios(3, 0), swValue(2)};
        // Stored state 2 gives mode 1 instead of the BIOS value.
        QTest::newRow("stored state 2 announces normal")
            << 0 << QList<int>{0, 2, 3} << 0 << 0 << 2 << 1 << true
            << QStringList{fromBios(3, 2), QStringLiteral("Display Emulation set to Normal via 506: 1"), swValue(2)};
        // Stored state 7 gives 3 even though the BIOS value is 1.
        QTest::newRow("stored state 7 announces persistent")
            << 0 << QList<int>{0, 2, 1} << 0 << 0 << 7 << 3 << true
            << QStringList{fromBios(1, 7), QStringLiteral("Display Emulation set to PERSISTENT via 506: 3"),
                           swValue(2)};
        // A BIOS value of 0 turns software control off. The mode then comes from 501's byte 1, and
        // stored state 2 no longer forces 1.
        QTest::newRow("BIOS value 0: the plain read decides")
            << 0 << QList<int>{0, 0, 0} << 0 << 3 << 2 << 3 << false
            << QStringList{fromBios(0, 2), noSwValue(0), start(3), swValue(0)};
        // A return of 0 with 5 in byte 0 still counts as failure. No BIOS line appears, and the
        // 501 line comes before the error line.
        QTest::newRow("error in byte 0: the plain read decides")
            << 0 << QList<int>{5, 0, 0} << 0 << 3 << 0 << 3 << false << QStringList{start(3), noSwValue(5)};
        QTest::newRow("505 fails: the plain read decides, the stored state does not")
            << 3 << QList<int>{3, 0, 0} << 0 << 3 << 2 << 3 << false
            << QStringList{QStringLiteral("Display Emulation call is failed from 505 - Error Code - [3]"), start(3)};
        // With both reads failing, the mode stays at 1.
        QTest::newRow("both fail: normal stays")
            << 3 << QList<int>{3, 0, 0} << 4 << 0 << 0 << 1 << false
            << QStringList{QStringLiteral("Display Emulation call is failed from 505 - Error Code - [3]"),
                           QStringLiteral("Display Emulation call is failed - Error Code - [4]")};
    }

    void displayEmulationAtStart()
    {
        QFETCH(int, result505);
        QFETCH(QList<int>, block505);
        QFETCH(int, result501);
        QFETCH(int, mode501);
        QFETCH(int, storedState);
        QFETCH(int, displayMode);
        QFETCH(bool, softwareControl);
        QFETCH(QStringList, lines);

        WmiTestBench bench;
        store()->setVyxCurrentConfigurationState(storedState);
        bench.firmware().answer(GET_DISPLAY_EMULATION_FOR_SWCTRL, [=](const g_wmi_args_t &, wmi_output_t &output) {
            for (int i = 0; i < block505.size(); ++i)
                output.bytes[i] = quint8(block505.at(i));
            return static_cast<unsigned char>(result505);
        });
        bench.firmware().answer(GET_DISPLAY_EMULATION_MODE_ID, [=](const g_wmi_args_t &, wmi_output_t &output) {
            output.bytes[0] = quint8(result501);
            output.bytes[1] = quint8(mode501);
            return static_cast<unsigned char>(result501);
        });
        MessageCapture log;
        // Runs both reads directly; no worker step is needed before checking.
        bench.controller().setWMIDisplayEmulationBySW();
        QCOMPARE(bench.controller().getCurrentVyx().displayMode, displayMode);
        QCOMPARE(bench.controller().getSWCallSupport(), softwareControl);
        QStringList messages = log.messages();
        // Drops the per-call lines, so only the decision lines are compared.
        messages.removeIf([](const QString &line) { return line.startsWith(QLatin1String("WMI Method ")); });
        QCOMPARE(messages, lines);
    }

    void configurationState_data()
    {
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("announced");
        QTest::addColumn<bool>("resumesPortCheck");

        // Indexed by stored state: 1, 3, 4, 5 and 6 are announced as themselves, and every other
        // state as 0.
        const int announcedFor[] = {0, 1, 0, 3, 4, 5, 6, 0, 0, 0, 0};
        for (int state = 0; state <= 10; ++state)
            QTest::addRow("state %d", state)
                << state << announcedFor[state] << (state == 1 || state == 2 || state == 5 || state == 7);
        // Handled apart from the loop, so announcedFor is never indexed with -1.
        QTest::newRow("negative") << -1 << 0 << false;
    }

    void configurationState()
    {
        QFETCH(int, stored);
        QFETCH(int, announced);
        QFETCH(bool, resumesPortCheck);
        WmiTestBench bench;
        store()->setVyxCurrentConfigurationState(stored);
        // A known display state, so the resume signal's argument can be checked against it.
        store()->setVyxDisplayState(WAIT_SECOND_PORT_DISCONNECTED);
        WmiController &wmi = bench.controller();
        QSignalSpy resume(&wmi, &WmiController::notifyPortManagerToStartPortStatus);
        wmi.SetVyxConfigurationState();
        wmi.SetCurrentDisplayState();
        QCOMPARE(wmi.getCurrentVyx().configState, announced);
        QCOMPARE(resume.count(), resumesPortCheck ? 1 : 0);
        if (resumesPortCheck)
            QCOMPARE(resume.at(0).at(0).toInt(), int(WAIT_SECOND_PORT_DISCONNECTED));
    }

    void stateZeroForgetsTheConfiguration()
    {
        WmiTestBench bench;
        WmiController &wmi = bench.controller();
        const ProgramDirectory &dir = bench.directory();
        wmi.setEdid(PRIMARY, QStringLiteral("a"));
        // Both files are written after setEdid, so the test can see whether state 0 deletes them.
        dir.write(QStringLiteral("EDID.settings.xml"), "<EDIDInfo/>\n");
        dir.write(QStringLiteral("PairedInfoDetails.xml"), "<PairedInfo/>\n");

        wmi.setVyxState(PARTIAL_CONFIG);
        QCOMPARE(wmi.getCurrentVyx().configState, int(PARTIAL_CONFIG));
        QVERIFY(dir.exists(QStringLiteral("EDID.settings.xml")));

        wmi.setVyxState(TOOL_STOPPED); // told states are kept as they are
        QCOMPARE(wmi.getCurrentVyx().configState, int(TOOL_STOPPED));

        // Forgetting sets state 0, clears the identifiers and deletes both files.
        wmi.setVyxState(NOT_CONFIGURED);
        QCOMPARE(wmi.getCurrentVyx().configState, 0);
        QVERIFY(wmi.getCurrentVyx().edidList.isEmpty());
        QVERIFY(!dir.exists(QStringLiteral("EDID.settings.xml")));
        QVERIFY(!dir.exists(QStringLiteral("PairedInfoDetails.xml")));
        // The identifiers are gone: a secondary one alone is ignored again.
        wmi.setEdid(SECONDARY, QStringLiteral("b"));
        QVERIFY(wmi.getCurrentVyx().edidList.isEmpty());
    }

    void applicationCallAnswers_data()
    {
        QTest::addColumn<int>("methodId");
        QTest::addColumn<int>("exitCode");      // returned by the firmware
        QTest::addColumn<QList<int>>("block");  // written by the firmware into bytes 0...
        QTest::addColumn<QList<int>>("answer"); // bytes 0... of the answer
        QTest::addColumn<QStringList>("warnings");

        QTest::newRow("the firmware's block goes back unchanged")
            << 204 << 0 << QList<int>{0, 2, 3} << QList<int>{0, 2, 3} << QStringList{};
        QTest::newRow("the firmware's error stays")
            << 205 << 2 << QList<int>{2, 0} << QList<int>{2, 0} << QStringList{};
        // Exit code 0xFF with no block: byte 0 carries the code, and byte 1 stays 0.
        QTest::newRow("a firmware that was not reached: its code in byte 0")
            << 206 << 0xFF << QList<int>{} << QList<int>{0xFF, 0} << QStringList{};
        // The controller replies with 22 in byte 0 and logs one warning naming the method.
        QTest::newRow("an unknown method: not supported in byte 0")
            << 999 << 0 << QList<int>{} << QList<int>{22, 0}
            << QStringList{QStringLiteral("NotSupport WMI Method NotSupport [999]")};
    }

    void applicationCallAnswers()
    {
        QFETCH(int, methodId);
        QFETCH(int, exitCode);
        QFETCH(QList<int>, block);
        QFETCH(QList<int>, answer);
        QFETCH(QStringList, warnings);

        WmiTestBench bench;
        bench.firmware().answer(methodId, [=](const g_wmi_args_t &, wmi_output_t &output) {
            for (int i = 0; i < block.size(); ++i)
                output.bytes[i] = quint8(block.at(i));
            return static_cast<unsigned char>(exitCode);
        });
        WmiController &wmi = bench.controller();
        QSignalSpy answers(&wmi, &WmiController::notifyWMICallOutput);
        MessageCapture log;
        wmi.invokeWMIcallForApplication(g_wmi_args_t{1, 0, 0, 0}, methodId);
        // The answer comes from the worker, so nothing is emitted before the step.
        QCOMPARE(answers.count(), 0);
        bench.steps(1);
        QCOMPARE(answers.count(), 1);
        // The signal carries the output block first and the method id second.
        QCOMPARE(answers.at(0).at(1).toInt(), methodId);
        const wmi_output_t output = answers.at(0).at(0).value<wmi_output_t>();
        for (int i = 0; i < answer.size(); ++i)
            QCOMPARE(int(output.bytes[i]), answer.at(i));
        QCOMPARE(log.messages(QtWarningMsg), warnings);
    }

    void withoutFailoverCallsAreAnsweredAtOnce()
    {
        WmiTestBench bench({1, 0, 1, 1, 1, 0});
        WmiController &wmi = bench.controller();
        QSignalSpy answers(&wmi, &WmiController::notifyWMICallOutput);
        // init still reports success.
        QCOMPARE(wmi.init(), 1);

        wmi.invokeWMIcallForApplication(g_wmi_args_t{1, 0, 0, 0}, GET_SYSTEM_HDMI_PORT_PROPERTY_ID);
        wmi.invokeWMIcallForApplication(g_wmi_args_t{1, 0, 0, 0}, GET_SYSTEM_HDMI_PORT_PROPERTY_ID);
        wmi.invokeWMIcallForLed(1, LedByte::POWER_LED_A, SET_UPDATE_LED_GROUP_ATTRIBUTE);
        // All three were answered during the calls themselves, in order and before any step, each
        // with 22 in byte 0.
        QCOMPARE(answers.count(), 3);
        const QList<int> methods = {GET_SYSTEM_HDMI_PORT_PROPERTY_ID, GET_SYSTEM_HDMI_PORT_PROPERTY_ID,
                                    SET_UPDATE_LED_GROUP_ATTRIBUTE};
        for (int i = 0; i < answers.count(); ++i) {
            QCOMPARE(answers.at(i).at(1).toInt(), methods.at(i));
            QCOMPARE(int(answers.at(i).at(0).value<wmi_output_t>().bytes[0]), 22);
        }
        // Service calls are not kept either: nothing is left for a step to run.
        wmi.SetConnectedPorts(WmiC::PRIORITY_URGENT);
        bench.steps(2);
        // No call is queued, and the two steps reach no firmware at all, not even an idle poll.
        QVERIFY(bench.firmware().calls().isEmpty());
        QCOMPARE(answers.count(), 3);
    }

    void initStartsTheWorkerAtItsPace()
    {
        WmiC::WmiTiming timing = WmiTestBench::immediate();
        timing.callInterval = std::chrono::milliseconds(100);
        WmiTestBench bench({1, 1, 1, 1, 1, 0}, false, timing);
        // One stored entry, so init loads ["e1"] as the identifier list.
        bench.directory().write(QStringLiteral("EDID.settings.xml"),
                                "<EDIDInfo><Detail manufacture_name=\"DEL\" EDID=\"e1\"/></EDIDInfo>\n");
        QVERIFY(store()->readXML(XMLFileType::EDID_SETTINGS));
        store()->setVyxCurrentConfigurationState(PRIMARY_EDID_STAGE);
        bench.firmware().setDisplay(1, true);
        WmiController &wmi = bench.controller();

        QElapsedTimer clock;
        clock.start();
        // init loads the identifiers from the store and keeps the stored configuration state.
        QCOMPARE(wmi.init(), 1);
        QCOMPARE(wmi.getCurrentVyx().edidList, QList<QByteArray>{"e1"});
        QCOMPARE(wmi.getCurrentVyx().configState, int(PRIMARY_EDID_STAGE));
        // The direct calls first, then the queue: the start-up polls and the switch,
        // which waits for a network.
        QTRY_VERIFY_WITH_TIMEOUT(bench.firmware().calls().size() >= 6, patience::busyMachineMs);
        // Stopping first freezes the call list before it is read.
        wmi.StopWMICallThread();
        const qint64 elapsed = clock.elapsed();
        const QStringList calls = bench.firmware().calls();
        // 505, 501 and 604 come from init itself; the polls come from the queue. The switch is
        // held back because the bench has no network.
        QCOMPARE(calls.mid(0, 6), QStringList({"505:1", "501:1", "604:1", "203:1", "203:1", "203:2"}));
        // Never faster than one queued call per period (the three direct calls aside).
        QVERIFY2(calls.size() - 3 <= elapsed / 100 + 1, qPrintable(QString::number(calls.size())));
    }

    void stoppingTheWorkerEndsItsPause()
    {
        WmiC::WmiTiming timing = WmiTestBench::immediate();
        // A one-minute pause between calls, so after the first poll the worker sits in its pause.
        timing.callInterval = std::chrono::minutes(1);
        WmiTestBench bench({1, 1, 1, 1, 1, 0}, false, timing);
        WmiController &wmi = bench.controller();
        wmi.StartWmiCallThread();
        QTRY_COMPARE_WITH_TIMEOUT(bench.firmware().calls(), QStringList{"203:1"}, patience::busyMachineMs);
        QElapsedTimer clock;
        clock.start();
        wmi.StopWMICallThread();
        // Stopping ends the pause well within the minute, and no further call is made.
        QVERIFY2(clock.elapsed() < 10000, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(bench.firmware().calls(), QStringList{"203:1"});
    }
};

QTEST_GUILESS_MAIN(TestWmiResults)
#include "tst_wmiresults.moc"
