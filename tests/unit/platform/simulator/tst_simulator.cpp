// The simulated watchdog and WMI libraries: the bytes the service and the
// application read, the device state shared across processes, fault injection and
// the call log.

#include "protocol/wmirecords.h"
#include "simdevice.h"
#include "vesk_ledgroup.h"
#include "zentu_mavo_wdt.h"
#include "zentu_mavo_wmi.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <QTest>
#include <QThread>

#include <ctime>
#include <dlfcn.h>
#include <memory>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Method = unsigned char (*)(g_wmi_args_t *, wmi_output_t *);

// Pairs a method's return code with its output buffer; the buffer is value-initialized, so any
// byte a method leaves unwritten reads as zero, and call and displayEmulationMode overwrite the
// code with what the method returns.
struct Result {
    unsigned char code = 0xee;
    wmi_output_t output{};
};

// Packs up to four argument bytes into the WMI argument block and runs the method on it; omitted
// arguments are zero, so call(get_hpd_in_out_pin_state_on_hdmi_port, 2) passes {2, 0, 0, 0}.
Result call(Method method, uint8_t arg0, uint8_t arg1 = 0, uint8_t arg2 = 0, uint8_t arg3 = 0)
{
    g_wmi_args_t args{arg0, arg1, arg2, arg3};
    Result result;
    result.code = method(&args, &result.output);
    return result;
}

// get_display_emulation_mode takes only an output, so it cannot go through call; the tests read
// the mode in force at output byte 1.
Result displayEmulationMode()
{
    Result result;
    result.code = get_display_emulation_mode(&result.output);
    return result;
}

// The manufacturer id as the service derives it from an EDID base block.
QString makerId(const wmi_output_t &edid)
{
    // EDID bytes 8 and 9 form a big-endian pair holding three 5-bit letters in bits 14-10, 9-5 and
    // 4-0, and OR-ing 0x40 turns 1 into 'A'. For example, b8 = 0x5A and b9 = 0x6B give 22, (2 <<
    // 3) | 3 = 19 and 11, which read as "VSK".
    const uint8_t b8 = edid.bytes[8], b9 = edid.bytes[9];
    const char letters[3] = {char(0x40 | ((b8 >> 2) & 0x1f)), char(0x40 | ((b8 & 0x03) << 3) | (b9 >> 5)),
                             char(0x40 | (b9 & 0x1f))};
    return QString::fromLatin1(letters, 3);
}

// The text of the first display descriptor with the tag, up to its line feed.
QString descriptorText(const wmi_output_t &edid, uint8_t tag)
{
    // The four 18-byte descriptor slots of the base block start at 54, 72, 90 and 108. A display
    // descriptor opens with three zero bytes, then its tag, then a zero, and carries 13 text bytes
    // from offset 5.
    for (int offset : {54, 72, 90, 108}) {
        const uint8_t *d = edid.bytes + offset;
        if (d[0] == 0 && d[1] == 0 && d[2] == 0 && d[3] == tag && d[4] == 0) {
            QByteArray text(reinterpret_cast<const char *>(d + 5), 13);
            // The text stops at the first line feed, or takes all 13 bytes when there is none; a
            // name longer than 13 bytes therefore reads back as its first 13, as "A Name Of 13+"
            // below shows.
            return QString::fromLatin1(text.left(text.indexOf('\n') < 0 ? 13 : text.indexOf('\n')));
        }
    }
    // Returned when no slot carries the tag, so a failed comparison prints a readable value.
    return QStringLiteral("<none>");
}

// Monotonic time in nanoseconds, taken on either side of logged calls so that their stamps can be
// checked to fall between the two readings; the sum is done in 64 bits.
qint64 monotonicNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// RTLD_NOLOAD only finds the library if it is already loaded in this process and never loads a
// copy; the LED-group writer is then looked up by its symbol, and the result is null when either
// step fails.
vesk_set_ledgroup_attribute_fn ledGroupWrite()
{
    void *library = dlopen("libzentu_mavo_wmi.so.1", RTLD_NOW | RTLD_NOLOAD);
    return library ? reinterpret_cast<vesk_set_ledgroup_attribute_fn>(dlsym(library, VESK_LEDGROUP_WRITE_SYMBOL))
                   : nullptr;
}

} // namespace

