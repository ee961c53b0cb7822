// The application's IPC client against a fake service peer on the real loopback
// ports, inside a private network namespace.

#include "accountsocket.h"
#include "dueticks.h"
#include "fakeservicepeer.h"
#include "ipcclientfixture.h"
#include "protocol/ipcmessageid.h"
#include "protocol/listpayloads.h"
#include "settingssamples.h"
#include "unreachableproxy.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QNetworkInterface>
#include <QProcess>
#include <QTest>

#include <functional>
#include <memory>

#include <unistd.h>

using Request = std::function<void(ipc::IPCSocketSender &)>;
// Lets QTest's data table and QFETCH carry the std::function request.
Q_DECLARE_METATYPE(Request)

namespace {

using settingssamples::keyA;
using settingssamples::keyB;

// Builds a service datagram: command id, status and payload length, each 4 bytes little-endian,
// then the payload. The header is 12 bytes, so reply(0x50000002, le(1)) is 16 bytes.
QByteArray reply(quint32 command, const QByteArray &payload, qint32 status = 1)
{
    return le(command) + le(quint32(status)) + le(quint32(payload.size())) + payload;
}

// Three 4-byte values, then a 512-byte directory field holding the program's directory in UTF-8
// with zero fill: 12 + 512 = 524, the size field of the advanced-settings requests.
QByteArray advancedPayload(int alwaysShow, int enableWdt, int timeout)
{
    const QByteArray directory = QCoreApplication::applicationDirPath().toUtf8();
    return le(alwaysShow) + le(enableWdt) + le(timeout) + directory + zeros(512 - int(directory.size()));
}

// One paired-info record in wire form. Two of them make the 152-byte monitor list, so each is 76
// bytes.
QByteArray pairing(const QByteArray &selfKey, quint32 ip = 0x0A000009)
{
    PairedInfoStruct pair;
    pair.ip = ip;
    pair.status = HEARTBEAT_ALIVE;
    pair.setPairedKey(keyA);
    pair.setSelfKey(selfKey);
    return wire::toBytes(pair);
}

// The method number, then a 256-byte result whose first bytes are given and whose last byte is
// 0x7f; 4 + 256 = 260, the size the too-short row names.
QByteArray wmiResult(int method, const QByteArray &leading)
{
    return le(method) + leading + zeros(256 - int(leading.size()) - 1) + QByteArray("\x7f");
}

// A network namespace of our own has nothing but lo.
bool inPrivateNamespace()
{
    // True only for exactly one interface that is loopback.
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    return interfaces.size() == 1 && interfaces.first().flags().testFlag(QNetworkInterface::IsLoopBack);
}

} // namespace

class TestIpcClient : public QObject
{
    Q_OBJECT

private:
    // Destroyed in cleanup() in the reverse order of init().
    std::unique_ptr<FakeServicePeer> peer;
    std::unique_ptr<IpcClient> client;
    std::unique_ptr<ReceiverRecord> record;

private Q_SLOTS:
    void initTestCase()
    {
        // Stops the whole suite at once, since every test binds the fixed application and service
        // ports.
        QVERIFY2(inPrivateNamespace(), "binds the suite's fixed ports: run in a private network namespace");
    }

    void init()
    {
        // The peer is listening before the client exists, so nothing the client sends from its
        // start is missed.
        peer = std::make_unique<FakeServicePeer>();
        QVERIFY(peer->isListening());
        client = std::make_unique<IpcClient>();
        record = std::make_unique<ReceiverRecord>(client->receiver);
    }

    void cleanup()
    {
        // The record is connected to the client's receiver, so it goes first; the peer goes last.
        record.reset();
        client.reset();
        peer.reset();
    }

