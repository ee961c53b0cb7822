// The HDMI-CEC controller: requests it builds and the decoding of each result,
// from hand-made 256-byte outputs.

#include "hdmicec/hdmiceccontroller.h"
#include "logcapture.h"
#include "wirebytes.h"

#include <QTest>

#include <functional>

using hdmicec::HDMICECController;
using wirebytes::le;
using wirebytes::zeros;
using Command = std::function<void(HDMICECController &)>;
// Registers the std::function type with Qt's meta-type system, which QTest::addColumn and QFETCH
// need in order to carry a command through the data table.
Q_DECLARE_METATYPE(Command)

namespace {

// Puts blanks between ports, so {1, 2} gives "[1 2]" and an empty list gives "[]".
QString portsText(const QList<int> &ports)
{
    QStringList numbers;
    for (int port : ports)
        numbers.append(QString::number(port));
    return '[' + numbers.join(' ') + ']';
}

// Shortens a result to its first four bytes and its last byte in hex, e.g. "00213004..5a" for the
// CEC sample. The last byte is where output() places its 0x5a marker, so seeing it shows the whole
// buffer was carried.
QString outputText(const wmi_output_t &output)
{
    const QByteArray bytes(reinterpret_cast<const char *>(output.bytes), sizeof(output.bytes));
    return QString::fromLatin1(bytes.left(4).toHex()) + ".." + QString::fromLatin1(bytes.right(1).toHex());
}

// Every signal of the controller as one line, in emission order.
class ControllerRecord
{
public:
    // Connects a lambda to each controller signal. Connections to bare functors run directly
    // inside the emit, so lines holds the signals in exactly the order the controller emits them,
    // and each test reads it right after a single call.
    explicit ControllerRecord(HDMICECController &c)
    {
        using H = HDMICECController;
        auto add = [this](const QString &line) { lines.append(line); };
        // The argument struct is dumped byte for byte. The expected strings have eight hex digits,
        // the port byte first and the argument byte second, e.g. "02000000" for port 2.
        QObject::connect(&c, &H::notifyInvokeWMICall, [add](g_wmi_args_t a, int f) {
            const QByteArray args(reinterpret_cast<const char *>(&a), sizeof(a));
            add(QStringLiteral("invoke %1 %2").arg(f).arg(QString::fromLatin1(args.toHex())));
        });
        QObject::connect(&c, &H::notifyNumberOfHDMIPorts, [add](int n) { add("ports " + QString::number(n)); });
        QObject::connect(&c, &H::notifyHDMIPortsConnectedTODisplay,
                         [add](const QList<int> &p) { add("connected " + portsText(p)); });
        QObject::connect(&c, &H::notifyHDMICECSupported, [add](const QList<int> &p) { add("cec " + portsText(p)); });
        QObject::connect(&c, &H::notifyWMICommandOutput, [add](wmi_output_t o) { add("raw " + outputText(o)); });
        QObject::connect(&c, &H::notifyDisplayEmulationSWCtrl,
                         [add](wmi_output_t o) { add("emulation " + outputText(o)); });
        QObject::connect(&c, &H::notifyWMICommandErrorOutput, [add](int e) { add("error " + QString::number(e)); });
        // The text is quoted so that a trailing blank, as in '02 ', is visible in comparisons.
        QObject::connect(&c, &H::byteStreamtoFunctionCall, [add](const QString &t) { add("byteStream '" + t + "'"); });
        QObject::connect(&c, &H::notfyPhysicalAddressChanged, [add](const QString &a) { add("physical " + a); });
        QObject::connect(&c, &H::notifyLogicalAddressChanged, [add](int a) { add("logical " + QString::number(a)); });
        QObject::connect(&c, &H::notifyHpdInChanged, [add](int s) { add("hpdIn " + QString::number(s)); });
        QObject::connect(&c, &H::notifyHpdOutChanged, [add](int s) { add("hpdOut " + QString::number(s)); });
        QObject::connect(&c, &H::notifyDisplayDevicePowerStatusChanged,
                         [add](int s) { add("power " + QString::number(s)); });
        QObject::connect(&c, &H::notifyHumanReadableEDID, [add](const QString &t) { add("edid " + t); });
    }