// Each test starts from a fresh SimDevice with the WMI device open; the expected values are those
// of the default device, such as a display on port 1 and none on port 2.
class TestSimulator : public QObject
{
    Q_OBJECT

private:
    // Recreated by init before each test and reset by cleanup after it.
    std::unique_ptr<SimDevice> sim;

    // Runs vesk-simctl and returns what it printed; a nonzero status only warns, so the caller's
    // check on the text is what fails.
    QByteArray simctlOutput(const QStringList &arguments)
    {
        QByteArray output;
        const int status = sim->simctl(arguments, &output);
        if (status != 0)
            qWarning("vesk-simctl %s: status %d", qPrintable(arguments.join(QLatin1Char(' '))), status);
        return output;
    }

private Q_SLOTS:
    void init()
    {
        sim = std::make_unique<SimDevice>();
        // Each WMI call in the tests needs the device open, and after a boot or close_wmi_device
        // calls answer with code 3.
        QVERIFY(open_wmi_device() != 0);
    }

    void cleanup() { sim.reset(); }

    void readMethodsOnTheDefaultDevice_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<int>("port");
        QTest::addColumn<int>("code");
        QTest::addColumn<QList<int>>("bytes"); // expected output bytes 1, 2, 3 (-1: not looked at)

        // Port 1 has a display, port 2 none.
        QTest::newRow("hot-plug, display on port 1") << "hpd" << 1 << 0 << QList<int>{0x10, -1, -1};
        QTest::newRow("hot-plug, nothing on port 2") << "hpd" << 2 << 0 << QList<int>{0x01, -1, -1};
        // A missing port answers 1 and a port without a display answers 2, as the cec and edid
        // rows also show.
        QTest::newRow("hot-plug, no port 3") << "hpd" << 3 << 1 << QList<int>{-1, -1, -1};
        QTest::newRow("CEC addresses, port 1") << "cec" << 1 << 0 << QList<int>{0x10, 0x00, 4};
        QTest::newRow("CEC addresses, no display") << "cec" << 2 << 2 << QList<int>{-1, -1, -1};
        QTest::newRow("port properties") << "property" << 1 << 0 << QList<int>{2, 0x01, 0x03};
        QTest::newRow("display power") << "power" << 1 << 0 << QList<int>{1, -1, -1};
        QTest::newRow("EDID, no display") << "edid" << 2 << 2 << QList<int>{-1, -1, -1};
        QTest::newRow("display emulation for software control") << "swctrl" << 1 << 0 << QList<int>{0, 1, -1};
        QTest::newRow("capability report") << "capability" << 1 << 0 << QList<int>{0x02, 0x03, 0x05};
    }

    void readMethodsOnTheDefaultDevice()
    {
        QFETCH(QString, method);
        QFETCH(int, port);
        QFETCH(int, code);
        QFETCH(QList<int>, bytes);
        const QMap<QString, Method> methods = {
            {QStringLiteral("hpd"), get_hpd_in_out_pin_state_on_hdmi_port},
            {QStringLiteral("cec"), get_physical_and_logical_address_on_hdmi_port},
            {QStringLiteral("property"), get_system_hdmi_port_property},
            {QStringLiteral("power"), get_display_device_power_state},
            {QStringLiteral("edid"), get_EDID_info_on_hdmi_port},
            {QStringLiteral("swctrl"), get_display_emulation_for_swctrl},
            {QStringLiteral("capability"), get_platform_capability_report},
        };
        // methods.value returns null for an unknown name, so any new row needs its method added to
        // this map.
        const Result result = call(methods.value(method), uint8_t(port));
        QCOMPARE(int(result.code), code);
        // Output byte 0 repeats the return code, so the row's bytes start at output byte 1, and
        // bytes[i] is compared with output byte i + 1.
        QCOMPARE(int(result.output.bytes[0]), code);
        for (int i = 0; i < bytes.size(); ++i)
            if (bytes.at(i) >= 0)
                QCOMPARE(int(result.output.bytes[i + 1]), bytes.at(i));
    }

    void plugAndSwitchFollowTheControlTool()
    {
        // Switching to port 2 fails with 2 while nothing is plugged there and succeeds with 0 once
        // it is; after port 1 is unplugged, switching back fails and display.port stays at 2.
        QCOMPARE(int(call(switch_hdmi_display_to, 2).code), 2);
        QCOMPARE(sim->simctl({QStringLiteral("plug"), QStringLiteral("2")}), 0);
        QCOMPARE(int(call(get_hpd_in_out_pin_state_on_hdmi_port, 2).output.bytes[1]), 0x10);
        QCOMPARE(int(call(get_system_hdmi_port_property, 1).output.bytes[2]), 0x03);
        QCOMPARE(int(call(switch_hdmi_display_to, 2).code), 0);
        QCOMPARE(sim->state().value(QStringLiteral("display.port")), QStringLiteral("2"));

        QCOMPARE(sim->simctl({QStringLiteral("unplug"), QStringLiteral("1")}), 0);
        QCOMPARE(int(call(get_hpd_in_out_pin_state_on_hdmi_port, 1).output.bytes[1]), 0x01);
        QCOMPARE(int(call(switch_hdmi_display_to, 1).code), 2);
        QCOMPARE(sim->state().value(QStringLiteral("display.port")), QStringLiteral("2"));
        QVERIFY(simctlOutput({QStringLiteral("display")}).contains("display switched to: HDMI 2"));

        // There is no port 3, so plugging it is refused.
        QVERIFY(sim->simctl({QStringLiteral("plug"), QStringLiteral("3")}) != 0);
    }

    void powerAndVolumeAreKeptPerPort()
    {
        // Power 0 reads back as set, while state 7 is refused with 1; the volume is stored per
        // port as hdmi1.volume, and port 2, which has no display, answers 2.
        QCOMPARE(int(call(set_display_device_power_state, 1, 0).code), 0);
        QCOMPARE(int(call(get_display_device_power_state, 1).output.bytes[1]), 0);
        QCOMPARE(int(call(set_display_device_power_state, 1, 7).code), 1);
        QCOMPARE(int(call(set_display_device_audio_volume_state, 1, 35).code), 0);
        QCOMPARE(sim->state().value(QStringLiteral("hdmi1.volume")), QStringLiteral("35"));
        QCOMPARE(int(call(set_display_device_audio_volume_state, 2, 35).code), 2);
        QCOMPARE(int(call(set_cec_message_passing_through_buffer, 1, 0x44, 0x6d).code), 0);
        // cec.last holds the four argument bytes in hex, port first: {1, 0x44, 0x6d, 0} gives
        // "01446d00".
        QCOMPARE(sim->state().value(QStringLiteral("cec.last")), QStringLiteral("01446d00"));
        QCOMPARE(int(call(set_mavo_sw_control_mode, 1, 1).code), 0);
        QCOMPARE(sim->state().value(QStringLiteral("controller.sw_mode")), QStringLiteral("1"));
    }

    void displayEmulationChangeTakesEffectAtBoot()
    {
        QCOMPARE(int(displayEmulationMode().output.bytes[1]), 1);
        // Setting stores a mode for the next boot; the stored read gives the third argument byte
        // first, so set(1, 3, 2) reads back 2 and then 3, while the mode in force stays 1.
        QCOMPARE(int(call(set_display_emulation_for_swctrl, 1, 3, 2).code), 0);
        const Result stored = call(get_display_emulation_for_swctrl, 1);
        QCOMPARE(int(stored.output.bytes[1]), 2);
        QCOMPARE(int(stored.output.bytes[2]), 3);
        QCOMPARE(int(displayEmulationMode().output.bytes[1]), 1);

        QCOMPARE(sim->simctl({QStringLiteral("boot")}), 0);
        QCOMPARE(int(displayEmulationMode().code), 3); // the WMI device is closed after a boot
        QVERIFY(open_wmi_device() != 0);
        // After reopening, the mode stored before the boot, 3, is in force.
        QCOMPARE(int(displayEmulationMode().output.bytes[1]), 3);

        // The pair (2, 0) is refused with 1 while (1, 0) is taken; after the next boot mode 1 is
        // in force, and boot_count has counted both boots.
        QCOMPARE(int(call(set_display_emulation_for_swctrl, 1, 2, 0).code), 1);
        QCOMPARE(int(call(set_display_emulation_for_swctrl, 1, 1, 0).code), 0);
        QCOMPARE(sim->simctl({QStringLiteral("boot")}), 0);
        QVERIFY(open_wmi_device() != 0);
        QCOMPARE(int(displayEmulationMode().output.bytes[1]), 1);
        QCOMPARE(sim->state().value(QStringLiteral("boot_count")), QStringLiteral("2"));

        // The control tool stores a mode the same way; a mode the firmware does not know is refused.
        QCOMPARE(sim->simctl({QStringLiteral("emulation"), QStringLiteral("3")}), 0);
        // The mode stored through vesk-simctl shows at byte 2 of the stored read but is not in
        // force until the boot below.
        QCOMPARE(int(call(get_display_emulation_for_swctrl, 1).output.bytes[2]), 3);
        QCOMPARE(int(displayEmulationMode().output.bytes[1]), 1);
        QVERIFY(sim->simctl({QStringLiteral("emulation"), QStringLiteral("2")}) != 0);
        QCOMPARE(sim->simctl({QStringLiteral("boot")}), 0);
        QVERIFY(open_wmi_device() != 0);
        QCOMPARE(int(displayEmulationMode().output.bytes[1]), 3);
    }

    void edidBlocksCarryMakerNameAndSerial()
    {
        const Result port1 = call(get_EDID_info_on_hdmi_port, 1);
        QCOMPARE(int(port1.code), 0);
        const QByteArray header = QByteArray::fromHex("00ffffffffffff00");
        // A base block opens with the fixed 8-byte EDID header.
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(port1.output.bytes), 8), header);
        // The 128 bytes of a valid base block, its checksum byte included, sum to zero modulo 256;
        // uint8_t wraps each addition.
        uint8_t sum = 0;
        for (int i = 0; i < 128; ++i)
            sum = uint8_t(sum + port1.output.bytes[i]);
        QCOMPARE(int(sum), 0);
        QCOMPARE(makerId(port1.output), QStringLiteral("VSK"));
        QCOMPARE(descriptorText(port1.output, 0xfc), QStringLiteral("VeskView 24"));
        QCOMPARE(descriptorText(port1.output, 0xff), QStringLiteral("VV24-0001"));

        QCOMPARE(sim->simctl({QStringLiteral("set-edid"), QStringLiteral("1"), QStringLiteral("DEL"),
                              QStringLiteral("A Name Of 13+ chars"), QStringLiteral("S-1")}),
                 0);
        const Result generated = call(get_EDID_info_on_hdmi_port, 1);
        QCOMPARE(makerId(generated.output), QStringLiteral("DEL"));
        QCOMPARE(descriptorText(generated.output, 0xfc), QStringLiteral("A Name Of 13+"));
        QCOMPARE(descriptorText(generated.output, 0xff), QStringLiteral("S-1"));

        // A file in hexadecimal text, as a user copies it from a display's tools.
        QTemporaryFile file;
        QVERIFY(file.open());
        QByteArray block(reinterpret_cast<const char *>(port1.output.bytes), 128);
        file.write(block.toHex(' ') + "\n");
        file.close();
        // A file of the first block as space-separated hex is taken as is, and its maker reads
        // back as VSK again.
        QCOMPARE(sim->simctl({QStringLiteral("set-edid"), QStringLiteral("1"), file.fileName()}), 0);
        QCOMPARE(makerId(call(get_EDID_info_on_hdmi_port, 1).output), QStringLiteral("VSK"));
        // A maker id containing a digit is refused with a nonzero status.
        QVERIFY(sim->simctl({QStringLiteral("set-edid"), QStringLiteral("1"), QStringLiteral("D3L"),
                             QStringLiteral("x"), QStringLiteral("y")})
                != 0);
    }

    void ledGroupIsWrittenThroughTheProjectExport()
    {
        const vesk_set_ledgroup_attribute_fn write = ledGroupWrite();
        QVERIFY(write);
        // All other bytes stay zero; the leds listing reports these positions by offset, and the
        // assertions check four of them.
        QByteArray buffer(VESK_LEDGROUP_SIZE, '\0');
        buffer[28] = 1;
        buffer[88] = 3;
        buffer[118] = 2;
        buffer[148] = 0;
        buffer[178] = 1;
        wmi_output_t output{};
        QCOMPARE(int(write(reinterpret_cast<const unsigned char *>(buffer.constData()), VESK_LEDGROUP_SIZE, &output)),
                 0);
        const QByteArray shown = simctlOutput({QStringLiteral("leds")});
        QVERIFY2(shown.contains("power LED A   (byte 28):  1 applications well"), shown.constData());
        QVERIFY(shown.contains("heartbeat C   (byte 88):  3 red"));
        QVERIFY(shown.contains("LAN#1         (byte 118): 2 all reachable"));
        QVERIFY(shown.contains("WireLess#     (byte 178): 1 server not confirmed"));

        // The query returns the whole group, so byte 88 of its output holds the 3 written there.
        const Result query = call(query_ledgroup_attribute, 1);
        QCOMPARE(int(query.output.bytes[88]), 3);

        // A length of 255 is refused with 1, and the stored group stays the buffer written first,
        // compared as its full hex.
        QCOMPARE(int(write(reinterpret_cast<const unsigned char *>(buffer.constData()), 255, &output)), 1);
        QCOMPARE(sim->state().value(QStringLiteral("leds")), QString::fromLatin1(buffer.toHex()));
    }

    void forcedResultsReplaceCalls()
    {
        // Forcing result 7 with a count of 2 replaces exactly the next two calls: the code and
        // byte 0 become 7 and the payload is zero, and the third call answers for real with 0x10
        // again.
        QCOMPARE(sim->simctl({QStringLiteral("force"), QStringLiteral("get_hpd_in_out_pin_state_on_hdmi_port"),
                              QStringLiteral("7"), QStringLiteral("2")}),
                 0);
        for (int i = 0; i < 2; ++i) {
            const Result forced = call(get_hpd_in_out_pin_state_on_hdmi_port, 1);
            QCOMPARE(int(forced.code), 7);
            QCOMPARE(int(forced.output.bytes[0]), 7);
            QCOMPARE(int(forced.output.bytes[1]), 0);
        }
        QCOMPARE(int(call(get_hpd_in_out_pin_state_on_hdmi_port, 1).output.bytes[1]), 0x10);

        // Forced to 0, OpenWdtDevice fails on two calls in a row and only succeeds again once
        // "off" lifts the force.
        QCOMPARE(sim->simctl({QStringLiteral("force"), QStringLiteral("OpenWdtDevice"), QStringLiteral("0")}), 0);
        QVERIFY(!OpenWdtDevice());
        QVERIFY(!OpenWdtDevice());
        QCOMPARE(sim->simctl({QStringLiteral("force"), QStringLiteral("OpenWdtDevice"), QStringLiteral("off")}), 0);
        QVERIFY(OpenWdtDevice());

        // An unknown function is refused, and so is the value 300 for StopWdt.
        QVERIFY(sim->simctl({QStringLiteral("force"), QStringLiteral("no_such_function"), QStringLiteral("1")}) != 0);
        QVERIFY(sim->simctl({QStringLiteral("force"), QStringLiteral("StopWdt"), QStringLiteral("300")}) != 0);

        close_wmi_device();
        // Once closed, calls answer 3, as after a boot.
        QCOMPARE(int(call(get_hpd_in_out_pin_state_on_hdmi_port, 1).code), 3);
    }

    void watchdogIsExclusiveBetweenLivingProcesses()
    {
        QVERIFY(OpenWdtDevice());
        int acquired[2], release[2];
        QCOMPARE(::pipe(acquired), 0);
        QCOMPARE(::pipe(release), 0);
        // The child acquires the watchdog, reports the outcome over the acquired pipe, then blocks
        // reading release, so it still holds the claim while the parent tries; _exit keeps it from
        // running this process's exit handlers.
        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            WdtHandle handle = nullptr;
            const char ok = AcquireWdt(&handle) ? '1' : '0';
            [[maybe_unused]] ssize_t n = ::write(acquired[1], &ok, 1);
            char wait;
            n = ::read(release[0], &wait, 1);
            ::_exit(0);
        }
        char ok = 0;
        QCOMPARE(::read(acquired[0], &ok, 1), ssize_t(1));
        QCOMPARE(ok, '1');
        WdtHandle handle = nullptr;
        // While the child lives, acquiring fails and leaves the handle null.
        QVERIFY(!AcquireWdt(&handle));
        QVERIFY(!handle);

        // The holder ends without releasing: its claim dies with it.
        QCOMPARE(::write(release[1], "x", 1), ssize_t(1));
        QCOMPARE(::waitpid(child, nullptr, 0), child);
        // Once the child has exited, acquiring succeeds; a second acquire in the same process
        // returns the same handle; releasing works only once, and afterwards the status can no
        // longer be read.
        QVERIFY(AcquireWdt(&handle));
        WdtHandle again = nullptr;
        QVERIFY(AcquireWdt(&again));
        QCOMPARE(again, handle);
        QVERIFY(ReleaseWdt(handle));
        QVERIFY(!ReleaseWdt(handle));
        unsigned char status = 0;
        QVERIFY(!GetWdtStatus(handle, &status));
        for (int fd : {acquired[0], acquired[1], release[0], release[1]})
            ::close(fd);
    }

    void expiryIsLatchedUntilBoot()
    {
        QVERIFY(OpenWdtDevice());
        WdtHandle handle = nullptr;
        QVERIFY(AcquireWdt(&handle));
        // A timeout of 0 is refused and 1 s is accepted, after which the status reads 1.
        QVERIFY(!ReloadAndStartWdt(handle, 0));
        QVERIFY(ReloadAndStartWdt(handle, 1));
        unsigned char status = 0;
        QVERIFY(GetWdtStatus(handle, &status));
        QCOMPARE(int(status), 1);
        QVERIFY(simctlOutput({QStringLiteral("watchdog")}).contains("expired:              no"));
        // 1.3 s lets the 1-second timeout lapse with some slack.
        QThread::msleep(1300);
        QVERIFY(simctlOutput({QStringLiteral("watchdog")}).contains("expired:              yes"));
        // Reloading does not clear the expiry: wdt.expired stays 1 through stop and release, and
        // only the boot resets it and wdt.armed to 0.
        QVERIFY(ReloadAndStartWdt(handle, 60));
        QCOMPARE(sim->state().value(QStringLiteral("wdt.expired")), QStringLiteral("1"));
        QVERIFY(StopWdt(handle));
        QCOMPARE(sim->state().value(QStringLiteral("wdt.stopped")), QStringLiteral("1"));
        QVERIFY(ReleaseWdt(handle));
        QCOMPARE(sim->simctl({QStringLiteral("boot")}), 0);
        const QMap<QString, QString> state = sim->state();
        QCOMPARE(state.value(QStringLiteral("wdt.expired")), QStringLiteral("0"));
        QCOMPARE(state.value(QStringLiteral("wdt.armed")), QStringLiteral("0"));
    }

    void callLogLineFormat()
    {
        sim->clearCalls();
        const qint64 before = monotonicNs();
        QVERIFY(OpenWdtDevice());
        WdtHandle handle = nullptr;
        QVERIFY(AcquireWdt(&handle));
        QVERIFY(ReloadAndStartWdt(handle, 300));
        const qint64 after = monotonicNs();

        const QList<SimCallRecord> calls = sim->calls();
        // Open, acquire and reload are logged in that order, so index 1 is AcquireWdt, and its
        // handle output must match the handle argument of the reload.
        QCOMPARE(calls.size(), 3);
        const SimCallRecord &reload = calls.at(2);
        QCOMPARE(reload.function, QStringLiteral("ReloadAndStartWdt"));
        QCOMPARE(reload.arguments.value(QStringLiteral("seconds")), QStringLiteral("300"));
        QCOMPARE(reload.arguments.value(QStringLiteral("handle")), calls.at(1).outputs.value(QStringLiteral("handle")));
        // The true result of ReloadAndStartWdt is logged as 1.
        QCOMPARE(reload.result, 1);
        QCOMPARE(reload.pid, QCoreApplication::applicationPid());
        QVERIFY(reload.monotonicNs >= before && reload.monotonicNs <= after);
        QVERIFY(calls.at(0).monotonicNs <= calls.at(1).monotonicNs);
        // The wall time is UTC in ISO 8601 with six fractional digits.
        QVERIFY(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{6}Z$"))
                    .match(reload.wallTime)
                    .hasMatch());

        const Result hpd = call(get_hpd_in_out_pin_state_on_hdmi_port, 2);
        const SimCallRecord last = sim->calls().constLast();
        QCOMPARE(last.arguments.value(QStringLiteral("arg0")), QStringLiteral("2"));
        QCOMPARE(last.result, qint64(hpd.code));
        // out is the output bytes in hex: port 2 has no display, so code 0 and then 0x01 give
        // "00010000".
        QCOMPARE(last.outputs.value(QStringLiteral("out")), QStringLiteral("00010000"));

        QCOMPARE(sim->simctl({QStringLiteral("calls"), QStringLiteral("clear")}), 0);
        QVERIFY(sim->calls().isEmpty());
    }

    void severalProcessesShareOneDevice()
    {
        sim->clearCalls();
        constexpr int processes = 4;
        constexpr int rounds = 10;
        QList<QProcess *> children;
        for (int p = 0; p < processes; ++p) {
            // Parented to the test object, which deletes the processes with it; in the script,
            // "$0" is the vesk-simctl path passed after it.
            auto *child = new QProcess(this);
            // Each child toggles port 2 in a loop of separate vesk-simctl processes.
            child->start(
                QStringLiteral("sh"),
                {QStringLiteral("-c"),
                 QStringLiteral("for i in $(seq %1); do \"$0\" plug 2 && \"$0\" unplug 2 || exit 1; done").arg(rounds),
                 QStringLiteral(VESK_BIN_DIR "/vesk-simctl")});
            children.append(child);
        }
        // Meanwhile this process reads port 2 forty times, concurrently with the toggling.
        for (int i = 0; i < processes * rounds; ++i)
            call(get_hpd_in_out_pin_state_on_hdmi_port, 2);
        for (QProcess *child : children) {
            QVERIFY(child->waitForFinished(60000));
            QCOMPARE(child->exitCode(), 0);
        }

        const QList<SimCallRecord> calls = sim->calls();
        // Each round logs a plug and an unplug from a child and one hpd read from this process: 4
        // × 10 × 3 = 120 records.
        QCOMPARE(calls.size(), processes * rounds * 3);
        QHash<qint64, qint64> lastByPid;
        int hpdCalls = 0;
        for (const SimCallRecord &record : calls) {
            QVERIFY(record.monotonicNs > 0);
            // Stamps from one pid never go backwards; a pid not seen yet compares against 0.
            QVERIFY(record.monotonicNs >= lastByPid.value(record.pid));
            lastByPid[record.pid] = record.monotonicNs;
            if (record.function == QLatin1String("get_hpd_in_out_pin_state_on_hdmi_port")) {
                ++hpdCalls;
                // Every hpd read succeeds whatever the plug state; each child ends on unplug, so
                // port 2 ends disconnected and port 1 is untouched.
                QCOMPARE(record.result, 0);
            }
        }
        QCOMPARE(hpdCalls, processes * rounds);
        QCOMPARE(sim->state().value(QStringLiteral("hdmi2.connected")), QStringLiteral("0"));
        QCOMPARE(sim->state().value(QStringLiteral("hdmi1.connected")), QStringLiteral("1"));
    }

    void platformCodeFeedsTheFakeDmidecode()
    {
        // After "platform DIGUZ", the fake dmidecode prints a BIOS version that begins with that
        // code.
        QCOMPARE(sim->simctl({QStringLiteral("platform"), QStringLiteral("DIGUZ")}), 0);
        QProcess dmidecode;
        dmidecode.start(QStringLiteral("dmidecode"), {QStringLiteral("-s"), QStringLiteral("bios-version")});
        QVERIFY(dmidecode.waitForFinished(10000));
        QCOMPARE(dmidecode.readAllStandardOutput(), QByteArray("DIGUZ.86A.0042.2026.0101.1200\n"));

        // With --raw the string is stored exactly as given, leading space included.
        QCOMPARE(sim->simctl({QStringLiteral("platform"), QStringLiteral("--raw"), QStringLiteral(" zumik")}), 0);
        QCOMPARE(simctlOutput({QStringLiteral("platform")}), QByteArray(" zumik"));
    }
};

// Runs the tests under a QCoreApplication, without a GUI.
QTEST_GUILESS_MAIN(TestSimulator)
#include "tst_simulator.moc"