    void requestsAndAnswers_data()
    {
        // 0x0A000002 prints as 167772162. The short EDID text still arrives in a 256-byte slot.
        const QString deviceText = QStringLiteral("167772162 %1 {DELL P2419H/256,%2/256}")
                                       .arg(QString::fromLatin1(keyB), QString(256, 'e'));

        QTest::addColumn<Request>("request");
        QTest::addColumn<QByteArray>("datagram");
        QTest::addColumn<QStringList>("answer");

        // Requests have a two-field header, command id and payload length, with no status field;
        // here the payload is empty.
        QTest::newRow("service version") << Request([](auto &s) { s.GetServiceVersion(); }) << le(0x10000004) + le(0)
                                         << QStringList{QStringLiteral("version ") + VESK_VERSION};
        QTest::newRow("device list") << Request([](auto &s) { s.getVYXList(); }) << le(0x40000001) + le(0)
                                     << QStringList{"vyxList [" + deviceText + "]"};
        QTest::newRow("heartbeat sender list")
            << Request([](auto &s) { s.getHeartBeatSenderList(); }) << le(0x40000002) + le(0)
            << QStringList{"senderList [167772163 167772164]"};
        // The peer answers nothing for this id, so the record must stay empty.
        QTest::newRow("heartbeat monitor list is not answered")
            << Request([](auto &s) { s.getHeartBeatMonitorList(); }) << le(0x40000003) + le(0) << QStringList{};
        QTest::newRow("player failover on") << Request([](auto &s) { s.onPlayerFailoverSettingChnage(true); })
                                            << le(0x30000005) + le(4) + le(1) << QStringList{};
        QTest::newRow("player failover off") << Request([](auto &s) { s.onPlayerFailoverSettingChnage(false); })
                                             << le(0x30000005) + le(4) + le(0) << QStringList{};
        // The payload of 8 bytes is the method number followed by the four argument bytes. The
        // peer answers with the 204 result set up in requestsAndAnswers.
        QTest::newRow("WMI call") << Request([](auto &s) {
            s.invokeWMICall(g_wmi_args_t{1, 0, 0, 0}, 204);
        }) << le(0x50000001) + le(8) + le(204) + QByteArray("\x01\x00\x00\x00", 4)
                                  << QStringList{"wmiOutput 204 00020301..00"};
        QTest::newRow("WMI call with every argument byte") << Request([](auto &s) {
            s.invokeWMICall(g_wmi_args_t{2, 0xff, 3, 4}, 207);
        }) << le(0x50000001) + le(8) + le(207) + QByteArray("\x02\xff\x03\x04", 4)
                                                           << QStringList{"wmiOutput 207 e4000000..00"};
        // The call's arguments go out in reverse order: 102 first, then 28, then 3.
        QTest::newRow("LED call: method, byte number, value")
            << Request([](auto &s) { s.invokeLedWMICall(3, 28, 102); })
            << le(0x50000005) + le(12) + le(102) + le(28) + le(3) << QStringList{};
        QTest::newRow("advanced settings") << Request([](auto &s) {
            int values[] = {1, 1, 300};
            s.onAdvancedSettingChanged(values, 3);
        }) << le(0x30000002) + le(524) + advancedPayload(1, 1, 300)
                                           << QStringList{"advancedStatus 1 0 1"};
        // With a count of 1, only the first value is sent and the other two are zero.
        QTest::newRow("advanced settings, first value only") << Request([](auto &s) {
            int values[] = {1, 1, 300};
            s.onAdvancedSettingChanged(values, 1);
        }) << le(0x30000002) + le(524) + advancedPayload(1, 0, 0)
                                                             << QStringList{"advancedStatus 1 0 1"};
        // Sent under its own id with all three values, and nothing answers it.
        QTest::newRow("watchdog disable on quit") << Request([](auto &s) {
            int values[] = {1, 0, 300};
            s.disableWDTDriver(values);
        }) << le(0x30000006) + le(524) + advancedPayload(1, 0, 300)
                                                  << QStringList{};
    }

    void requestsAndAnswers()
    {
        QFETCH(Request, request);
        QFETCH(QByteArray, datagram);
        QFETCH(QStringList, answer);

        // The peer's answers are set up before the request, so whatever the row's request triggers
        // is ready.
        ConfigVYXDetail device;
        device.ip = 0x0A000002;
        device.setKey(keyB);
        device.edidList = {"DELL P2419H", QByteArray(256, 'e')};
        peer->setDeviceList({device});
        peer->setSenderList({0x0A000003, 0x0A000004});
        peer->setAdvancedStatus({1, 0, 1});
        // Bytes 1 to 3 give 2 ports, connected mask 3 and CEC mask 1, as in the controller sample.
        wmi_output_t properties{};
        properties.bytes[1] = 2;
        properties.bytes[2] = 3;
        properties.bytes[3] = 1;
        peer->setWmiOutput(204, properties);
        wmi_output_t switched{};
        switched.bytes[0] = 0xE4;
        peer->setWmiOutput(207, switched);

        request(client->sender);
        QVERIFY(peer->waitForRequests(1));
        QCOMPARE(peer->requests(), QList<QByteArray>{datagram});
        // On failure, the lines that did arrive are shown.
        QVERIFY2(record->settlesAt(int(answer.size())), qPrintable(record->lines().join(" | ")));
        QCOMPARE(record->lines(), answer);
    }

