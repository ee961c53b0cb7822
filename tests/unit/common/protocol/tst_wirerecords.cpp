// Wire forms of the IPC records, checked against bytes written out by hand.

#include "protocol/failoverrecords.h"
#include "protocol/fixedfield.h"
#include "protocol/ipcmessageid.h"
#include "protocol/ipcpayloads.h"
#include "protocol/listpayloads.h"
#include "protocol/socketmessageformat.h"
#include "wirebytes.h"

#include <QTest>

using wirebytes::le;
using wirebytes::zeros;

namespace {

// Two distinct 32-character hex keys, each taking a 33-byte key field together with its zero byte.
const QByteArray keyA = "0123456789abcdef0123456789abcdef";
const QByteArray keyB = "fedcba9876543210fedcba9876543210";

} // namespace

class TestWireRecords : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void versionReplyIs19Bytes()
    {
        // A reply is a 12-byte header (message id, the value 1 and the text length) followed by
        // the version text without any zero byte.
        SocketMessageFormatResponse reply{GET_SERVICE_VERSION, 1, QByteArray(SERVICE_VERSION)};
        const QByteArray expected = le(0x10000004) + le(1) + le(sizeof(VESK_VERSION) - 1) + QByteArray(VESK_VERSION);
        QCOMPARE(reply.toDatagram(), expected);
        QCOMPARE(reply.toDatagram().size(), 19);
    }

    void requestRoundTrip()
    {
        // A request is an 8-byte header, the message id and the payload size, here 12, followed by
        // the three 32-bit fields of LedCallPayload in order.
        SocketMessageFormatCommand request{INVOKE_LED_WMI_CALL, wire::toBytes(LedCallPayload{102, 88, 3})};
        const QByteArray expected = le(0x50000005) + le(12) + le(102) + le(88) + le(3);
        QCOMPARE(request.toDatagram(), expected);

        const auto parsed = SocketMessageFormatCommand::fromDatagram(expected);
        QVERIFY(parsed);
        QCOMPARE(parsed->command, quint32(INVOKE_LED_WMI_CALL));
        // The payload decodes back with the same fields: byteNumber is the second field, 88, and
        // value is the third, 3.
        const auto led = wire::fromBytes<LedCallPayload>(parsed->data);
        QVERIFY(led);
        QCOMPARE(led->byteNumber, 88);
        QCOMPARE(led->value, 3);
    }

    void malformedDatagramsAreRejected_data()
    {
        QTest::addColumn<QByteArray>("datagram");
        QTest::addColumn<bool>("request"); // request (8-byte header) or reply (12-byte header)
        QTest::newRow("empty request") << QByteArray() << true;
        QTest::newRow("request shorter than header") << QByteArray(7, '\1') << true;
        // The declared size must fit in the bytes that follow: 5 against 4 is refused, and
        // 0xFFFFFFFF is refused rather than wrapped.
        QTest::newRow("request size beyond datagram") << le(1) + le(5) + QByteArray("abcd") << true;
        QTest::newRow("request size 0xFFFFFFFF") << le(1) + le(0xFFFFFFFF) + QByteArray("abcd") << true;
        QTest::newRow("reply shorter than header") << le(1) + le(1) << false;
        // The reply row declares 2 bytes of data but carries only 1.
        QTest::newRow("reply size beyond datagram") << le(1) + le(1) + le(2) + QByteArray("a") << false;
        QTest::newRow("reply size 0xFFFFFFFF") << le(1) + le(1) + le(0xFFFFFFFF) << false;
    }

    void malformedDatagramsAreRejected()
    {
        QFETCH(QByteArray, datagram);
        QFETCH(bool, request);
        if (request)
            QVERIFY(!SocketMessageFormatCommand::fromDatagram(datagram));
        else
            QVERIFY(!SocketMessageFormatResponse::fromDatagram(datagram));
    }

    void bytesBeyondDataSizeAreNotPayload()
    {
        // The declared size of 2 takes "ab", and the three bytes after it are dropped.
        const auto parsed = SocketMessageFormatCommand::fromDatagram(le(7) + le(2) + QByteArray("abXYZ"));
        QVERIFY(parsed);
        QCOMPARE(parsed->data, QByteArray("ab"));
    }

    void advancedSettingPayload()
    {
        AdvancedSettingPayload payload;
        payload.AlwaysShow = 1;
        payload.EnableWDT = 1;
        payload.TimeOutValue = 300;
        const QByteArray path(511, 'p');
        QVERIFY(fixedfield::copyIfFits(payload.ApplicationPath, sizeof(payload.ApplicationPath), path, 511));

        // Three 32-bit fields and a 512-byte path field make 524 bytes; the 511-byte path fills
        // bytes 12 to 522, and byte 523 is its zero byte.
        const QByteArray bytes = wire::toBytes(payload);
        QCOMPARE(bytes.size(), 524);
        QCOMPARE(bytes.left(12), le(1) + le(1) + le(300));
        QCOMPARE(bytes.mid(12, 511), path);
        QCOMPARE(bytes.at(523), '\0');

        // A 512-byte directory would leave no room for the terminator: the field stays zero.
        QVERIFY(!fixedfield::copyIfFits(payload.ApplicationPath, sizeof(payload.ApplicationPath), QByteArray(512, 'q'),
                                        511));
        // The refused copy leaves the whole field zero even though it held the 511-byte path
        // before, so a failed copy never leaves an old path in place.
        QCOMPARE(wire::toBytes(payload).mid(12), zeros(512));
    }

    // A field's text is as long as the field up to its first zero byte, at any size:
    // a long unterminated field never reads as empty.
    void fieldTextAtAnySize_data()
    {
        QTest::addColumn<int>("size");
        for (int size : {255, 256, 32768, 40000})
            QTest::newRow(qPrintable(QString::number(size))) << size;
    }

    void fieldTextAtAnySize()
    {
        QFETCH(int, size);
        QByteArray field(size, 'e');
        // A field with no zero byte is read at its full size, even at 40000 bytes, and a zero byte
        // at size - 2 cuts the text to size - 2 bytes.
        QCOMPARE(fixedfield::text(field.constData(), std::size_t(size)), field);
        field[size - 2] = '\0';
        QCOMPARE(fixedfield::text(field.constData(), std::size_t(size)), QByteArray(size - 2, 'e'));
    }

    void smallFixedRecords()
    {
        // AdvancedStatus is three 32-bit values, and WmiCallPayload is a 32-bit method id followed
        // by four one-byte arguments, 8 bytes in all.
        QCOMPARE(wire::toBytes(AdvancedStatus{1, 0, 1}), le(1) + le(0) + le(1));
        WmiCallPayload call;
        call.methodId = SWITCH_HDMI_DISPLAY_DEVICE_TO_ID;
        call.args = {2, 0, 0, 9};
        QCOMPARE(wire::toBytes(call), le(207) + QByteArray("\x02\x00\x00\x09", 4));
        const auto parsed = wire::fromBytes<WmiCallPayload>(le(202) + QByteArray("\x01\x02\x03\x04", 4));
        QVERIFY(parsed);
        QCOMPARE(parsed->methodId, 202);
        QCOMPARE(parsed->args.arg0, 1);
        QCOMPARE(parsed->args.arg3, 4);
    }

    void shortPayloadGivesNoRecord()
    {
        // fromBytes needs the record's full size: 523 bytes give nothing and 524 bytes give a
        // record, and 7 bytes are too few for the 8-byte WMI call.
        QVERIFY(!wire::fromBytes<AdvancedSettingPayload>(zeros(523)));
        QVERIFY(wire::fromBytes<AdvancedSettingPayload>(zeros(524)));
        QVERIFY(!wire::fromBytes<WmiCallPayload>(zeros(7)));
    }

    void wmiResultPayload()
    {
        WmiResultPayload result;
        result.methodId = GET_SYSTEM_HDMI_PORT_PROPERTY_ID;
        result.output.bytes[0] = 0;
        result.output.bytes[1] = 2;
        result.output.bytes[255] = 0xAB;
        // A 32-bit method id followed by a 256-byte output block, whose bytes 0, 1 and 255 are
        // set: 4 + 2 + 253 + 1 = 260 bytes.
        const QByteArray expected = le(204) + QByteArray("\x00\x02", 2) + zeros(253) + QByteArray("\xAB");
        QCOMPARE(wire::toBytes(result), expected);
    }

    void pairedInfoStructLayout()
    {
        PairedInfoStruct pair;
        pair.ip = 0x0A000002;
        pair.status = HEARTBEAT_ALIVE;
        pair.setPairedKey(keyB);
        pair.setSelfKey(keyA);
        // The record's own byte form is address, status, paired key, self key (33 bytes each) and
        // two zero bytes: 4 + 4 + 33 + 33 + 2 = 76.
        const QByteArray expected = le(0x0A000002) + le(1) + keyB + zeros(1) + keyA + zeros(1) + zeros(2);
        QCOMPARE(wire::toBytes(pair), expected);
        QCOMPARE(expected.size(), 76);
    }

    void keysAreBoundedAndZeroFilled()
    {
        PairedInfoStruct pair;
        // setSelfKey keeps at most 32 bytes and puts a zero byte at index 32.
        pair.setSelfKey(QByteArray(40, 'x'));
        QCOMPARE(pair.selfKey(), QByteArray(32, 'x'));
        QCOMPARE(pair.SelfVyxKey[32], '\0');

        pair.setSelfKey("0123456789");
        QCOMPARE(pair.selfKey(), QByteArray("0123456789"));
        // The shorter key that follows clears bytes 10 to 32, so no bytes of the earlier 40-byte
        // key remain.
        QCOMPARE(QByteArray(pair.SelfVyxKey + 10, 23), zeros(23));
    }

    void freshDeviceRecordIsZero()
    {
        const ConfigVYXDetail device;
        QCOMPARE(device.ip, 0u);
        QCOMPARE(device.portsConnected, 0);
        QCOMPARE(device.displayMode, 0);
        QCOMPARE(device.configState, 0);
        QVERIFY(device.keyText().isEmpty());
        QVERIFY(device.hostNameText().isEmpty());
        QVERIFY(device.edidList.isEmpty());
    }

    // A device list is a count and then, for each device, its address, its display count and its
    // key with a zero byte (41 bytes), followed by 256 bytes for each display.
    void deviceListPayload()
    {
        ConfigVYXDetail device;
        device.ip = 0xC0A80105;
        device.setKey(keyA);
        device.edidList = {"DELL-1234", QByteArray(256, 'e'), QByteArray(257, 'f')};

        const QByteArray payload = listpayload::encodeDeviceList({device});
        const QByteArray expected = le(1) + le(0xC0A80105) + le(3) + keyA + zeros(1) + QByteArray("DELL-1234")
                                    + zeros(256 - 9) + QByteArray(256, 'e') + zeros(256);
        QCOMPARE(payload, expected);
        QCOMPARE(payload.size() - 4, 41 + 768);

        const auto decoded = listpayload::decodeDeviceList(payload);
        QVERIFY(decoded);
        QCOMPARE(decoded->size(), 1);
        QCOMPARE(decoded->first().ip, 0xC0A80105u);
        QCOMPARE(decoded->first().keyText(), keyA);
        QCOMPARE(decoded->first().edidList, (QList<QByteArray>{"DELL-1234", QByteArray(256, 'e'), QByteArray()}));
    }

    void emptyListsOnTheWire()
    {
        const QByteArray emptyDevices = listpayload::encodeDeviceList({});
        // An empty device list is just a count of 0, which makes a 12 + 4 = 16-byte reply. An
        // address list has no count, so an empty one adds no bytes.
        QCOMPARE(emptyDevices, le(0));
        const SocketMessageFormatResponse deviceReply{GET_VYX_LIST, 1, emptyDevices};
        QCOMPARE(deviceReply.toDatagram().size(), 16);
        const SocketMessageFormatResponse senderReply{GET_HEARTBEAT_SENDER_LIST, 1, listpayload::encodeAddressList({})};
        QCOMPARE(senderReply.toDatagram(), le(0x40000002) + le(1) + le(0));
    }

    void malformedDeviceLists_data()
    {
        QTest::addColumn<QByteArray>("payload");
        QTest::newRow("no count") << QByteArray("\1\0", 2);
        // 0xFFFFFFFF is read as a negative count and refused. The other rows declare more devices,
        // or more displays, than the payload holds.
        QTest::newRow("negative count") << le(0xFFFFFFFF);
        QTest::newRow("count beyond payload") << le(2) + le(1) + le(0) + keyA + zeros(1);
        QTest::newRow("EDID count beyond payload") << le(1) + le(1) + le(2) + keyA + zeros(1) + zeros(256);
        QTest::newRow("huge EDID count") << le(1) + le(1) + le(0x7FFFFFFF) + keyA + zeros(1);
    }

    void malformedDeviceLists()
    {
        QFETCH(QByteArray, payload);
        QVERIFY(!listpayload::decodeDeviceList(payload));
    }

    // decodeLeadingDeviceRecords keeps the whole records it can read from the start and stops at
    // the first it cannot. The count only sets an upper limit; the payload does not have to meet
    // it.
    void leadingDeviceRecords_data()
    {
        // first is a 41-byte header and one 256-byte display field; second has no displays.
        const QByteArray first = le(0x0A000001) + le(1) + keyA + zeros(1) + QByteArray("EDID-A") + zeros(250);
        const QByteArray second = le(0x0A000002) + le(0) + keyB + zeros(1);
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<QList<QByteArray>>("keys");
        QTest::newRow("empty payload") << QByteArray() << QList<QByteArray>{};
        QTest::newRow("no whole count") << QByteArray("\1\0", 2) << QList<QByteArray>{};
        QTest::newRow("count 0") << le(0) + first << QList<QByteArray>{};
        QTest::newRow("negative count") << le(0xFFFFFFFF) + first << QList<QByteArray>{};
        QTest::newRow("both records") << le(2) + first + second << QList<QByteArray>{keyA, keyB};
        QTest::newRow("count beyond payload") << le(5) + first + second << QList<QByteArray>{keyA, keyB};
        QTest::newRow("count below records") << le(1) + first + second << QList<QByteArray>{keyA};
        // second cut to 40 of its 41 header bytes drops it, and a display field 1 byte short drops
        // the only record.
        QTest::newRow("second header cut") << le(2) + first + second.left(40) << QList<QByteArray>{keyA};
        QTest::newRow("EDID field cut") << le(1) + first.left(41 + 255) << QList<QByteArray>{};
        // An impossible display count in the second record ends decoding after the first.
        QTest::newRow("negative EDID count")
            << le(2) + first + le(0x0A000002) + le(0xFFFFFFFF) + keyB + zeros(1) << QList<QByteArray>{keyA};
        QTest::newRow("huge EDID count") << le(2) + first + le(0x0A000002) + le(0x7FFFFFFF) + keyB + zeros(1)
                                         << QList<QByteArray>{keyA};
    }

    void leadingDeviceRecords()
    {
        QFETCH(QByteArray, payload);
        QFETCH(QList<QByteArray>, keys);
        const QList<ConfigVYXDetail> devices = listpayload::decodeLeadingDeviceRecords(payload);
        QList<QByteArray> decodedKeys;
        for (const ConfigVYXDetail &device : devices)
            decodedKeys.append(device.keyText());
        QCOMPARE(decodedKeys, keys);
        if (!devices.isEmpty()) {
            QCOMPARE(devices.first().ip, 0x0A000001u);
            QCOMPARE(devices.first().edidList, QList<QByteArray>{"EDID-A"});
        }
    }

    void pairingListCountsWholeRecords()
    {
        PairedInfoStruct first;
        first.setSelfKey(keyA);
        PairedInfoStruct second;
        second.setSelfKey(keyB);
        const QByteArray two = listpayload::encodePairingList({first, second});
        // A pairing list has no count; it is just 76-byte records back to back, two of them here.
        QCOMPARE(two.size(), 152);
        QCOMPARE(listpayload::decodePairingList(two).size(), 2);

        // 100 bytes hold one whole record and 24 left-over bytes, which are dropped.
        const QList<PairedInfoStruct> one = listpayload::decodePairingList(two.left(100));
        QCOMPARE(one.size(), 1);
        QCOMPARE(one.first().selfKey(), keyA);
    }

    void pairingKeysFromOutsideAreTerminated()
    {
        // Both key fields are 33 non-zero bytes, and the decoder reads each as its first 32.
        const QByteArray unterminated = le(0) + le(0) + QByteArray(33, 'k') + QByteArray(33, 'm') + zeros(2);
        const QList<PairedInfoStruct> pairs = listpayload::decodePairingList(unterminated);
        QCOMPARE(pairs.size(), 1);
        QCOMPARE(pairs.first().pairedKey(), QByteArray(32, 'k'));
        QCOMPARE(pairs.first().selfKey(), QByteArray(32, 'm'));
    }

    void addressList()
    {
        QCOMPARE(listpayload::encodeAddressList({0x0A000001, 0x0A000002}), le(0x0A000001) + le(0x0A000002));
        // Address lists are bare 32-bit values with no count, and the 2 trailing bytes, fewer than
        // 4, are dropped.
        QCOMPARE(listpayload::decodeAddressList(le(5) + le(6) + QByteArray("xy")), (QList<int>{5, 6}));
    }

    void configToolRecords()
    {
        ConfigSocketMessageFormatCommand command;
        command.messageId = MANAGE_HDMI_PORT;
        command.seqId = 17;
        command.data = le(3);
        // The command is message id, sequence id, data size and then the data; a declared size of
        // 5 with only 4 data bytes is refused.
        const QByteArray commandBytes = le(0x90000001) + le(17) + le(4) + le(3);
        QCOMPARE(command.toDatagram(), commandBytes);
        const auto parsed = ConfigSocketMessageFormatCommand::fromDatagram(commandBytes);
        QVERIFY(parsed);
        QCOMPARE(parsed->seqId, 17u);
        QCOMPARE(parsed->data, le(3));
        QVERIFY(!ConfigSocketMessageFormatCommand::fromDatagram(le(0x90000001) + le(17) + le(5) + le(3)));

        ConfigSocketMessageFormatResponse ack{0, MANAGE_HDMI_PORT, 17, 1, le(3)};
        // The acknowledgement begins with the address passed to toDatagram, here the 0 given to
        // the constructor is not what goes out, followed by id, sequence, the value 1, size and
        // data: 6 × 4 = 24 bytes.
        const QByteArray ackBytes = le(0xC0A80102) + le(0x90000001) + le(17) + le(1) + le(4) + le(3);
        QCOMPARE(ack.toDatagram(0xC0A80102), ackBytes);
        QCOMPARE(ackBytes.size(), 24);
        const auto parsedAck = ConfigSocketMessageFormatResponse::fromDatagram(ackBytes);
        QVERIFY(parsedAck);
        QCOMPARE(parsedAck->ip, 0xC0A80102u);
        QCOMPARE(parsedAck->messageId, quint32(MANAGE_HDMI_PORT));
    }
};

// These tests need no application object at all, unlike the other protocol tests, which start a
// GUI-less one.
QTEST_APPLESS_MAIN(TestWireRecords)
#include "tst_wirerecords.moc"