    // Appended to by every connected lambda and compared whole against each row's expected list.
    QStringList lines;
};

// 256 bytes: the leading bytes given, a marker in the last byte, zeros between.
QByteArray output(const QByteArray &leading)
{
    // Pads to 256 bytes: a 4-byte lead gets 251 zeros and the marker, 4 + 251 + 1 = 256, which
    // results() checks before use. Byte 0 of each lead is the exit code.
    return leading + zeros(255 - int(leading.size())) + QByteArray("\x5a");
}

wmi_output_t toOutput(const QByteArray &bytes)
{
    wmi_output_t out{};
    // Copies at most the array's size; a shorter input leaves the rest zero from the value
    // initialisation above.
    std::memcpy(out.bytes, bytes.constData(), std::min<size_t>(bytes.size(), sizeof(out.bytes)));
    return out;
}

// An 18-byte display descriptor; `text` is its 13-byte field as the display stores it.
QByteArray descriptor(quint8 tag, const QByteArray &text, quint8 reserved = 0)
{
    // The three leading zero bytes need the explicit length, because a literal starting with NUL
    // would otherwise read as empty. 3 + tag + reserved + 13 text bytes = 18; short text is padded
    // with blanks and longer text is cut at 13.
    return QByteArray("\0\0\0", 3) + char(tag) + char(reserved) + text.left(13)
           + QByteArray(13 - qMin<int>(13, text.size()), ' ');
}

// A descriptor text as displays write it: the text, a line feed, then blanks.
QByteArray descriptorText(const QByteArray &text)
{
    // A 13-byte text fills the field and gets no line feed. "CFV9N97" becomes 8 bytes, and
    // descriptor() then adds 5 blanks.
    return text.size() >= 13 ? text : text + '\n';
}

// An EDID base block in the first 128 bytes of a result (byte 0 doubles as exit code 0).
QByteArray edid(const QList<QByteArray> &descriptors, const QByteArray &manufacturer = "\x10\xac",
                const QByteArray &serial = QByteArray("\x78\x56\x34\x12", 4))
{
    // Lays out bytes 0 to 15: the 8-byte EDID header, two manufacturer bytes, two product bytes
    // and four serial bytes, then zeros up to offset 54, where the four 18-byte descriptors start;
    // 54 + 72 + 2 = 128. The default serial 78 56 34 12 reads little-endian as 0x12345678, the
    // 305419896 expected when no serial descriptor is found.
    QByteArray block = QByteArray("\x00\xff\xff\xff\xff\xff\xff\x00", 8) + manufacturer + QByteArray("\xa0\x41", 2)
                       + serial + zeros(54 - 16);
    // Unused slots get a tag-0x10 descriptor with zero text, which no row expects the name or
    // serial lookup to take.
    for (int i = 0; i < 4; ++i)
        block += i < descriptors.size() ? descriptors.at(i) : descriptor(0x10, zeros(13));
    block += zeros(2); // extension count and checksum
    return output(block);
}

// The name (0xFC) and serial string (0xFF) descriptors as the rows pass them. rangeLimits is a
// 0xFD descriptor whose bytes are not text; it is placed ahead of the name so the lookup must pass
// over it.
const QByteArray monitorName = descriptor(0xFC, descriptorText("DELL P2419H"));
const QByteArray serialString = descriptor(0xFF, descriptorText("CFV9N97"));
const QByteArray rangeLimits = descriptor(0xFD, QByteArray("\x38\x4c\x1e\x53\x11\x00\x0a\x20\x20\x20\x20\x20\x20", 13));

// The single EDID signal carries all three fields in one string separated by line feeds. The maker
// defaults to the letters the rows expect for the default manufacturer bytes.
QString edidLine(const QString &name, const QString &serial, const QString &maker = "DEL")
{
    return "edid Product Name    : " + name + "\nSerial Number    : " + serial + "\nManufacturer ID    : " + maker;
}

// Logged ahead of the product-name line only when no descriptor matches; the name then becomes
// "XX".
const QString noNameLog = QStringLiteral(
    "Get Monitor Descriptor Data is returned as 0, default name to XX to manufacture name");

// Sample result of each method that decodes something, with its decoded lines
// ahead of the error code.
struct Sample {
    // The number onWMIOutput receives, which selects the decoder.
    int method;
    // The first result bytes; byte 0 is the exit code.
    QByteArray leading;
    // The value lines the method emits; where they fall between the raw and error lines is left to
    // expectedLines().
    QStringList decoded;
};

// Each lead starts with exit code 0, which everyExitCode overwrites. Methods 205 and 207 to 209
// decode nothing, and 505 lists nothing because its whole result is checked as the emulation line.
const QList<Sample> samples = {
    {201, QByteArray("\x00\x21\x30\x04", 4), {"physical 2.1.3.0", "logical 4"}},
    {203, QByteArray("\x00\x10", 2), {"hpdIn 1", "hpdOut 0"}},
    {204, QByteArray("\x00\x02\x03\x01", 4), {"ports 2", "cec [1]", "connected [1 2]"}},
    {205, QByteArray("\x00", 1), {}},
    {206, QByteArray("\x00\x01", 2), {"power 1"}},
    {207, QByteArray("\x00", 1), {}},
    {208, QByteArray("\x00", 1), {}},
    {209, QByteArray("\x00", 1), {}},
    {505, QByteArray("\x00\x01\x03", 3), {}},
};

// The order in which a result's signals arrive, for a result with exit code `code`.
QStringList expectedLines(const Sample &sample, const QByteArray &bytes, int code)
{
    // Built from the altered bytes, so the raw and emulation lines show the overwritten exit code.
    const QString raw = "raw " + outputText(toOutput(bytes));
    const QString error = "error " + QString::number(code);
    // The order per method, as the results rows also show: 201, 203 and 206 emit raw, then decoded
    // values, then error; 204 decodes first; 505 emits the error before the emulation line and no
    // raw line; every other listed method emits only the error.
    switch (sample.method) {
    case 201:
    case 203:
    case 206: return QStringList{raw} + sample.decoded + QStringList{error};
    case 204: return sample.decoded + QStringList{raw, error};
    case 505: return {error, "emulation " + outputText(toOutput(bytes))};
    default: return {error};
    }
}

} // namespace