    void startUpRequestsLeaveInOrder()
    {
        int values[] = {1, 1, 300};
        client->sender.onAdvancedSettingChanged(values, 3);
        client->sender.getVYXList();
        client->sender.getHeartBeatMonitorList();
        client->sender.getHeartBeatSenderList();
        client->sender.GetServiceVersion();
        QVERIFY(peer->waitForRequests(5));
        QStringList ids;
        for (const QByteArray &datagram : peer->requests())
            ids.append(QString::fromLatin1(datagram.left(4).toHex()));
        // Each id is shown as its first four wire bytes, little-endian, so 0x30000002 appears as
        // "02000030". The order matches the call order.
        QCOMPARE(ids, (QStringList{"02000030", "01000040", "03000040", "02000040", "04000010"}));
        // Four lines, not five, because the monitor-list request gets no answer; the version comes
        // last.
        QVERIFY(record->settlesAt(4));
        QCOMPARE(record->lines().last(), QStringLiteral("version ") + VESK_VERSION);
    }

    void answersArriveBesideAProxyForTheInternet()
    {
        // The client is torn down and built again while the proxy object exists, so its socket is
        // created with the proxy in place.
        record.reset();
        client.reset();
        UnreachableProxy proxy;
        client = std::make_unique<IpcClient>();
        record = std::make_unique<ReceiverRecord>(client->receiver);
        client->sender.GetServiceVersion();
        QVERIFY(peer->waitForRequests(1));
        QVERIFY(record->settlesAt(1));
        QCOMPARE(record->lines(), QStringList{QStringLiteral("version ") + VESK_VERSION});
    }

    void nullAdvancedSettingsSendNothing()
    {
        LogCapture log;
        // Both null arrays log the same line and send nothing; anyRequestWithin(200) checks for
        // 200 ms of silence.
        client->sender.onAdvancedSettingChanged(nullptr, 3);
        client->sender.disableWDTDriver(nullptr);
        QVERIFY(!peer->anyRequestWithin(200));
        QCOMPARE(LogCapture::messages(), (QStringList{"Null Data is changed", "Null Data is changed"}));
    }

    void advancedSettingDirectoryField_data()
    {
        QTest::addColumn<QString>("directory");
        QTest::addColumn<QByteArray>("field");
        // Each U+00E4 is two bytes in UTF-8, so 255 of them make 510 bytes.
        const QString umlauts(255, QChar(0xE4)); // 510 bytes as UTF-8
        // The field keeps one byte for a terminating zero, counted in UTF-8 bytes rather than
        // characters. 511 bytes fit; at 512 the whole field is left zero instead of truncated.
        QTest::newRow("511 bytes") << QString(511, 'd') << QByteArray(511, 'd') + zeros(1);
        QTest::newRow("512 bytes leave the field zero") << QString(512, 'd') << zeros(512);
        QTest::newRow("510 UTF-8 bytes") << umlauts << umlauts.toUtf8() + zeros(2);
        QTest::newRow("512 UTF-8 bytes leave the field zero") << umlauts + QChar(0xE4) << zeros(512);
    }

    void advancedSettingDirectoryField()
    {
        QFETCH(QString, directory);
        QFETCH(QByteArray, field);
        const int values[] = {1, 0, 120};
        // Uses the static builder with an explicit directory, so the field can be checked without
        // the program's own path.
        const QByteArray payload = ipc::IPCSocketSender::advancedSettingPayload(values, 3, directory);
        QCOMPARE(payload.size(), 524);
        QCOMPARE(payload.left(12), le(1) + le(0) + le(120));
        QCOMPARE(payload.mid(12), field);
    }

