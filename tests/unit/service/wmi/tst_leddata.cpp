// The LED group buffer: its fixed layout, the value ranges of the five LEDs, and the
// LED requests that reach the firmware through the WMI queue.

#include "messagecapture.h"
#include "wmi/leddata.h"
#include "wmitestbench.h"

#include <QTest>

#include <functional>

namespace {

// The buffer as created: header, then five LED groups (group id, two fixed bytes,
// value 0), 16 bytes a line.
const QByteArray goldenBuffer = QByteArray::fromHex("010000000105003d0000000000000000"   // 0
                                                    "09800003000000000000a00000000000"   // 16: power LED A, value at 28
                                                    "00000000000000000000000000000000"   // 32
                                                    "00000000000000000000000000000000"   // 48
                                                    "0000000000000000000000000b800004"   // 64: heartbeat LED C at 76
                                                    "000000000000a2000000000000000000"   // 80: value at 88
                                                    "000000000000000000000c8000020000"   // 96: LAN#1 at 106
                                                    "00000000a30000000000000000000000"   // 112: value at 118
                                                    "00000000000000000d80000200000000"   // 128: LAN#2 at 136
                                                    "0000a400000000000000000000000000"   // 144: value at 148
                                                    "0000000000000e800002000000000000"   // 160: WireLess# at 166
                                                    "a5000000000000000000000000000000"   // 176: value at 178
                                                    "00000000000000000000000000000000"   // 192
                                                    "00000000000000000000000000000000"   // 208
                                                    "00000000000000000000000000000000"   // 224
                                                    "00000000000000000000000000000000"); // 240

// Copies the golden buffer and overwrites one byte per pair, so goldenWith({{28, 2}}) is the
// golden buffer with byte 28 set to 2; char() cuts each value to a byte.
QByteArray goldenWith(QList<QPair<int, int>> values)
{
    QByteArray buffer = goldenBuffer;
    for (const auto &[offset, value] : values)
        buffer[offset] = char(value);
    return buffer;
}

using Setter = std::function<void(LEDData &, unsigned char)>;

} // namespace

// Lets a std::function serve as a QTest data column, as eachLedKeepsToItsRange_data needs.
Q_DECLARE_METATYPE(Setter)