class TestHdmiCecController : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each row pairs a call with the signals and log lines it must produce. No result is fed back,
    // so only the request side shows.
    void requests_data()
    {
        QTest::addColumn<Command>("command");
        QTest::addColumn<QStringList>("emitted");
        QTest::addColumn<QStringList>("logs");

        QTest::newRow("switch input on port 2")
            << Command([](auto &c) { c.onInvokeWMICall(207, 2, 0); })
            << QStringList{"byteStream '02 '", "invoke 207 02000000"} << QStringList{"WMI Method Invoked 207"};
        QTest::newRow("CEC addresses on port 1")
            << Command([](auto &c) { c.onInvokeWMICall(201, 1, 0); })
            << QStringList{"byteStream '01 '", "invoke 201 01000000"} << QStringList{"WMI Method Invoked 201"};
        QTest::newRow("command without a method")
            << Command([](auto &c) { c.onInvokeWMICall(0, 1, 0); })
            << QStringList{"byteStream '01 '", "invoke 0 01000000"} << QStringList{"WMI Method Invoked 0"};
        // Port 0x11f and argument 0x205 are cut to their low bytes 0x1f and 0x05, which fill the
        // first two argument bytes; the other two stay zero.
        QTest::newRow("port and argument taken as one byte each")
            << Command([](auto &c) { c.onInvokeWMICall(206, 0x11f, 0x205); })
            << QStringList{"byteStream '01f '", "invoke 206 1f050000"} << QStringList{"WMI Method Invoked 206"};
        // The port-properties and emulation requests send the fixed argument bytes 01 00 00 00,
        // emit no byteStream line and log nothing.
        QTest::newRow("HDMI port properties") << Command([](auto &c) { c.onGetDisplayHDMIProperties(); })
                                              << QStringList{"invoke 204 01000000"} << QStringList{};
        QTest::newRow("display emulation under software control")
            << Command([](auto &c) { c.getDisplayEmulationBySWCTRL(); }) << QStringList{"invoke 505 01000000"}
            << QStringList{};
    }

    // The record and the log capture are set up before the call, so nothing it emits or logs is
    // missed.
    void requests()
    {
        QFETCH(Command, command);
        QFETCH(QStringList, emitted);
        QFETCH(QStringList, logs);
        HDMICECController controller;
        ControllerRecord record(controller);
        LogCapture log;
        command(controller);
        QCOMPARE(record.lines, emitted);
        QCOMPARE(LogCapture::messages(), logs);
    }

    void results_data()
    {
        QTest::addColumn<int>("method");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("emitted");
        QTest::addColumn<QStringList>("logs");

        // The decoded parameter fills the emitted column, so it holds every expected line, raw and
        // error included, not only decoded values.
        auto row = [](const char *name, int method, const QByteArray &bytes, const QStringList &decoded,
                      const QStringList &logs = {}) { QTest::newRow(name) << method << bytes << decoded << logs; };
        // Kept for the ignored-method rows, so those rows are given bytes that method 201 would
        // decode.
        const QByteArray cec = output(QByteArray("\x00\x21\x30\x04", 4));
        row("CEC addresses", 201, cec, {"raw 00213004..5a", "physical 2.1.3.0", "logical 4", "error 0"});
        row("CEC root address", 201, output(QByteArray("\x00\x10\x00\x0f", 4)),
            {"raw 0010000f..5a", "physical 1.0.0.0", "logical 15", "error 0"});
        row("hot-plug in only", 203, output(QByteArray("\x00\x10", 2)),
            {"raw 00100000..5a", "hpdIn 1", "hpdOut 0", "error 0"});
        // The high nibble of byte 1 is hot-plug in and the low nibble is hot-plug out, so 0x2f
        // gives 2 and 15.
        row("hot-plug both nibbles", 203, output(QByteArray("\x00\x2f", 2)),
            {"raw 002f0000..5a", "hpdIn 2", "hpdOut 15", "error 0"});
        // Byte 1 is the port count, byte 2 the connected mask and byte 3 the CEC mask, with bit n
        // meaning port n + 1. So 0x03 sets bits 0 and 1, giving [1 2], and 0x01 gives [1].
        row("port properties", 204, output(QByteArray("\x00\x02\x03\x01", 4)),
            {"ports 2", "cec [1]", "connected [1 2]", "raw 00020301..5a", "error 0"});
        // Only bits 0 to 6 are read. 0x80 therefore gives no connected port, and 0xff gives ports
        // 1 to 7, more than the count of 2 in byte 1.
        row("port properties, bit 7 not read", 204, output(QByteArray("\x00\x02\x80\xff", 4)),
            {"ports 2", "cec [1 2 3 4 5 6 7]", "connected []", "raw 000280ff..5a", "error 0"});
        row("port properties, no ports", 204, output(QByteArray("\x00\x00\x00\x00", 4)),
            {"ports 0", "cec []", "connected []", "raw 00000000..5a", "error 0"});
        row("display power on", 206, output(QByteArray("\x00\x01", 2)), {"raw 00010000..5a", "power 1", "error 0"});
        row("display power off", 206, output(QByteArray("\x00\x00", 2)), {"raw 00000000..5a", "power 0", "error 0"});
        for (const int method : {205, 207, 208, 209})
            QTest::addRow("error only for %d", method)
                << method << output(QByteArray("\x00", 1)) << QStringList{"error 0"} << QStringList{};
        row("display emulation: error first, then the whole result", 505, output(QByteArray("\x00\x01\x03", 3)),
            {"error 0", "emulation 00010300..5a"});
        // Method 601 emits its raw line and no error line, whatever byte 0 holds.
        row("capability report: raw only", 601, output(QByteArray("\x07\x01", 2)), {"raw 07010000..5a"});
        // Unlisted methods emit nothing and log nothing, even though cec would decode under 201.
        for (const int method : {0, 101, 102, 210, 501, 506, 604})
            QTest::addRow("method %d is ignored", method) << method << cec << QStringList{} << QStringList{};

        const QString dell = QStringLiteral("DELL P2419H");
        // An EDID result emits the combined line first, then raw and error, and logs the name and
        // serial. The 0xFD descriptor in slot one is skipped.
        row("EDID with name and serial descriptors", 202, edid({rangeLimits, monitorName, serialString}),
            {edidLine(dell, "CFV9N97"), "raw 00ffffff..5a", "error 0"},
            {"Product Name : DELL P2419H", "Serial Number : CFV9N97"});
        row("EDID name filling all 13 bytes", 202, edid({descriptor(0xFC, "ABCDEFGHIJKLM"), serialString}),
            {edidLine("ABCDEFGHIJKLM", "CFV9N97"), "raw 00ffffff..5a", "error 0"},
            {"Product Name : ABCDEFGHIJKLM", "Serial Number : CFV9N97"});
        // The signal trims blanks on both sides and drops the line feed, while the log keeps the
        // leading and trailing blanks up to the line feed.
        row("EDID name with padding blanks before the line feed", 202,
            edid({descriptor(0xFC, "  LG TV   \n"), serialString}),
            {edidLine("LG TV", "CFV9N97"), "raw 00ffffff..5a", "error 0"},
            {"Product Name :   LG TV   ", "Serial Number : CFV9N97"});
        row("EDID without name descriptor", 202, edid({serialString}),
            {edidLine("XX", "CFV9N97"), "raw 00ffffff..5a", "error 0"},
            {noNameLog, "Product Name : XX", "Serial Number : CFV9N97"});
        // An empty text still counts as a found name: the name is empty, and neither the "XX"
        // fallback nor its log appears.
        row("EDID name descriptor with empty text", 202, edid({descriptor(0xFC, "\n"), serialString}),
            {edidLine("", "CFV9N97"), "raw 00ffffff..5a", "error 0"}, {"Product Name : ", "Serial Number : CFV9N97"});
        // Only the first 0xFC descriptor is taken. With no 0xFF descriptor, the serial is the
        // header's number, 305419896.
        row("EDID first matching descriptor wins", 202,
            edid({descriptor(0xFC, descriptorText("FIRST")), descriptor(0xFC, descriptorText("SECOND"))}),
            {edidLine("FIRST", "305419896"), "raw 00ffffff..5a", "error 0"},
            {"Product Name : FIRST", "Serial Number : 305419896"});
        // A nonzero byte 4 keeps a descriptor from matching even when it has the right tag.
        row("EDID descriptor with a reserved byte set is not a match", 202,
            edid({descriptor(0xFC, descriptorText("NOPE"), 1)}),
            {edidLine("XX", "305419896"), "raw 00ffffff..5a", "error 0"},
            {noNameLog, "Product Name : XX", "Serial Number : 305419896"});
        row("EDID without serial descriptor", 202, edid({monitorName}),
            {edidLine(dell, "305419896"), "raw 00ffffff..5a", "error 0"},
            {"Product Name : DELL P2419H", "Serial Number : 305419896"});
        // Serial bytes 00 00 00 80 read little-endian as 0x80000000, which is printed as a signed
        // 32-bit value, -2147483648.
        row("EDID negative numeric serial", 202, edid({monitorName}, "\x10\xac", QByteArray("\0\0\0\x80", 4)),
            {edidLine(dell, "-2147483648"), "raw 00ffffff..5a", "error 0"},
            {"Product Name : DELL P2419H", "Serial Number : -2147483648"});
        row("EDID manufacturer letters", 202, edid({monitorName, serialString}, "\x4c\x2d"),
            {edidLine(dell, "CFV9N97", "SAM"), "raw 00ffffff..5a", "error 0"},
            {"Product Name : DELL P2419H", "Serial Number : CFV9N97"});
        // The characters '<', '>' and '&' are removed from both texts, in signal and log alike, so
        // "<b>X</b>&lt;" becomes "bX/blt;".
        row("EDID markup is shown as plain text", 202,
            edid({descriptor(0xFC, descriptorText("<b>X</b>&lt;")), descriptor(0xFF, descriptorText("<img src=a>"))}),
            {edidLine("bX/blt;", "img src=a"), "raw 00ffffff..5a", "error 0"},
            {"Product Name : bX/blt;", "Serial Number : img src=a"});
        // Carriage return, tab, 0x01, bytes 0x80 and above, and NUL are all dropped without ending
        // the text, so the D after the NUL is kept; the line feed ends it.
        row("EDID control and 8-bit bytes are dropped", 202,
            edid({descriptor(0xFC, QByteArray("A\rB\tC\x01\x80\xff\0D\n", 11)), serialString}),
            {edidLine("ABCD", "CFV9N97"), "raw 00ffffff..5a", "error 0"},
            {"Product Name : ABCD", "Serial Number : CFV9N97"});
    }

    void results()
    {
        QFETCH(int, method);
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, emitted);
        QFETCH(QStringList, logs);
        // Guards the row helpers: every result must be exactly 256 bytes before it is converted.
        QCOMPARE(bytes.size(), 256);

        HDMICECController controller;
        ControllerRecord record(controller);
        LogCapture log;
        // One call per row; the method number alone chooses what is decoded and emitted.
        controller.onWMIOutput(toOutput(bytes), method);
        QCOMPARE(record.lines, emitted);
        QCOMPARE(LogCapture::messages(), logs);
    }

    // Exit codes of the firmware methods (0 success, the rest errors; 255 stands
    // for the codes the window calls reserved).
    void everyExitCode_data()
    {
        QTest::addColumn<int>("code");
        for (const int code : {0, 22, 226, 227, 228, 229, 230, 231, 232, 239, 1, 255})
            QTest::addRow("exit code %d", code) << code;
    }

    // Each sample gets a fresh controller, so errorCode() reflects only that result.
    void everyExitCode()
    {
        QFETCH(int, code);
        for (const Sample &sample : samples) {
            QByteArray bytes = output(sample.leading);
            // Overwrites only the exit code in byte 0; the bytes after it stay as in the sample.
            bytes[0] = char(code);
            HDMICECController controller;
            ControllerRecord record(controller);
            controller.onWMIOutput(toOutput(bytes), sample.method);
            // The decoders still run on the other bytes; the code reaches the window once.
            QCOMPARE(record.lines, expectedLines(sample, bytes, code));
            // The accessor keeps the same code the error signal carried.
            QCOMPARE(controller.errorCode(), code);
        }

        QByteArray failedEdid = edid({monitorName, serialString});
        failedEdid[0] = char(code);
        HDMICECController controller;
        ControllerRecord record(controller);
        controller.onWMIOutput(toOutput(failedEdid), 202);
        // An EDID result whose byte 0 is not zero still emits three lines, with the error last.
        QCOMPARE(record.lines.size(), 3);
        QCOMPARE(record.lines.last(), "error " + QString::number(code));

        // The capability report carries no exit code for the window.
        record.lines.clear();
        // The same controller is reused; clearing the lines first makes the count cover only the
        // 601 result.
        controller.onWMIOutput(toOutput(failedEdid), 601);
        QCOMPARE(record.lines.size(), 1);
        QVERIFY(record.lines.first().startsWith("raw "));
    }

    void lastResultsAreKept()
    {
        HDMICECController controller;
        // Before any result, the accessors give zero, an empty address and an empty port list.
        QCOMPARE(controller.errorCode(), 0);
        QCOMPARE(controller.cecPhysicalAddress(), QString());
        QVERIFY(controller.portsConnectedToDisplay().isEmpty());

        controller.onWMIOutput(toOutput(output(QByteArray("\x00\x21\x30\x04", 4))), 201);
        controller.onWMIOutput(toOutput(output(QByteArray("\x00\x10", 2))), 203);
        controller.onWMIOutput(toOutput(output(QByteArray("\x00\x02\x03\x01", 4))), 204);
        controller.onWMIOutput(toOutput(output(QByteArray("\x00\x01", 2))), 206);
        // Method 207 decodes nothing but sets the error code, so afterwards the code is 0xe4, i.e.
        // 228, while the values decoded by earlier results stay.
        controller.onWMIOutput(toOutput(output(QByteArray("\xe4", 1))), 207);

        QCOMPARE(controller.cecPhysicalAddress(), QStringLiteral("2.1.3.0"));
        QCOMPARE(controller.cecLogicalAddress(), 4);
        QCOMPARE(controller.hotPlugIn(), 1);
        QCOMPARE(controller.hotPlugOut(), 0);
        QCOMPARE(controller.numberOfHdmiPorts(), 2);
        QCOMPARE(controller.portsConnectedToDisplay(), (QList<int>{1, 2}));
        QCOMPARE(controller.cecSupportedPorts(), QList<int>{1});
        QCOMPARE(controller.displayPowerState(), 1);
        QCOMPARE(controller.errorCode(), 0xe4);
    }

    void singletonIsOneObject()
    {
        QVERIFY(HDMICECController::getInst());
        // getInst returns the same non-null pointer on every call. The other tests construct their
        // own controllers instead.
        QCOMPARE(HDMICECController::getInst(), HDMICECController::getInst());
    }
};

// Runs with a QCoreApplication only. The moc include is needed because the Q_OBJECT class is
// defined in this .cpp.
QTEST_GUILESS_MAIN(TestHdmiCecController)
#include "tst_hdmiceccontroller.moc"