    void noticesAndReplies_data()
    {
        QTest::addColumn<QByteArray>("datagram");
        QTest::addColumn<QStringList>("emitted");
        QTest::addColumn<QStringList>("logs");

        // The IP, a count of EDID slots, the key with a zero terminator, then one 256-byte slot.
        // The unterminated record below has a count of 0 and shows no slot.
        const QByteArray device = le(0x0A000002) + le(1) + keyB + zeros(1) + QByteArray("EDID-1") + zeros(250);
        const QString deviceText = QStringLiteral("167772162 %1 {EDID-1/256}").arg(QString::fromLatin1(keyB));
        // 33 key bytes with no zero: only the first 32 show, per the expected line.
        const QByteArray unterminatedKey = le(0x0A000005) + le(0) + QByteArray(33, 'k');

        QTest::newRow("version") << reply(0x10000004, "5.1.0.2") << QStringList{"version 5.1.0.2"}
                                 << QStringList{"Service Version :5.1.0.2"};
        QTest::newRow("advanced status") << reply(0x30000002, le(1) + le(0) + le(1), 1)
                                         << QStringList{"advancedStatus 1 0 1"} << QStringList{};
        QTest::newRow("advanced status, refused")
            << reply(0x30000002, le(0) + le(1) + le(0), 0) << QStringList{"advancedStatus 0 1 0"} << QStringList{};
        // 8 bytes where 12 are needed drops the message with a log line and no signal.
        QTest::newRow("advanced status too short")
            << reply(0x30000002, le(1) + le(1)) << QStringList{}
            << QStringList{"Dropped message 0x30000002: payload of 8 bytes, 12 needed"};
        QTest::newRow("device list, count 0") << reply(0x40000001, le(0)) << QStringList{"vyxList []"} << QStringList{};
        // A payload too short to hold a count gives an empty list, not a drop.
        QTest::newRow("device list without count")
            << reply(0x40000001, QByteArray("\0\0", 2)) << QStringList{"vyxList []"} << QStringList{};
        QTest::newRow("device list, one device")
            << reply(0x40000001, le(1) + device) << QStringList{"vyxList [" + deviceText + "]"} << QStringList{};
        // Only whole device records are read; neither the 40-byte tail nor the count of 3 produces
        // more entries.
        QTest::newRow("device list announcing more than it holds")
            << reply(0x40000001, le(3) + device + device.left(40)) << QStringList{"vyxList [" + deviceText + "]"}
            << QStringList{};
        QTest::newRow("device key without terminator")
            << reply(0x40000001, le(1) + unterminatedKey)
            << QStringList{"vyxList [167772165 " + QString(32, 'k') + " {}]"} << QStringList{};
        QTest::newRow("sender list, size 0") << reply(0x40000002, {}) << QStringList{"senderList []"} << QStringList{};
        // The sender list is read in whole 4-byte integers: 2 bytes give none, and 10 bytes give
        // two with the 2-byte tail ignored.
        QTest::newRow("sender list, size 2")
            << reply(0x40000002, "ab") << QStringList{"senderList []"} << QStringList{};
        QTest::newRow("sender list, size 10")
            << reply(0x40000002, le(5) + le(6) + "ab") << QStringList{"senderList [5 6]"} << QStringList{};
        QTest::newRow("monitor list, 152 bytes") << reply(0x40000003, pairing(keyA) + pairing(keyB))
                                                 << QStringList{"monitorList 2 " + keyA + "," + keyB} << QStringList{};
        // 76 + 24 bytes hold one whole record; the partial rest is ignored.
        QTest::newRow("monitor list, 100 bytes")
            << reply(0x40000003, pairing(keyA) + zeros(24)) << QStringList{"monitorList 1 " + keyA} << QStringList{};
        QTest::newRow("monitor list, empty") << reply(0x40000003, {}) << QStringList{"monitorList 0 "} << QStringList{};
        QTest::newRow("WMI result") << reply(0x50000001, wmiResult(202, QByteArray("\x00\xff\xff\xff", 4)))
                                    << QStringList{"wmiOutput 202 00ffffff..7f"} << QStringList{};
        QTest::newRow("LED result") << reply(0x50000005, wmiResult(102, "\x05"))
                                    << QStringList{"wmiOutput 102 05000000..7f"} << QStringList{};
        // One byte past the 260-byte record still emits, but with method 0 and a zeroed result.
        QTest::newRow("WMI result longer than its record") << reply(0x50000001, wmiResult(202, "\x00\xff") + "x")
                                                           << QStringList{"wmiOutput 0 00000000..00"} << QStringList{};
        QTest::newRow("WMI result too short")
            << reply(0x50000001, le(204) + zeros(4)) << QStringList{}
            << QStringList{"Dropped message 0x50000001: payload of 8 bytes, 260 needed"};
        // A value of zero marks the first heartbeat and is logged. An empty payload counts as a
        // later heartbeat, while a 2-byte payload is dropped.
        QTest::newRow("first service heartbeat")
            << reply(0x50000002, le(0)) << QStringList{"heartbeat first"} << QStringList{"First heartbeat received"};
        QTest::newRow("later service heartbeat")
            << reply(0x50000002, le(1)) << QStringList{"heartbeat"} << QStringList{};
        QTest::newRow("service heartbeat without data")
            << reply(0x50000002, {}) << QStringList{"heartbeat"} << QStringList{};
        QTest::newRow("service heartbeat longer than an integer")
            << reply(0x50000002, le(1) + le(1)) << QStringList{"heartbeat first"}
            << QStringList{"First heartbeat received"};
        QTest::newRow("service heartbeat too short")
            << reply(0x50000002, QByteArray("\x01\x00", 2)) << QStringList{}
            << QStringList{"Dropped message 0x50000002: payload of 2 bytes, 4 needed"};
        // This id emits nothing, although the record listens for the network-down signal.
        QTest::newRow("network down is ignored") << reply(0x50000003, le(1)) << QStringList{} << QStringList{};
        QTest::newRow("incorrect connection")
            << reply(0x50000004, le(1)) << QStringList{"incorrectConnection"} << QStringList{};
        QTest::newRow("HDMI port instruction") << reply(0x90000001, le(5)) << QStringList{"hdmiPortMessage 5"}
                                               << QStringList{"Message Received to update full screen Message 5 "};
        QTest::newRow("HDMI port instruction too short")
            << reply(0x90000001, "\x05") << QStringList{}
            << QStringList{"Dropped message 0x90000001: payload of 1 bytes, 4 needed"};
        // States 8 and 9 only set the checkbox. States 6 and 10 also emit the VYX state and enable
        // it. State 3 emits the VYX state alone, with no checkbox line.
        QTest::newRow("configuration state 8") << reply(0x90000006, le(8)) << QStringList{"configToolState 8"}
                                               << QStringList{"VYX state received from ConfigTool 8 ",
                                                              "Message Received to disable PlayerFailover checkbox"};
        QTest::newRow("configuration state 9") << reply(0x90000006, le(9)) << QStringList{"configToolState 9"}
                                               << QStringList{"VYX state received from ConfigTool 9 ",
                                                              "Message Received to enable PlayerFailover checkbox"};
        QTest::newRow("configuration state 6")
            << reply(0x90000006, le(6)) << QStringList{"vyxState 6", "configToolState 6"}
            << QStringList{"VYX state received from ConfigTool 6 ",
                           "Message Received to enable PlayerFailover checkbox"};
        QTest::newRow("configuration state 10")
            << reply(0x90000006, le(10)) << QStringList{"vyxState 10", "configToolState 10"}
            << QStringList{"VYX state received from ConfigTool 10 ",
                           "Message Received to enable PlayerFailover checkbox"};
        QTest::newRow("configuration state 3") << reply(0x90000006, le(3)) << QStringList{"vyxState 3"}
                                               << QStringList{"VYX state received from ConfigTool 3 "};
        QTest::newRow("configuration state without integer")
            << reply(0x90000006, {}) << QStringList{}
            << QStringList{"Dropped message 0x90000006: payload of 0 bytes, 4 needed"};
        QTest::newRow("player state") << reply(0x90000007, le(4)) << QStringList{"configStateFromService 4"}
                                      << QStringList{};
        QTest::newRow("player state too short")
            << reply(0x90000007, QByteArray("\x04\x00\x00", 3)) << QStringList{}
            << QStringList{"Dropped message 0x90000007: payload of 3 bytes, 4 needed"};
        QTest::newRow("compatibility check")
            << reply(0x90000008, le(8)) << QStringList{"compatibilityCheck"} << QStringList{"START"};
        QTest::newRow("paired info") << reply(0x90000009, pairing(keyA) + pairing(keyB))
                                     << QStringList{"pairedInfo 2 " + keyA + "," + keyB}
                                     << QStringList{"START", "signalSetPairedInfo [2]", "END"};
        // Each of these ids logs "default" and emits nothing.
        for (const quint32 id : {0x90000002u, 0x90000003u, 0x90000004u, 0x90000005u, 0x60000001u, 0x60000002u})
            QTest::addRow("unhandled id %x", id) << reply(id, le(1)) << QStringList{} << QStringList{"default"};
        // The size field must equal the datagram length minus the 12-byte header. 10 bytes cannot
        // hold a header, 16 bytes with size 8 would need 20, and size 0 with 4 extra bytes fails
        // too.
        QTest::newRow("shorter than the header")
            << le(0x50000002) + le(1) + QByteArray("\0\0", 2) << QStringList{}
            << QStringList{"Dropped datagram of 10 bytes: its size field does not match"};
        QTest::newRow("size field beyond the datagram")
            << le(0x50000002) + le(1) + le(8) + le(0) << QStringList{}
            << QStringList{"Dropped datagram of 16 bytes: its size field does not match"};
        QTest::newRow("bytes beyond the size field")
            << le(0x50000002) + le(1) + le(0) + le(0) << QStringList{}
            << QStringList{"Dropped datagram of 16 bytes: its size field does not match"};
        // An all-ones size does not wrap around into a match: the 88-byte datagram (12 + 76) is
        // dropped.
        QTest::newRow("size field 0xFFFFFFFF")
            << le(0x40000003) + le(1) + le(0xFFFFFFFF) + pairing(keyA) << QStringList{}
            << QStringList{"Dropped datagram of 88 bytes: its size field does not match"};
    }

