// The three announcement layouts, checked against bytes written out by hand, and
// what a reader makes of short, cut and over-long datagrams.

#include "protocol/failoverrecords.h"
#include "protocol/multicastannouncement.h"

#include "vyxrecord.h"
#include "wirebytes.h"

#include <QTest>

using wirebytes::le;
using wirebytes::zeros;

namespace {

using vyxrecord::keyA;
using vyxrecord::keyB;

// 192.168.1.10 as QHostAddress::toIPv4Address gives it.
constexpr quint32 ip192_168_1_10 = 0xC0A8010A;

ConfigVYXDetail device(const QList<QByteArray> &displays)
{
    return vyxrecord::make(keyA, ip192_168_1_10, displays, 3, 3, 6, "player-7");
}

// Pads text with zero bytes up to size. For example, field("player-7", 33) is 8 bytes of text
// followed by 25 zeros. size must be at least the length of text.
QByteArray field(const QByteArray &text, int size)
{
    return text + zeros(size - int(text.size()));
}

// The start shared by every device layout: the type, the address written low byte first, three
// 32-bit values, the key and one zero byte. Since encodeDevice of a record without displays equals
// fixedPart(1), and that encoding is 53 bytes long, this part is 53 bytes.
QByteArray fixedPart(int type)
{
    return le(type) + QByteArray::fromHex("0A01A8C0") + le(3) + le(3) + le(6) + keyA + zeros(1);
}

} // namespace

