// Platform identification from the BIOS version (through the fake dmidecode) and
// the WMI wrapper's library calls, against the simulated WMI library.

#include "commandrecord.h"
#include "messagecapture.h"
#include "programdirectory.h"
#include "protocol/ledrecords.h"
#include "settings/xmlreadwritecontrollerbase.h"
#include "simdevice.h"
#include "vesk_ledgroup.h"
#include "wmi/leddata.h"
#include "wmi/platformcode.h"
#include "wmi/vyxwmimethods.h"
#include "zentu_mavo_wmi.h"

#include <QTest>

#include <memory>

namespace {

// Log lines matching this are left out by messagesWithout before the platform messages are
// compared.
const QString storePathLine = QStringLiteral("Path : ");
// Appended to a platform code to make a whole BIOS version line, ending in its newline.
const QString biosSuffix = QStringLiteral(".86A.0042.2026.0101.1200\n");

// Expected log text: the fixed message followed by the platform code as the check read it.
QString line(const char *text, const QString &code)
{
    return QString::fromLatin1(text) + code;
}

} // namespace

class TestVyxWmiMethods : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<SimDevice> sim;
    std::unique_ptr<ProgramDirectory> dir;

private Q_SLOTS:
    // The failover list names ZUMIK and TIVOG, and the store is pointed at the program directory
    // before reading it. Check 1 follows this list: QOFEX is supported but gets 0 for failover,
    // while TIVOG gets 1.
    void initTestCase()
    {
        sim = std::make_unique<SimDevice>();
        dir = std::make_unique<ProgramDirectory>();
        dir->write(QStringLiteral("VyxPlayerFailover.xml"),
                   "<MavoPlayerFailoverCapability>\n <Platform>ZUMIK</Platform>\n <Platform>TIVOG</Platform>\n"
                   "</MavoPlayerFailoverCapability>\n");
        auto *store = dataB::XMLReadWriteControllerbase::Inst();
        store->setProgramDirectory(dir->path());
        QVERIFY(store->readXML(XMLFileType::FAILOVER_PLATFORMS));
    }

    // The program directory goes before the simulated device, the reverse of their creation.
    void cleanupTestCase()
    {
        dir.reset();
        sim.reset();
    }

    // The code is the first five bytes of the last line, newline included. "ZUMIK.86A.0042\n"
    // gives "ZUMIK". "ZUM\n" is only four bytes, so it keeps its newline. After a trailing empty
    // line only "\n" is left, and empty output gives an empty code.
    void platformCodeOfTheCommandOutput_data()
    {
        QTest::addColumn<QByteArray>("output");
        QTest::addColumn<QByteArray>("code");

        QTest::newRow("one line") << QByteArray("ZUMIK.86A.0042\n") << QByteArray("ZUMIK");
        QTest::newRow("no line end") << QByteArray("ZUMIK") << QByteArray("ZUMIK");
        QTest::newRow("last of several lines")
            << QByteArray("# dmidecode 3.4\nQOFEX.1\nZUMIK.2\n") << QByteArray("ZUMIK");
        QTest::newRow("short last line keeps its line end") << QByteArray("ZUMIK.1\nZUM\n") << QByteArray("ZUM\n");
        QTest::newRow("empty last line") << QByteArray("ZUMIK.1\n\n") << QByteArray("\n");
        QTest::newRow("nothing") << QByteArray() << QByteArray();
        // Read 1023 bytes at a time, a long line ends in its last piece.
        QTest::newRow("long last line") << QByteArray(1023, 'x') + "ZUMIKrest\n" << QByteArray("ZUMIK");
    }

    // Tested on the bytes alone, without setting a BIOS version in the simulated device.
    void platformCodeOfTheCommandOutput()
    {
        QFETCH(QByteArray, output);
        QFETCH(QByteArray, code);
        QCOMPARE(platformcode::fromBiosVersionOutput(output), code);
    }

    // Checks 0 to 5 are supported, failover, LEDs, server monitor, advanced and always on. The
    // codes in these rows outside the known platforms get 0 everywhere but check 4. DIGUZ and
    // PEXOD have check 5 instead of check 4, and differ only in watchdog driver type, 1 against 0.
    // Messages are compared word for word and in order.
    void platformChecks_data()
    {
        QTest::addColumn<QByteArray>("biosVersion");
        QTest::addColumn<QList<int>>("checks"); // checks 0 to 5
        QTest::addColumn<int>("driverType");
        QTest::addColumn<QStringList>("messages");

        const auto row = [](const char *name, const QByteArray &bios, QList<int> checks, int driver,
                            QStringList messages) { QTest::newRow(name) << bios << checks << driver << messages; };
        const QString zumik = QStringLiteral("ZUMIK");
        row("ZUMIK: LEDs and server monitor", zumik.toLatin1() + biosSuffix.toLatin1(), {1, 1, 1, 1, 1, 0}, 0,
            {line("Platfrom is supported. Current Platform - ", zumik),
             line("PlayerFailover is supported. Current Platform - ", zumik),
             line("Hardware LED is supported. Current Platform - ", zumik),
             line("Server Monitor is supported. Current Platform - ", zumik),
             line("Hardware Watchdodg is VYXWDT. Current Platform - ", zumik)});
        row("QOFEX: supported, no failover in the list", "QOFEX" + biosSuffix.toLatin1(), {1, 0, 0, 0, 1, 0}, 0,
            {line("Platfrom is supported. Current Platform - ", QStringLiteral("QOFEX")),
             line("PlayerFailover is not supported. Current Platform - ", QStringLiteral("QOFEX")),
             line("Hardware Watchdodg is VYXWDT. Current Platform - ", QStringLiteral("QOFEX"))});
        row("TIVOG: failover from the list", "TIVOG" + biosSuffix.toLatin1(), {1, 1, 0, 0, 1, 0}, 0,
            {line("Platfrom is supported. Current Platform - ", QStringLiteral("TIVOG")),
             line("PlayerFailover is supported. Current Platform - ", QStringLiteral("TIVOG")),
             line("Hardware Watchdodg is VYXWDT. Current Platform - ", QStringLiteral("TIVOG"))});
        // With check 4 at 0 the advanced-settings line reads NOT supported, and driver type 1 is
        // logged as the embedded-controller watchdog.
        row("DIGUZ: embedded-controller watchdog, always on", "DIGUZ" + biosSuffix.toLatin1(), {1, 0, 0, 0, 0, 1}, 1,
            {line("Platfrom is supported. Current Platform - ", QStringLiteral("DIGUZ")),
             line("PlayerFailover is not supported. Current Platform - ", QStringLiteral("DIGUZ")),
             line("AdvanceSetting is NOT supported. Current Platform - ", QStringLiteral("DIGUZ")),
             line("ALWAYS ENABLE WDT is Enable. Current Platform - ", QStringLiteral("DIGUZ")),
             line("Hardware Watchdodg is Vesk EC. Current Platform - ", QStringLiteral("DIGUZ"))});
        row("PEXOD: always on, library watchdog", "PEXOD" + biosSuffix.toLatin1(), {1, 0, 0, 0, 0, 1}, 0,
            {line("Platfrom is supported. Current Platform - ", QStringLiteral("PEXOD")),
             line("PlayerFailover is not supported. Current Platform - ", QStringLiteral("PEXOD")),
             line("AdvanceSetting is NOT supported. Current Platform - ", QStringLiteral("PEXOD")),
             line("ALWAYS ENABLE WDT is Enable. Current Platform - ", QStringLiteral("PEXOD")),
             line("Hardware Watchdodg is VYXWDT. Current Platform - ", QStringLiteral("PEXOD"))});
        row("lower case", "zumik" + biosSuffix.toLatin1(), {0, 0, 0, 0, 1, 0}, 0,
            {line("PlayerFailover is not supported. Current Platform - ", QStringLiteral("zumik")),
             line("Hardware Watchdodg is VYXWDT. Current Platform - ", QStringLiteral("zumik"))});
        // Only five bytes are taken, so the leading blank pushes the final K out; " ZUMI" matches
        // no known platform.
        row("leading blank", " ZUMIK" + biosSuffix.toLatin1(), {0, 0, 0, 0, 1, 0}, 0,
            {line("PlayerFailover is not supported. Current Platform - ", QStringLiteral(" ZUMI")),
             line("Hardware Watchdodg is VYXWDT. Current Platform - ", QStringLiteral(" ZUMI"))});
        row("short", "ZUM\n", {0, 0, 0, 0, 1, 0}, 0,
            {line("PlayerFailover is not supported. Current Platform - ", QStringLiteral("ZUM\n")),
             line("Hardware Watchdodg is VYXWDT. Current Platform - ", QStringLiteral("ZUM\n"))});
        row("empty", "", {0, 0, 0, 0, 1, 0}, 0,
            {line("PlayerFailover is not supported. Current Platform - ", QString()),
             line("Hardware Watchdodg is VYXWDT. Current Platform - ", QString())});
        row("several lines, the last counts", "Vendor text\nZUMIK" + biosSuffix.toLatin1(), {1, 1, 1, 1, 1, 0}, 0,
            {line("Platfrom is supported. Current Platform - ", zumik),
             line("PlayerFailover is supported. Current Platform - ", zumik),
             line("Hardware LED is supported. Current Platform - ", zumik),
             line("Server Monitor is supported. Current Platform - ", zumik),
             line("Hardware Watchdodg is VYXWDT. Current Platform - ", zumik)});
        // Only the last line counts, so the supported ZUMIK line before it has no effect.
        row("several lines, a later one unsupported", "ZUMIK" + biosSuffix.toLatin1() + "other\n", {0, 0, 0, 0, 1, 0},
            0,
            {line("PlayerFailover is not supported. Current Platform - ", QStringLiteral("other")),
             line("Hardware Watchdodg is VYXWDT. Current Platform - ", QStringLiteral("other"))});
    }

    void platformChecks()
    {
        QFETCH(QByteArray, biosVersion);
        QFETCH(QList<int>, checks);
        QFETCH(int, driverType);
        QFETCH(QStringList, messages);
        // Set in the simulated device before the checks; every call below reads it anew.
        sim->setBiosVersion(biosVersion);
        const std::shared_ptr<iVyxWmiInterface> wmi = VyxWmiMethods::Instance();
        CommandRecord::clear();
        MessageCapture log;
        QList<int> results;
        // Six checks here, one driver type and two out-of-range checks below make the nine
        // commands counted at the end; checks 6 and -1 return 0.
        for (int check = 0; check <= 5; ++check)
            results.append(wmi->CheckPlatformCapabilityWithBoardID(check));
        QCOMPARE(results, checks);
        QCOMPARE(wmi->GetPlatformWdtDriverTypeWithBoardID(), driverType);
        QCOMPARE(wmi->CheckPlatformCapabilityWithBoardID(6), 0);
        QCOMPARE(wmi->CheckPlatformCapabilityWithBoardID(-1), 0);
        QCOMPARE(log.messagesWithout(storePathLine), messages);
        // Every check asks the command anew, without a shell.
        QCOMPARE(CommandRecord::lines(), QStringList(9, QStringLiteral("dmidecode -s bios-version")));
    }

    // The simulated device is opened directly and port 2 plugged through simctl. Calls are cleared
    // after that, so only the three wrapper calls below are recorded, each reaching one library
    // function in the same order.
    void methodsReachTheLibrary()
    {
        const std::shared_ptr<iVyxWmiInterface> wmi = VyxWmiMethods::Instance();
        open_wmi_device();
        QCOMPARE(sim->simctl({QStringLiteral("plug"), QStringLiteral("2")}), 0);
        sim->clearCalls();
        g_wmi_args_t port2{2, 0, 0, 0};
        wmi_output_t output{};
        QCOMPARE(int(wmi->GetHpdStatusOnHdmi(&port2, &output)), 0);
        QCOMPARE(int(output.bytes[1]), 0x10);
        QCOMPARE(int(wmi->SwitchDisplayDeviceHdmiTo(&port2, &output)), 0);
        wmi_output_t mode{};
        QCOMPARE(int(wmi->GetDisplayEmulationMode(&port2, &mode)), 0);
        QCOMPARE(int(mode.bytes[1]), 1);
        QCOMPARE(sim->calledFunctions(),
                 QStringList({QStringLiteral("get_hpd_in_out_pin_state_on_hdmi_port"),
                              QStringLiteral("switch_hdmi_display_to"), QStringLiteral("get_display_emulation_mode")}));
        QCOMPARE(sim->calls().constLast().arguments.size(), 0); // the output block alone

        MessageCapture log;
        // Closing logs one line; afterwards the same HPD call returns 3 instead of 0.
        wmi->closeWMI();
        QCOMPARE(log.messages(), QStringList{QStringLiteral("Wmi Device Closed Successfully")});
        QCOMPARE(int(wmi->GetHpdStatusOnHdmi(&port2, &output)), 3);
    }

    // WriteLedGroup hands the whole buffer to the simulated library, which stores it as hex under
    // "leds". A 10-byte buffer, shorter than VESK_LEDGROUP_SIZE, is answered with 1.
    void ledGroupWriteUsesTheProjectExport()
    {
        auto wmi = std::static_pointer_cast<VyxWmiMethods>(VyxWmiMethods::Instance());
        open_wmi_device();
        QByteArray leds(VESK_LEDGROUP_SIZE, '\0');
        leds[88] = 2;
        wmi_output_t output{};
        QCOMPARE(int(wmi->WriteLedGroup(leds, &output)), 0);
        QCOMPARE(sim->state().value(QStringLiteral("leds")), QString::fromLatin1(leds.toHex()));
        QCOMPARE(int(wmi->WriteLedGroup(leds.left(10), &output)), 1);
    }

    // UpdateLedGroupAttribute, given zeroed args, calls only the write export and passes the
    // LEDData singleton's buffer as it stands.
    void ledGroupUpdateHandsOverTheServiceBuffer()
    {
        const std::shared_ptr<iVyxWmiInterface> wmi = VyxWmiMethods::Instance();
        open_wmi_device();
        LEDData::getInst()->setHeartbeatLed_C(LED_AMBER);
        LEDData::getInst()->setWireslessLed(LAN_ALL_REACHABLE);
        sim->clearCalls();
        g_wmi_args_t args{};
        wmi_output_t output{};
        QCOMPARE(int(wmi->UpdateLedGroupAttribute(&args, &output)), 0);
        QCOMPARE(int(output.bytes[0]), 0);
        QCOMPARE(sim->calledFunctions(), QStringList{QStringLiteral(VESK_LEDGROUP_WRITE_SYMBOL)});
        QCOMPARE(sim->state().value(QStringLiteral("leds")),
                 QString::fromLatin1(LEDData::getInst()->getLEDBytes().toHex()));
        QByteArray shown;
        QCOMPARE(sim->simctl({QStringLiteral("leds")}, &shown), 0);
        // The simulated device's own listing of the stored buffer shows the amber heartbeat value,
        // 2, at byte 88.
        QVERIFY2(shown.contains("heartbeat C   (byte 88):  2"), shown.constData());
    }
};

QTEST_GUILESS_MAIN(TestVyxWmiMethods)
#include "tst_vyxwmimethods.moc"