    void noticesAndReplies()
    {
        QFETCH(QByteArray, datagram);
        QFETCH(QStringList, emitted);
        QFETCH(QStringList, logs);

        LogCapture log;
        // The peer sends unasked, so each row is a notice the client must take on its own.
        peer->sendDatagram(datagram);
        QVERIFY2(record->settlesAt(int(emitted.size())), qPrintable(record->lines().join(" | ")));
        QCOMPARE(record->lines(), emitted);
        QCOMPARE(LogCapture::messages(), logs);
    }

    void burstOfNoticesIsHandledInOrder()
    {
        // Twenty notices sent back to back must all arrive and keep their sending order.
        for (quint32 state = 0; state < 20; ++state)
            peer->sendDatagram(reply(0x90000007, le(state)));
        QVERIFY(record->settlesAt(20));
        QCOMPARE(record->lines().first(), QStringLiteral("configStateFromService 0"));
        QCOMPARE(record->lines().last(), QStringLiteral("configStateFromService 19"));
    }

    // Another program asking the service for its version all day: each reply still reaches
    // the window, its line is logged once.
    void repeatedVersionRepliesAreLoggedOnce()
    {
        LogCapture log;
        // Identical replies are all emitted but logged only once; the changed version is logged
        // again.
        for (int i = 0; i < 50; ++i)
            peer->sendDatagram(reply(0x10000004, "5.1.0.2"));
        peer->sendDatagram(reply(0x10000004, "5.1.0.3"));
        QVERIFY(record->settlesAt(51));
        QCOMPARE(record->lines().count(QStringLiteral("version 5.1.0.2")), 50);
        QCOMPARE(LogCapture::messages(),
                 (QStringList{QStringLiteral("Service Version :5.1.0.2"), QStringLiteral("Service Version :5.1.0.3")}));
    }

