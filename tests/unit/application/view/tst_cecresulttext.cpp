// The HDMI-CEC page's texts: the hexadecimal dump, the error texts and the command table.

#include "view/cecresulttext.h"

#include <QTest>

class TestCecResultText : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Fills the buffer with its own offsets, so each cell shows its position and the header,
    // separator and sampled rows can be checked by position.
    void dumpOfEveryByteValue()
    {
        wmi_output_t data;
        for (int i = 0; i < WMI_OUTPUT_SIZE; ++i)
            data.bytes[i] = uint8_t(i);
        const QString dump = cecresulttext::hexDump(data);
        QVERIFY(dump.endsWith(QLatin1Char('\n')));
        // chopped(1) drops the trailing newline so the split leaves no empty last element: 2
        // heading lines plus 16 rows of 16 bytes give the 18 lines.
        const QStringList lines = dump.chopped(1).split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), 18);
        QCOMPARE(lines.at(0), QStringLiteral("0X   00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F"));
        QCOMPARE(lines.at(1), QStringLiteral("    ") + QString(48, QLatin1Char('-')));
        QCOMPARE(lines.at(2), QStringLiteral("00 | 00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F"));
        // List index 12 is row 10 (the index minus the two heading lines), labelled 0A and holding
        // the bytes A0 to AF.
        QCOMPARE(lines.at(12), QStringLiteral("0A | A0 A1 A2 A3 A4 A5 A6 A7 A8 A9 AA AB AC AD AE AF"));
        QCOMPARE(lines.at(17), QStringLiteral("0F | F0 F1 F2 F3 F4 F5 F6 F7 F8 F9 FA FB FC FD FE FF"));
    }

    void smallValuesKeepTheirLeadingZero()
    {
        // The {} value-initialises the buffer so every other byte is zero; 22 prints as 16, and
        // offset 17 falls in row 1, column 1.
        wmi_output_t data{};
        data.bytes[0] = 22;
        data.bytes[17] = 5;
        // The dump is split without chopping here; the empty last element is harmless because only
        // indices 2 and 3 are read.
        const QStringList lines = cecresulttext::hexDump(data).split(QLatin1Char('\n'));
        QCOMPARE(lines.at(2), QStringLiteral("00 | 16 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"));
        QCOMPARE(lines.at(3), QStringLiteral("01 | 00 05 00 00 00 00 00 00 00 00 00 00 00 00 00 00"));
    }

    void errorText_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << 0 << "No Error";
        QTest::newRow("22") << 22 << "Function not support";
        QTest::newRow("226") << 226 << "Undefined device";
        QTest::newRow("227") << 227 << "EC no respond";
        QTest::newRow("228") << 228 << "Invalid Parameter";
        QTest::newRow("229") << 229 << "Node busy";
        QTest::newRow("230") << 230 << "Command execution failure";
        QTest::newRow("231") << 231 << "Invalid CEC Opcode";
        QTest::newRow("232") << 232 << "Data Buffer size is not enough";
        QTest::newRow("239") << 239 << "Unexpected error";
        // Codes 100, 233 and -1 are outside the listed ones and all expect "Reserved". They cover
        // a gap, the value just past the 226 to 232 run, and a negative code.
        QTest::newRow("100") << 100 << "Reserved";
        QTest::newRow("233") << 233 << "Reserved";
        QTest::newRow("-1") << -1 << "Reserved";
    }
    void errorText()
    {
        QFETCH(int, code);
        QFETCH(QString, text);
        QCOMPARE(cecresulttext::errorText(code), text);
    }

    void commandsInvokeTheirMethods()
    {
        QList<int> methods;
        // Maps each command's text back through methodOf, so the expected list also fixes the
        // order in which commands() returns them.
        for (const cecresulttext::CecCommand &command : cecresulttext::commands())
            methods << cecresulttext::methodOf(command.text).value_or(-1);
        QCOMPARE(methods, (QList<int>{201, 202, 206, 207}));
        QCOMPARE(cecresulttext::methodOf(QStringLiteral("Query display power state from...")), 206);
        // A lower-case first letter finds nothing, so the lookup is case-sensitive; an empty text
        // also yields an empty optional.
        QVERIFY(!cecresulttext::methodOf(QStringLiteral("query display power state from...")));
        QVERIFY(!cecresulttext::methodOf(QString()));
    }

    void portListText()
    {
        // Each port becomes HDMI_p plus its number, joined by commas without spaces; an empty list
        // gives an empty string.
        QCOMPARE(cecresulttext::portListText({1, 2}), QStringLiteral("HDMI_p1,HDMI_p2"));
        QCOMPARE(cecresulttext::portListText({2}), QStringLiteral("HDMI_p2"));
        QCOMPARE(cecresulttext::portListText({}), QString());
    }
};

QTEST_GUILESS_MAIN(TestCecResultText)
#include "tst_cecresulttext.moc"