class TestLedData : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A fresh shared instance for each test, so LED values set by one test, through the controller
    // or getInst(), do not carry into the next.
    void init() { LEDData::m_pInstance = std::make_shared<LEDData>(); }

    void theBufferStartsWithItsFixedLayout()
    {
        QCOMPARE(goldenBuffer.size(), 256);
        // A default-made LEDData must match the whole golden buffer, not only its LED bytes, with
        // the heartbeat colour at 0.
        QCOMPARE(LEDData().getLEDBytes().toHex(), goldenBuffer.toHex());
        QCOMPARE(LEDData().getHeartbeatLedColor(), static_cast<unsigned char>(0));
    }

    void eachLedKeepsToItsRange_data()
    {
        QTest::addColumn<Setter>("set");
        QTest::addColumn<int>("offset");
        QTest::addColumn<QList<int>>("accepted");

        QTest::newRow("power LED A") << Setter(&LEDData::setPowerLed_A) << 28 << QList<int>{1, 2};
        QTest::newRow("heartbeat LED C") << Setter(&LEDData::setHeartbeatLed_C) << 88 << QList<int>{0, 1, 2, 3};
        QTest::newRow("LAN#1") << Setter(&LEDData::setEthernetPortLed_1) << 118 << QList<int>{0, 1, 2, 3};
        QTest::newRow("LAN#2") << Setter(&LEDData::setEthernetPortLed_2) << 148 << QList<int>{0, 1, 2, 3};
        QTest::newRow("WireLess#") << Setter(&LEDData::setWireslessLed) << 178 << QList<int>{0, 1, 2, 3};
    }

    // For each candidate, a fresh LEDData is first set to 3 and the byte is read back. The
    // candidate then replaces that byte, or leaves it if out of range. Heartbeat with 4: 3 is
    // stored and 4 refused, so 3 is expected. Power LED A refuses 3, so before is its initial
    // byte, and only 1 and 2 change it. The whole buffer is compared, so no other byte may move.
    void eachLedKeepsToItsRange()
    {
        QFETCH(Setter, set);
        QFETCH(int, offset);
        QFETCH(QList<int>, accepted);
        for (int value : {0, 1, 2, 3, 4, 255}) {
            LEDData leds;
            set(leds, 3); // a known value that is in every range except the power LED's
            const int before = static_cast<unsigned char>(leds.getLEDBytes().at(offset));
            set(leds, static_cast<unsigned char>(value));
            const int expected = accepted.contains(value) ? value : before;
            QCOMPARE(leds.getLEDBytes().toHex(), goldenWith({{offset, expected}}).toHex());
        }
    }

    // Each setter call is read back at once; the last colour, 0, shows the heartbeat can return to
    // off.
    void heartbeatColour()
    {
        LEDData leds;
        for (int colour : {1, 2, 3, 0}) {
            leds.setHeartbeatLed_C(static_cast<unsigned char>(colour));
            QCOMPARE(int(leds.getHeartbeatLedColor()), colour);
        }
    }

    // The 257 and -255 rows show the range is checked before the value is cut to a byte: both
    // would read as 1, yet nothing changes. Offset 29 names no LED, yet the unchanged buffer is
    // still written.
    void requestsReachTheFirmware_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("byteNumber");
        QTest::addColumn<QByteArray>("sent");

        QTest::newRow("power LED A") << 2 << 28 << goldenWith({{28, 2}});
        QTest::newRow("power LED A out of range") << 3 << 28 << goldenBuffer;
        QTest::newRow("a value that reads as 1 once cut to a byte") << 257 << 28 << goldenBuffer;
        QTest::newRow("a negative value that reads as 1 once cut to a byte") << -255 << 88 << goldenBuffer;
        QTest::newRow("LED C amber") << 2 << 88 << goldenWith({{88, 2}});
        QTest::newRow("LAN#1") << 3 << 118 << goldenWith({{118, 3}});
        QTest::newRow("LAN#2") << 1 << 148 << goldenWith({{148, 1}});
        QTest::newRow("WireLess#") << 2 << 178 << goldenWith({{178, 2}});
        QTest::newRow("no such LED: the buffer goes out unchanged") << 1 << 29 << goldenBuffer;
    }

    void requestsReachTheFirmware()
    {
        QFETCH(int, value);
        QFETCH(int, byteNumber);
        QFETCH(QByteArray, sent);
        WmiTestBench bench;
        MessageCapture log;
        bench.controller().invokeWMIcallForLed(value, byteNumber, SET_UPDATE_LED_GROUP_ATTRIBUTE);
        // The first info message is the request's own line, logged when it is queued, before any
        // worker step.
        QCOMPARE(log.messages(QtInfoMsg).value(0),
                 QStringLiteral("invoke led data  inputdata = [%1] , bytenumber = [%2]").arg(value).arg(byteNumber));
        // One step makes exactly one "102:0" call, and what it hands over is the whole 256-byte
        // buffer with the request applied.
        bench.steps(1);
        QCOMPARE(bench.firmware().calls(), QStringList{"102:0"});
        QCOMPARE(bench.firmware().ledWrites().value(0).toHex(), sent.toHex());
    }

    // The first request goes out alone. The next three are pending together and leave as one more
    // 102 write, in which LAN#1 holds its last value 1, not 2, and LAN#2 holds 3; the second
    // step's call is "203:1".
    void requestsPendingTogetherGoOutInOneWriteOfTheBufferAsItIsThen()
    {
        WmiTestBench bench;
        WmiC::WmiController &wmi = bench.controller();
        wmi.invokeWMIcallForLed(1, LedByte::POWER_LED_A, SET_UPDATE_LED_GROUP_ATTRIBUTE);
        bench.steps(1);
        wmi.invokeWMIcallForLed(2, LedByte::LAN_PORT_1, SET_UPDATE_LED_GROUP_ATTRIBUTE);
        wmi.invokeWMIcallForLed(3, LedByte::LAN_PORT_2, SET_UPDATE_LED_GROUP_ATTRIBUTE);
        wmi.invokeWMIcallForLed(1, LedByte::LAN_PORT_1, SET_UPDATE_LED_GROUP_ATTRIBUTE);
        bench.steps(2);
        QCOMPARE(bench.firmware().calls(), QStringList({"102:0", "102:0", "203:1"}));
        QCOMPARE(bench.firmware().ledWrites(),
                 QList<QByteArray>({goldenWith({{28, 1}}), goldenWith({{28, 1}, {118, 1}, {148, 3}})}));
    }

    void ledCChangesOnlyWhenTheColourDiffers()
    {
        WmiTestBench bench;
        WmiC::WmiController &wmi = bench.controller();
        MessageCapture log;
        // Asking for the colour it already has queues nothing and logs nothing.
        wmi.slotTAddWMICallToChangeLed_C_Color(LED_OFF); // off already
        QVERIFY(log.messages().isEmpty());

        wmi.slotTAddWMICallToChangeLed_C_Color(LED_RED);
        // The log gives the colours as numbers: LED_OFF is 0 and LED_RED is 3.
        QCOMPARE(log.messages().mid(0, 2), QStringList({QStringLiteral("LED C::Previous State:: 0"),
                                                        QStringLiteral("LED C::Current State:: 3")}));
        wmi.slotTAddWMICallToChangeLed_C_Color(LED_RED);
        wmi.slotTAddWMICallToChangeLed_C_Color(LED_OFF);
        bench.steps(2);
        // Red and off again before the write ran: one write, of the last state.
        QCOMPARE(bench.firmware().calls(), QStringList({"102:0", "203:1"}));
        // Byte 88 is back to 0 in the single write, so the golden buffer itself goes out.
        QCOMPARE(bench.firmware().ledWrites(), QList<QByteArray>({goldenBuffer}));
        QCOMPARE(int(LEDData::getInst()->getHeartbeatLedColor()), 0);
    }
};

QTEST_GUILESS_MAIN(TestLedData)
#include "tst_leddata.moc"