    // Needs the right to change addresses in this namespace; the ip command must exit with 0.
    void nonLoopbackSenderIsDropped()
    {
        // An address of this namespace's own, so the datagram still arrives on lo.
        QCOMPARE(QProcess::execute(QStringLiteral("ip"), {"addr", "add", "192.0.2.7/32", "dev", "lo"}), 0);
        // Bound to that address, this socket sends from a source other than 127.0.0.1.
        QUdpSocket outsider;
        QVERIFY(outsider.bind(QHostAddress(QStringLiteral("192.0.2.7")), 0));

        LogCapture log;
        outsider.writeDatagram(reply(0x50000004, le(1)), QHostAddress::LocalHost, vesk::ports::applicationIpc);
        QVERIFY(QTest::qWaitFor([] { return !LogCapture::messages().isEmpty(); }, 2000));
        QCOMPARE(LogCapture::messages(), QStringList{"Dropped datagram from 192.0.2.7: not a loopback sender"});
        // After the drop log, 100 ms more with no line shows that no signal followed.
        QVERIFY(record->settlesAt(0));

        // The same datagram from a loopback sender is handled.
        peer->sendDatagram(reply(0x50000004, le(1)));
        // The same notice from the peer yields one line, so the drop above was due to the sender
        // alone.
        QVERIFY(record->settlesAt(1));
    }