class TestMulticastAnnouncement : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void encodesTheLayouts_data()
    {
        QTest::addColumn<QByteArray>("encoded");
        QTest::addColumn<QByteArray>("expected");

        QTest::newRow("type 1, no display") << announcement::encodeDevice(device({})) << fixedPart(1);
        // Type 2 adds a 33-byte host-name field right after the fixed part: 53 + 33 = 86 bytes.
        QTest::newRow("type 2, no display")
            << announcement::encodeSystemDetails(device({})) << fixedPart(2) + field("player-7", 33);
        const QList<QByteArray> two = {"DEL-A1B2", "SAM-0042"};
        // Each display string gets its own 256-byte field, placed after everything else and in
        // list order.
        QTest::newRow("type 1, two displays") << announcement::encodeDevice(device(two))
                                              << fixedPart(1) + field("DEL-A1B2", 256) + field("SAM-0042", 256);
        QTest::newRow("type 2, two displays")
            << announcement::encodeSystemDetails(device(two))
            << fixedPart(2) + field("player-7", 33) + field("DEL-A1B2", 256) + field("SAM-0042", 256);
        // A string of exactly 256 bytes gets no zero byte after it, and the next field starts
        // straight away.
        QTest::newRow("256-byte string fills its field without terminator")
            << announcement::encodeDevice(device({QByteArray(256, 'x'), "B"}))
            << fixedPart(1) + QByteArray(256, 'x') + field("B", 256);
        // A string longer than 256 bytes is cut to 256, not refused.
        QTest::newRow("longer string is cut to 256 bytes")
            << announcement::encodeDevice(device({QByteArray(300, 'y')})) << fixedPart(1) + QByteArray(256, 'y');
        QTest::newRow("empty string is a zero field")
            << announcement::encodeDevice(device({QByteArray()})) << fixedPart(1) + zeros(256);
    }

    void encodesTheLayouts()
    {
        QFETCH(QByteArray, encoded);
        QFETCH(QByteArray, expected);
        // Comparing the hex forms makes a mismatch show up as readable bytes.
        QCOMPARE(encoded.toHex(), expected.toHex());
    }

    // The sizes are 53 for the fixed part, 33 more for the type-2 host name, and 256 for each
    // display: 53, 86, 53 + 512 = 565, and 86 + 512 = 598.
    void sizesFollowTheDisplayCount()
    {
        const ConfigVYXDetail two = device({"a", "b"});
        QCOMPARE(announcement::encodeDevice(device({})).size(), 53);
        QCOMPARE(announcement::encodeSystemDetails(device({})).size(), 86);
        QCOMPARE(announcement::encodeDevice(two).size(), 565);
        QCOMPARE(announcement::encodeSystemDetails(two).size(), 598);
    }

    // Type 3 is the type, then status, then address, then the self key and the paired key, each
    // key followed by a zero byte: 4 + 4 + 4 + 33 + 33 = 78 bytes. This order differs from
    // PairedInfoStruct's own byte form, which puts the address first and the paired key before the
    // self key.
    void heartbeatDetailsPutStatusBeforeAddressAndSelfBeforePaired()
    {
        PairedInfoStruct status;
        status.ip = ip192_168_1_10;
        status.status = HEARTBEAT_ALIVE;
        status.setSelfKey(keyA);
        status.setPairedKey(keyB);
        const QByteArray expected = le(3) + le(1) + QByteArray::fromHex("0A01A8C0") + keyA + zeros(1) + keyB + zeros(1);
        QCOMPARE(announcement::encodeHeartbeatDetails(status).toHex(), expected.toHex());
        QCOMPARE(expected.size(), 78);
    }

    void heartbeatDetailsRoundTrip_data()
    {
        QTest::addColumn<qint32>("status");
        QTest::addColumn<QByteArray>("pairedKey");
        QTest::newRow("alive, paired") << qint32(HEARTBEAT_ALIVE) << keyB;
        // A partner that is not known yet goes out as an empty key and comes back empty.
        QTest::newRow("down, no partner yet") << qint32(0) << QByteArray();
    }

    void heartbeatDetailsRoundTrip()
    {
        QFETCH(qint32, status);
        QFETCH(QByteArray, pairedKey);
        const PairedInfoStruct sent = vyxrecord::pairing(ip192_168_1_10, pairedKey, keyA, status);
        const auto received = announcement::decodeHeartbeatDetails(announcement::encodeHeartbeatDetails(sent));
        QVERIFY(received);
        QCOMPARE(received->ip, ip192_168_1_10);
        QCOMPARE(received->status, status);
        QCOMPARE(received->selfKey(), keyA);
        QCOMPARE(received->pairedKey(), pairedKey);
    }

    // whole is a full 78-byte type-3 datagram whose self key has 33 non-zero bytes.
    void heartbeatDetailsNeedTheirWholeLayout()
    {
        const QByteArray whole = le(3) + le(0) + QByteArray::fromHex("0A01A8C0") + QByteArray(33, 's') + keyB
                                 + zeros(1);
        // One byte short of 78 is refused, and so is a full-length datagram whose first integer is
        // 2 rather than 3.
        QVERIFY(!announcement::decodeHeartbeatDetails(whole.left(77)));
        QVERIFY(!announcement::decodeHeartbeatDetails(le(2) + whole.mid(4)));
        // Keys without terminator are read as 32 bytes; bytes past the 78th are ignored.
        const auto received = announcement::decodeHeartbeatDetails(whole + "trailing");
        QVERIFY(received);
        QCOMPARE(received->selfKey(), QByteArray(32, 's'));
        QCOMPARE(received->pairedKey(), keyB);
    }

    // Type 4: address, the three tools, the pair table held, key; 57 bytes.
    void toolDetailsLayout()
    {
        ConfigToolRecord record;
        record.ip = ip192_168_1_10;
        // Distinct byte values show each 32-bit field written low byte first, as 0D0C0B0A.
        record.runningTool = 0x0A0B0C0D;
        record.commandingTool = 0;
        record.tablesTool = 0x01020304;
        record.pairTableHeld = 1;
        record.setKey(keyA);
        const QByteArray expected = le(4) + QByteArray::fromHex("0A01A8C0") + QByteArray::fromHex("0D0C0B0A") + le(0)
                                    + QByteArray::fromHex("04030201") + le(1) + keyA + zeros(1);
        QCOMPARE(announcement::encodeToolDetails(record).toHex(), expected.toHex());
        QCOMPARE(expected.size(), announcement::TOOL_DETAILS_SIZE);
        const auto received = announcement::decodeToolDetails(expected + "trailing");
        QVERIFY(received);
        QVERIFY(*received == record);
        // 56 bytes are one too few and are refused. A type of 3 is refused as well, and neither
        // the device decoder nor the heartbeat decoder accepts a type-4 datagram, even when it is
        // padded to 87 bytes.
        QVERIFY(!announcement::decodeToolDetails(expected.left(56)));
        QVERIFY(!announcement::decodeToolDetails(le(3) + expected.mid(4)));
        QVERIFY(!announcement::decodeDevice(expected));
        QVERIFY(!announcement::decodeHeartbeatDetails(expected + zeros(30)));
    }

    void decodesWhatWasSent_data()
    {
        QTest::addColumn<ConfigVYXDetail>("sent");
        QTest::addColumn<bool>("withHostName");

        // These rows check that key, values and display strings survive both layouts, that
        // displays keep their order, and that a display of the full 256 bytes comes back whole.
        QTest::newRow("type 1, no display") << device({}) << false;
        QTest::newRow("type 2, no display") << device({}) << true;
        QTest::newRow("type 2, two displays in order") << device({"SAM-0042", "DEL-A1B2"}) << true;
        QTest::newRow("type 1, 256-byte display") << device({QByteArray(256, 'x')}) << false;
    }

    void decodesWhatWasSent()
    {
        QFETCH(ConfigVYXDetail, sent);
        QFETCH(bool, withHostName);
        // Only type 2 carries a host name, so a type-1 record must decode with an empty one.
        const auto received = announcement::decodeDevice(withHostName ? announcement::encodeSystemDetails(sent)
                                                                      : announcement::encodeDevice(sent));
        QVERIFY(received);
        QCOMPARE(received->ip, sent.ip);
        QCOMPARE(received->portsConnected, 3);
        QCOMPARE(received->displayMode, 3);
        QCOMPARE(received->configState, 6);
        QCOMPARE(received->keyText(), keyA);
        QCOMPARE(received->hostNameText(), withHostName ? QByteArray("player-7") : QByteArray());
        QCOMPARE(received->edidList, sent.edidList);
    }

    void readsHandWrittenDatagrams_data()
    {
        QTest::addColumn<QByteArray>("datagram");
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QByteArray>("hostName");
        QTest::addColumn<QList<QByteArray>>("displays");

        // A type-2 datagram with one display is read whole, and the 100 extra bytes, too few for
        // another 256-byte field, add no display.
        QTest::newRow("bytes after the last whole field are ignored")
            << fixedPart(2) + field("h", 33) + field("ONE", 256) + QByteArray(100, 'z') << keyA << QByteArray("h")
            << QList<QByteArray>{"ONE"};
        // Built by hand at the type-2 minimum: five 32-bit values and two 33-byte fields, 86 bytes
        // in all. Each field has no zero byte, and each is read as its first 32 bytes.
        QTest::newRow("33-byte key and host name without terminator are read as 32")
            << le(2) + le(1) + le(0) + le(1) + le(0) + QByteArray(33, 'a') + QByteArray(33, 'n') << QByteArray(32, 'a')
            << QByteArray(32, 'n') << QList<QByteArray>{};
        // A sender that cut its name at 32 bytes inside a character: the broken tail is not read,
        // so no replacement character reaches a caption or a display id.
        QTest::newRow("a host name cut inside a character is read without its broken tail")
            << fixedPart(2) + field(QByteArray(29, 'n') + "\xD7\x90\xD7", 33) << keyA
            << QByteArray(29, 'n') + "\xD7\x90" << QList<QByteArray>{};
        // 29 bytes plus one complete three-byte UTF-8 character fill the 32 readable bytes, and
        // all of them are kept.
        QTest::newRow("a host name ending with a whole character is read whole")
            << fixedPart(2) + field(QByteArray(29, 'n') + "\xE2\x82\xAC", 33) << keyA
            << QByteArray(29, 'n') + "\xE2\x82\xAC" << QList<QByteArray>{};
        // Bytes after the first zero byte in a display field are not part of the string.
        QTest::newRow("a display string ends at its first zero byte")
            << fixedPart(1) + field(QByteArray("AB\0CD", 5), 256) << keyA << QByteArray() << QList<QByteArray>{"AB"};
        // A 256-byte field with no zero byte is read whole, and an all-zero field still counts as
        // one empty display, so the display count comes from the number of fields, not from the
        // text in them.
        QTest::newRow("a full display field is read whole")
            << fixedPart(1) + QByteArray(256, 'q') + field("", 256) << keyA << QByteArray()
            << QList<QByteArray>{QByteArray(256, 'q'), QByteArray()};
    }

    void readsHandWrittenDatagrams()
    {
        QFETCH(QByteArray, datagram);
        QFETCH(QByteArray, key);
        QFETCH(QByteArray, hostName);
        QFETCH(QList<QByteArray>, displays);
        const auto received = announcement::decodeDevice(datagram);
        QVERIFY(received);
        QCOMPARE(received->keyText(), key);
        QCOMPARE(received->hostNameText(), hostName);
        QCOMPARE(received->edidList, displays);
    }

    void rejectsWhatIsNoDeviceAnnouncement_data()
    {
        QTest::addColumn<QByteArray>("datagram");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("shorter than the type") << QByteArray("\1\0\0", 3);
        // One byte short of the 53-byte type-1 minimum, and then one byte short of the 86-byte
        // type-2 minimum.
        QTest::newRow("type 1 of 52 bytes") << fixedPart(1).left(52);
        QTest::newRow("type 2 of 85 bytes") << (fixedPart(2) + field("h", 33)).left(85);
        // A well-formed type-3 datagram is still not a device announcement, and type 7 is refused
        // even with a full type-2 body after it.
        QTest::newRow("type 3") << announcement::encodeHeartbeatDetails(PairedInfoStruct());
        QTest::newRow("unknown type") << le(7) + fixedPart(2).mid(4) + field("h", 33);
    }

    void rejectsWhatIsNoDeviceAnnouncement()
    {
        QFETCH(QByteArray, datagram);
        QVERIFY(!announcement::decodeDevice(datagram));
    }

    void typeIsTheFirstInteger()
    {
        // typeOf reads the first 32-bit integer and gives no value when fewer than four bytes are
        // present.
        QCOMPARE(announcement::typeOf(le(3) + zeros(74)), std::optional<qint32>(3));
        QCOMPARE(announcement::typeOf(QByteArray("\2\0\0", 3)), std::optional<qint32>());
    }

    void vyxUidsAreThirtyTwoLowerCaseHexCharacters_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("wellFormed");
        // A key counts as well formed only as exactly 32 lower-case hexadecimal characters; case,
        // length in either direction, non-hex letters, an empty key and a control character each
        // make it fail.
        QTest::newRow("md5 text") << keyA << true;
        QTest::newRow("upper case") << keyA.toUpper() << false;
        QTest::newRow("31 characters") << keyA.left(31) << false;
        QTest::newRow("33 characters") << keyA + "0" << false;
        QTest::newRow("not hexadecimal") << QByteArray(32, 'g') << false;
        QTest::newRow("empty") << QByteArray() << false;
        QTest::newRow("control character") << keyA.left(31) + "\n" << false;
    }

    void vyxUidsAreThirtyTwoLowerCaseHexCharacters()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, wellFormed);
        QCOMPARE(isWellFormedVyxUid(text), wellFormed);
    }
};

QTEST_GUILESS_MAIN(TestMulticastAnnouncement)
#include "tst_multicastannouncement.moc"