    // Only the service's own socket speaks for the service: 127.0.0.1:9080 of root or this
    // program's user. Another loopback port, or 9080 held by another account, is dropped.
    void onlyTheServicesSocketIsHeard()
    {
        QUdpSocket otherPort;
        // Port 0 lets the system choose a port. The log names that port, which is why the expected
        // text uses otherPort.localPort().
        QVERIFY(otherPort.bind(QHostAddress(QHostAddress::LocalHost), 0));
        LogCapture log;
        otherPort.writeDatagram(reply(0x10000004, "6.6.6.6"), QHostAddress::LocalHost, vesk::ports::applicationIpc);
        QVERIFY(QTest::qWaitFor([] { return !LogCapture::messages().isEmpty(); }, patience::busyMachineMs));
        QCOMPARE(LogCapture::messages(),
                 QStringList{QStringLiteral("Dropped datagram from [127.0.0.1:%1]: not the service's socket "
                                            "(127.0.0.1:9080 of root)")
                                 .arg(otherPort.localPort())});
        QVERIFY(record->settlesAt(0));

        // Binding as another account needs root; the first half of the test has already run by
        // this point.
        if (::geteuid() != 0)
            QSKIP("needs root: a socket of another account");
        // Releases the service port the peer holds, so the other account's socket can take it.
        peer.reset();
        constexpr uid_t anotherAccount = 47104;
        AccountSocket mallory(anotherAccount, anotherAccount,
                              {QHostAddress(QHostAddress::LocalHost), vesk::ports::serviceIpc});
        QVERIFY(mallory.isValid());
        // The one-message comparison below requires that messages() returns only what was logged
        // after this capture began.
        LogCapture onServicePort;
        QVERIFY(mallory.send(vesk::ports::applicationIpc, reply(0x10000004, "6.6.6.6")));
        QVERIFY(QTest::qWaitFor([] { return !LogCapture::messages().isEmpty(); }, patience::busyMachineMs));
        QCOMPARE(LogCapture::messages(),
                 QStringList{QStringLiteral("Dropped datagram from [127.0.0.1:9080]: not the service's socket "
                                            "(127.0.0.1:9080 of root), it belongs to uid %1")
                                 .arg(anotherAccount)});
        // Even from port 9080, a socket of the wrong account produces no signal.
        QVERIFY(record->settlesAt(0));
    }

    // A flood from another account's socket does not hold up the window's thread: its
    // timers run between two passes over the socket, and the notices before and behind the
    // flood are taken, in their order. The flood is queued whole before the thread reads.
    void aFloodLetsTheThreadsTimersRun()
    {
        if (::geteuid() != 0)
            QSKIP("needs root: a socket of another account");
        constexpr uid_t anotherAccount = 47104;
        AccountSocket mallory(anotherAccount, anotherAccount);
        QVERIFY(mallory.isValid());
        LogCapture log;
        // Notice 1 goes out before the flood and notice 2 after it, both from the peer.
        peer->sendDatagram(reply(0x90000007, le(1)));
        QVERIFY(
            mallory.flood(vesk::ports::applicationIpc, reply(0x90000007, le(6)), 3 * LanUdpSocket::datagramsPerPass));
        peer->sendDatagram(reply(0x90000007, le(2)));

        // Timer ticks counted at the first two received-message emissions. A larger second value
        // means a timer ran between them, so reading did not go through the whole flood in one go.
        const QList<int> ticks = dueTicksAtEmissions(&client->socket, &ipc::UDPSocket::notifyMessageReceived, 2);
        QCOMPARE(ticks.size(), 2);
        QVERIFY2(ticks.last() > ticks.first(),
                 qPrintable(QStringLiteral("a timer fired %1 times before the first notice, and not again before "
                                           "the one behind the flood")
                                .arg(ticks.first())));
        // Only the peer's two notices emit, in order, and the whole flood leaves a single log
        // line.
        QCOMPARE(record->lines(), (QStringList{"configStateFromService 1", "configStateFromService 2"}));
        QCOMPARE(LogCapture::messages().size(), 1);
    }

    void receivingPortIsExclusive()
    {
        QUdpSocket intruder;
        // While the client holds the port, neither a shared loopback bind nor a shared any-address
        // bind succeeds.
        QVERIFY(!intruder.bind(QHostAddress(QHostAddress::LocalHost), vesk::ports::applicationIpc,
                               QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint));
        QVERIFY(!intruder.bind(QHostAddress(QHostAddress::AnyIPv4), vesk::ports::applicationIpc,
                               QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint));
    }

    // A port another program holds is logged with its holder, and bound once it lets go:
    // from then on the service's notices arrive.
    void portTakenIsReportedAndBoundOnceFree()
    {
        // Frees the port so the holder can take it first.
        client.reset();
        auto holder = std::make_unique<QUdpSocket>();
        QVERIFY(holder->bind(QHostAddress(QHostAddress::LocalHost), vesk::ports::applicationIpc,
                             QAbstractSocket::DontShareAddress));
        LogCapture log;
        IpcClient second;
        // The two log lines are the failed bind, then the holder's account with the 1 s retry.
        QCOMPARE(LogCapture::messages().size(), 2);
        QVERIFY(LogCapture::messages().first().startsWith(QStringLiteral("Unable to bind 127.0.0.1:9081: ")));
        QCOMPARE(LogCapture::messages().last(), QStringLiteral("127.0.0.1:9081 is held by %1; trying again every 1 s")
                                                    .arg(SocketOwnerCheck::accountText(::geteuid())));

        holder.reset();
        ReceiverRecord heard(second.receiver);
        // The notice is resent on each try because a datagram sent before the client's next rebind
        // is lost; each try settles for 200 ms.
        QVERIFY(QTest::qWaitFor(
            [&] {
                peer->sendDatagram(reply(0x90000007, le(3)));
                return heard.settlesAt(1, 200);
            },
            patience::busyMachineMs));
        QCOMPARE(heard.lines().first(), QStringLiteral("configStateFromService 3"));
        QVERIFY(LogCapture::messages().last().startsWith(QStringLiteral("Bound 127.0.0.1:9081 after ")));
    }

    // Which account holds the port, for the window: none while this program holds it or
    // its own user does, the holder's uid when another account took it first.
    void portTakenByAnotherAccountIsNamed()
    {
        QVERIFY(!client->socket.receivePortTakenByAnotherAccount());
        client.reset();
        {
            // The port is held by this program's own user: the client cannot bind, yet it reports
            // no other account.
            QUdpSocket ownHolder;
            QVERIFY(ownHolder.bind(QHostAddress(QHostAddress::LocalHost), vesk::ports::applicationIpc));
            IpcClient second;
            QVERIFY(!second.socket.receivePortTakenByAnotherAccount());
        }
        if (::geteuid() != 0)
            QSKIP("needs root: a socket of another account");
        constexpr uid_t anotherAccount = 47104;
        AccountSocket mallory(anotherAccount, anotherAccount,
                              {QHostAddress(QHostAddress::LocalHost), vesk::ports::applicationIpc});
        QVERIFY(mallory.isValid());
        IpcClient third;
        // When another account holds the port, its uid is returned.
        QVERIFY(third.socket.receivePortTakenByAnotherAccount() == anotherAccount);
        mallory.close();
        // Right after the close the answer is empty again, so it follows the port's current
        // holder.
        QVERIFY(!third.socket.receivePortTakenByAnotherAccount());
    }
};

// Runs with a QCoreApplication only; the moc include is needed for the Q_OBJECT class defined in
// this file.
QTEST_GUILESS_MAIN(TestIpcClient)
#include "tst_ipcclient.moc"
