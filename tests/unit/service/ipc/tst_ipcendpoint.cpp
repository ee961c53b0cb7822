// The service's end of the local IPC over real loopback sockets: requests from a
// stand-in application on 127.0.0.1:9081, replies compared with bytes written
// out by hand. Stand-ins take the place of the components the endpoint talks to,
// wired with the main controller's signatures and connection types.

#include "accountsocket.h"
#include "applicationpeer.h"
#include "connectionrows.h"
#include "dueticks.h"
#include "messagecapture.h"
#include "patience.h"
#include "privatenetwork.h"
#include "unreachableproxy.h"
#include "vyxrecord.h"
#include "wirebytes.h"

#include "core/applicationchannel.h"
#include "core/connectiontable.h"
#include "ipc/ipcmessagereceiver.h"
#include "ipc/ipcsocketsender.h"
#include "ipc/udpsocket.h"
#include "protocol/ipcmessageid.h"
#include "protocol/metatypes.h"
#include "serviceheartbeat/serviceheartbeatcontroller.h"

#include <QNetworkDatagram>
#include <QTest>
#include <QThread>
#include <QUdpSocket>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <vector>

using wirebytes::le;
using wirebytes::zeros;

namespace {

// Builds a request as the tests send it: the command id, then the payload size, each as four
// little-endian bytes, then the payload. A request with no payload is 8 bytes, which is why
// `writeDatagram` in nonLocalSenderIsDroppedByTheKernel reports 8.
QByteArray request(quint32 command, const QByteArray &payload = {})
{
    return le(command) + le(quint32(payload.size())) + payload;
}

// Builds an expected reply: command id, status and payload size, four little-endian bytes each,
// then the payload. The header is 12 bytes, so a reply carrying one integer is 16 bytes.
QByteArray reply(quint32 command, qint32 status, const QByteArray &payload)
{
    return le(command) + le(quint32(status)) + le(quint32(payload.size())) + payload;
}

// The advanced-setting payload as the application lays it out: three integers, then 512 path bytes.
QByteArray advancedPayload(int alwaysShow, int enable, int timeout, const QByteArray &pathField)
{
    // Cuts the path field to 512 bytes and pads it with zeros to exactly 512. The whole payload is
    // therefore always 3 × 4 + 512 = 524 bytes, the size the "524 needed" log lines expect.
    QByteArray field = pathField.left(512);
    field.append(zeros(512 - field.size()));
    return le(alwaysShow) + le(enable) + le(timeout) + field;
}

// An account outside the suite's group; it needs no entry in the account database.
constexpr uid_t anotherAccount = 47104;

using vyxrecord::keyA;
using vyxrecord::keyB;

// One call the receiver made to WmiStandIn for the application: the method id, and the raw bytes
// of the argument record.
struct WmiCall {
    int methodId;
    QByteArray args;
};

// One LED call as WmiStandIn received it, its fields in the slot's parameter order.
struct LedCall {
    int value;
    int byteNumber;
    int methodId;
};

// The three integers and the path that one watchdog slot was handed.
struct WatchdogCall {
    QList<int> settings;
    QString path;
};

} // namespace

// The watchdog controller's two slots: they read the settings and fill the status.
class WatchdogStandIn : public QObject
{
    Q_OBJECT
public:
    // The status both slots copy into the receiver's status. advancedSettingChange sets it to {1,
    // 0, result} and expects those three fields back as the reply payload, with the status field
    // equal to result.
    AdvancedStatus answer;
    // Calls to onAdvancedSettingChange; tests check it stays empty when only a disable, or
    // nothing, should arrive.
    QList<WatchdogCall> changes;
    // Calls to disable_watchdog_timer, kept apart from changes so a test can tell which signal the
    // receiver chose.
    QList<WatchdogCall> disables;

public Q_SLOTS:
    // Reads exactly three integers through the pointer the receiver passes, then fills the status
    // by reference. The receiver reads that status back after the call returns.
    void onAdvancedSettingChange(int *settings, QString path, AdvancedSettingsStatus &status)
    {
        changes.append({{settings[0], settings[1], settings[2]}, path});
        status = answer;
    }
    // Records the call like onAdvancedSettingChange and answers with the same status.
    // disableWatchdog expects no reply on the socket, whatever this status holds.
    void disable_watchdog_timer(int *settings, QString path, AdvancedSettingsStatus &status)
    {
        disables.append({{settings[0], settings[1], settings[2]}, path});
        status = answer;
    }
};

// Records the WMI calls the receiver forwards; it answers nothing, since results reach the
// receiver separately through setWMICallOutput.
class WmiStandIn : public QObject
{
    Q_OBJECT
public:
    // Filled from the receiver's thread. The WMI tests therefore wait on its size with
    // QTRY_COMPARE_WITH_TIMEOUT instead of reading it once.
    QList<WmiCall> calls;
    QList<LedCall> ledCalls;

public Q_SLOTS:
    // Copies the argument record byte for byte. wmiCall's expected four bytes are compared with
    // sizeof(args) bytes of it.
    void invokeWMIcallForApplication(g_wmi_args_t args, int methodId)
    {
        calls.append({methodId, QByteArray(reinterpret_cast<const char *>(&args), sizeof(args))});
    }
    void invokeWMIcallForLed(int value, int byteNumber, int methodId)
    {
        ledCalls.append({value, byteNumber, methodId});
    }
};

// Emits the heartbeat controller's signals on the test's command, and answers the receiver's
// sender-list request from senderList.
class HeartbeatStandIn : public QObject
{
    Q_OBJECT
public:
    // Sent back whenever the receiver asks; heartbeatSenderList sets it between two requests and
    // expects the reply to change with it.
    QList<int> senderList;

Q_SIGNALS:
    void notifyHeartBeatSenderIPlist(QVector<int> list);
    void notifyHeartBeatMonitoringIPlist(QVector<PairedInfoStruct> list);
    void notifyNetworkConnectionDown();

public Q_SLOTS:
    // Emits synchronously in reply to the receiver's request. The list reaches the receiver's
    // heartBeatSenderIpList slot, and the receiver answers the application from there.
    void getHeartBeatSenderList() { Q_EMIT notifyHeartBeatSenderIPlist(senderList); }
};

// Only emits notifyVYXListChanged, which makes the receiver send the current device list unasked.
class PairingStandIn : public QObject
{
    Q_OBJECT
Q_SIGNALS:
    void notifyVYXListChanged();
};

// Only emits IncorrectConnection, which makes the receiver send its incorrect-connection notice.
class MulticastStandIn : public QObject
{
    Q_OBJECT
Q_SIGNALS:
    void IncorrectConnection();
};

// Stores what it is asked for while it can; what holds stays otherwise.
class FailoverStandIn : public QObject
{
    Q_OBJECT
public:
    // Every requested value in order, whether stored or not. playerFailoverSetting expects {1, 0,
    // 0}.
    QList<int> settings;
    // When false, a request is refused: holds keeps its value and the reply carries status 0.
    bool storable = true;
    // The setting in force, returned as the reply's value whether or not the latest request was
    // stored.
    int holds = 0;
public Q_SLOTS:
    // Worked through playerFailoverSetting: request 1, storable, gives stored 1 and value 1. Then
    // request 0, not storable, gives stored 0 and value still 1. Then request 0, storable, gives
    // stored 1 and value 0.
    void onPlayerFailoverSettingRequest(int enabled, PlayerFailoverSettingStatus &answer)
    {
        settings.append(enabled);
        if (storable)
            holds = enabled;
        answer.stored = storable ? 1 : 0;
        answer.value = holds;
    }
};

class TestIpcEndpoint : public QObject
{
    Q_OBJECT

    std::unique_ptr<ApplicationPeer> peer;
    // The service's socket on the IPC port; recreated per test, so each test starts with an empty
    // receive buffer.
    std::unique_ptr<ipc::UDPSocket> socket;
    std::unique_ptr<ipc::IPCMessageReceiver> receiver;
    std::unique_ptr<ipc::IPCSocketSender> sender;
    std::unique_ptr<WatchdogStandIn> watchdog;
    std::unique_ptr<WmiStandIn> wmi;
    std::unique_ptr<HeartbeatStandIn> heartbeat;
    std::unique_ptr<PairingStandIn> pairing;
    std::unique_ptr<MulticastStandIn> multicast;
    std::unique_ptr<FailoverStandIn> failover;
    // Shared, because its heartbeat runs on a thread of its own and sends through the receiver
    // over a direct connection.
    std::shared_ptr<serviceheartbeat::serviceheartbeatController> serviceHeartbeat;

    // The endpoint's connections as the main controller makes them (string
    // signatures, the table's connection types); each one must be made.
    bool wireUp()
    {
        // connectApplicationChannel makes the socket-receiver-sender links of the main controller;
        // a false result means one of them did not connect.
        src::ConnectionTable table;
        if (!src::connectApplicationChannel(table, socket.get(), receiver.get(), sender.get()))
            return false;
        // Every reply and notice signal below ends in this one sender slot, which writes the
        // message to the application.
        const char *reply = SLOT(sendDataResponse(SocketMessageFormatCommand, int));
        // Rows marked DirectConnection run the sender in the emitting thread. This is how WMI
        // results from a worker thread, port operations and heartbeat ticks reach the socket
        // without waiting on the test's event loop. The heartbeat rows name QVector in the signal
        // and QList in the slot, spelled as the main controller spells them.
        const std::vector<ConnectionRow> rows = {
            {receiver.get(), SIGNAL(notifyAdvanceSettingChangeResponse(SocketMessageFormatCommand, int)), sender.get(),
             reply, Qt::AutoConnection},
            {receiver.get(), SIGNAL(notifyVYXListChanged(SocketMessageFormatCommand, int)), sender.get(), reply,
             Qt::AutoConnection},
            {receiver.get(), SIGNAL(notifyHeartBeatMonitorListChanged(SocketMessageFormatCommand, int)), sender.get(),
             reply, Qt::AutoConnection},
            {receiver.get(), SIGNAL(notifyHeartBeatSenderListChanged(SocketMessageFormatCommand, int)), sender.get(),
             reply, Qt::AutoConnection},
            {receiver.get(), SIGNAL(notifyGetServiceVersionResponse(SocketMessageFormatCommand, int)), sender.get(),
             reply, Qt::AutoConnection},
            {receiver.get(), SIGNAL(notifyAdvanceSettingChange(int *, QString, AdvancedSettingsStatus &)),
             watchdog.get(), SLOT(onAdvancedSettingChange(int *, QString, AdvancedSettingsStatus &)),
             Qt::AutoConnection},
            {receiver.get(), SIGNAL(notifyDisable_watchdog_timer(int *, QString, AdvancedSettingsStatus &)),
             watchdog.get(), SLOT(disable_watchdog_timer(int *, QString, AdvancedSettingsStatus &)),
             Qt::AutoConnection},
            {pairing.get(), SIGNAL(notifyVYXListChanged()), receiver.get(), SLOT(setVYXListChanged()),
             Qt::AutoConnection},
            {heartbeat.get(), SIGNAL(notifyHeartBeatSenderIPlist(QVector<int>)), receiver.get(),
             SLOT(heartBeatSenderIpList(QList<int>)), Qt::AutoConnection},
            {heartbeat.get(), SIGNAL(notifyHeartBeatMonitoringIPlist(QVector<PairedInfoStruct>)), receiver.get(),
             SLOT(heartBeatMonitorList(QList<PairedInfoStruct>)), Qt::AutoConnection},
            {receiver.get(), SIGNAL(getHeartBeatSenderList()), heartbeat.get(), SLOT(getHeartBeatSenderList()),
             Qt::AutoConnection},
            {receiver.get(), SIGNAL(notifyInvokeWMIcall(g_wmi_args_t, int)), wmi.get(),
             SLOT(invokeWMIcallForApplication(g_wmi_args_t, int)), Qt::AutoConnection},
            {receiver.get(), SIGNAL(notifyInvokeLedWMIcall(int, int, int)), wmi.get(),
             SLOT(invokeWMIcallForLed(int, int, int)), Qt::AutoConnection},
            {receiver.get(), SIGNAL(notifyWMICallOutout(SocketMessageFormatCommand, int)), sender.get(), reply,
             Qt::DirectConnection},
            {serviceHeartbeat.get(), SIGNAL(notifyServiceHeartbeatToSocket()), receiver.get(),
             SLOT(setServiceHeartBeat()), Qt::DirectConnection},
            {receiver.get(), SIGNAL(notifyServiceHeartbeat(SocketMessageFormatCommand, int)), sender.get(), reply,
             Qt::DirectConnection},
            {heartbeat.get(), SIGNAL(notifyNetworkConnectionDown()), receiver.get(), SLOT(setNetworkDownConnection()),
             Qt::AutoConnection},
            {receiver.get(), SIGNAL(notifyNetworkConnection(SocketMessageFormatCommand, int)), sender.get(), reply,
             Qt::AutoConnection},
            {multicast.get(), SIGNAL(IncorrectConnection()), receiver.get(), SLOT(setIncorrectvyxConnection()),
             Qt::AutoConnection},
            {receiver.get(), SIGNAL(notifyIncorrectConn(SocketMessageFormatCommand, int)), sender.get(), reply,
             Qt::AutoConnection},
            {receiver.get(), SIGNAL(notifyPlayerFailoverSettingChange(int, PlayerFailoverSettingStatus &)),
             failover.get(), SLOT(onPlayerFailoverSettingRequest(int, PlayerFailoverSettingStatus &)),
             Qt::AutoConnection},
            {receiver.get(), SIGNAL(notifyPlayerFailoverSettingChangeResponse(SocketMessageFormatCommand, int)),
             sender.get(), reply, Qt::AutoConnection},
            {receiver.get(), SIGNAL(notifyPortOperation(SocketMessageFormatCommand, int)), sender.get(), reply,
             Qt::DirectConnection},
        };
        // connectRows writes the rows that failed into this buffer. It is empty only when every
        // row connected, which is what wireUp returns.
        QByteArray failed;
        // The warning names the failing signatures, so a misspelled row shows up in the log before
        // init's QVERIFY fails.
        if (!connectRows(rows, &failed))
            qWarning("not connected: %s", failed.constData());
        return failed.isEmpty();
    }

    // Sends one datagram and returns the next one the peer receives. The fallback strings are not
    // valid replies, so a QCOMPARE against an expected reply fails and shows which step went
    // wrong.
    QByteArray answerTo(const QByteArray &datagram)
    {
        // A send failure is reported instead of waiting out the receive timeout for an answer that
        // cannot come.
        if (!peer->send(datagram))
            return "send failed";
        // next() waits for one datagram. Anything else already queued, such as an unasked notice,
        // would be taken as the answer, which is why init drains the peer.
        return peer->next().value_or("no answer");
    }

    // The endpoint still answers: nothing before got it stuck.
    bool stillAnswers()
    {
        return answerTo(request(GET_SERVICE_VERSION)) == reply(GET_SERVICE_VERSION, 1, VESK_VERSION);
    }

private Q_SLOTS:
    // Metatypes are registered once, before any queued connection has to carry the protocol's
    // structs between threads.
    void initTestCase()
    {
        // Must come before any queued connection or QSignalSpy carries a protocol type, or those
        // values could not be queued.
        protocol::registerMetaTypes();
        // The peer holds the application's port for the whole run. A test that needs that port for
        // another socket resets the peer and must recreate it before it ends.
        peer = std::make_unique<ApplicationPeer>();
        QVERIFY(peer->isValid());
    }

    void init()
    {
        // A new socket per test binds the service port afresh, which portIsBoundExclusively relies
        // on.
        socket = std::make_unique<ipc::UDPSocket>();
        receiver = std::make_unique<ipc::IPCMessageReceiver>();
        sender = std::make_unique<ipc::IPCSocketSender>();
        watchdog = std::make_unique<WatchdogStandIn>();
        wmi = std::make_unique<WmiStandIn>();
        heartbeat = std::make_unique<HeartbeatStandIn>();
        pairing = std::make_unique<PairingStandIn>();
        multicast = std::make_unique<MulticastStandIn>();
        failover = std::make_unique<FailoverStandIn>();
        serviceHeartbeat = std::make_shared<serviceheartbeat::serviceheartbeatController>();
        // A wiring failure fails the test at setup instead of surfacing later as a missing reply.
        QVERIFY(wireUp());
        // Discards datagrams left from the previous test, such as late heartbeat notices, so the
        // first next() here sees only this test's traffic.
        peer->drain();
    }

    // Runs after every test, and also explicitly from answersBesideAProxyForTheInternet; resetting
    // an empty pointer does nothing, so a second call is harmless.
    void cleanup()
    {
        // The heartbeat thread sends through the receiver: it stops first.
        serviceHeartbeat.reset();
        failover.reset();
        multicast.reset();
        pairing.reset();
        heartbeat.reset();
        wmi.reset();
        watchdog.reset();
        // Sender and receiver go before the socket they write through.
        sender.reset();
        receiver.reset();
        // Releases the service port last; the next init binds it again.
        socket.reset();
    }

    // Checks the reply byte for byte and also its length. The length check catches a terminating
    // zero carried on the wire.
    void versionReply()
    {
        const QByteArray answer = answerTo(request(GET_SERVICE_VERSION));
        // sizeof on the version string literal counts its terminating zero, so sizeof − 1 is the
        // number of characters the reply carries. The reply has no terminator.
        QCOMPARE(answer, le(0x10000004) + le(1) + le(sizeof(VESK_VERSION) - 1) + QByteArray(VESK_VERSION));
        // 12 header bytes plus the version characters, the same count as the size field above.
        QCOMPARE(answer.size(), 12 + int(sizeof(VESK_VERSION)) - 1);
    }

    // Rebuilds the endpoint while an UnreachableProxy is in effect. The proxy is destroyed when
    // this function returns, before the framework's own cleanup.
    void answersBesideAProxyForTheInternet()
    {
        // Tears down the endpoint from init() first, so that the one built below is created while
        // the proxy exists.
        cleanup();
        UnreachableProxy proxy;
        init();
        QVERIFY(stillAnswers());
    }

    // Each row gives the raw 512-byte path field, the path the watchdog slot should receive, and
    // the status the slot answers with.
    void advancedSettingChange_data()
    {
        QTest::addColumn<QByteArray>("pathField");
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("result");

        // 511 characters plus init's padding leaves exactly one zero byte in the 512-byte field,
        // the longest path that still has a terminator.
        QTest::newRow("511-character path, accepted") << QByteArray(511, 'p') << QString(511, QLatin1Char('p')) << 1;
        // A refusal is status 0 from WatchdogStandIn. The reply still arrives, carrying that
        // status.
        QTest::newRow("refused") << QByteArray("/opt/app") << QStringLiteral("/opt/app") << 0;
        // With all 512 bytes used and no zero byte, the whole field is taken as the path.
        QTest::newRow("no zero byte in the field") << QByteArray(512, 'q') << QString(512, QLatin1Char('q')) << 1;
        // The path bytes are decoded as UTF-8: the two bytes C3 B6 become one character.
        QTest::newRow("UTF-8 path") << QByteArray("/home/j\xc3\xb6rg/app") << QStringLiteral("/home/jörg/app") << 1;
        // The explicit length 11 keeps the embedded zero and the bytes after it in the field. Only
        // "/opt/a" before the first zero counts as path.
        QTest::newRow("bytes after the first zero are not path")
            << QByteArray("/opt/a\0/etc", 11) << QStringLiteral("/opt/a") << 1;
    }

    // The request carries settings 1, 1, 300 and this row's path field; the slot must see them
    // unchanged.
    void advancedSettingChange()
    {
        QFETCH(QByteArray, pathField);
        QFETCH(QString, path);
        QFETCH(int, result);
        // These three fields come back as the reply's payload, and result also becomes the reply's
        // status.
        watchdog->answer = {1, 0, result};

        // 8-byte header plus the 524-byte payload.
        const QByteArray answer = answerTo(request(ADVANCED_SETTING_CHANGE, advancedPayload(1, 1, 300, pathField)));

        // Exactly one change shows the request was read once, and the disables check below shows
        // it was not also taken as a disable.
        QCOMPARE(watchdog->changes.size(), 1);
        QCOMPARE(watchdog->changes.first().settings, (QList<int>{1, 1, 300}));
        QCOMPARE(watchdog->changes.first().path, path);
        QVERIFY(watchdog->disables.isEmpty());
        // The reply carries the status the watchdog controller filled in, its result as status.
        QCOMPARE(answer, le(0x30000002) + le(result) + le(12) + le(1) + le(0) + le(result));
    }

    // Disable requests get no reply. The test instead waits 300 ms of silence and then checks what
    // the slot received.
    void disableWatchdog()
    {
        QVERIFY(peer->send(request(DISABLE_WATCHDOG_TIMER, advancedPayload(1, 0, 120, "/opt/app"))));
        // The silence wait also gives the receiver time to run the slot before its arguments are
        // checked.
        QVERIFY(peer->silentFor(300));
        QCOMPARE(watchdog->disables.size(), 1);
        QCOMPARE(watchdog->disables.first().settings, (QList<int>{1, 0, 120}));
        QCOMPARE(watchdog->disables.first().path, QStringLiteral("/opt/app"));
        QVERIFY(watchdog->changes.isEmpty());
    }

    // Each change is answered: stored (status 1) or not (status 0), with the setting that holds.
    void playerFailoverSetting()
    {
        // The first request is stored: status 1, and the value 1 now in force.
        QCOMPARE(answerTo(request(PLAYER_FAILOVER_SETTING_CHANGE, le(1))),
                 reply(PLAYER_FAILOVER_SETTING_CHANGE, 1, le(1)));
        failover->storable = false;
        QCOMPARE(answerTo(request(PLAYER_FAILOVER_SETTING_CHANGE, le(0))),
                 reply(PLAYER_FAILOVER_SETTING_CHANGE, 0, le(1)));
        failover->storable = true;
        QCOMPARE(answerTo(request(PLAYER_FAILOVER_SETTING_CHANGE, le(0))),
                 reply(PLAYER_FAILOVER_SETTING_CHANGE, 1, le(0)));
        // All three requests reached the slot, including the refused one.
        QCOMPARE(failover->settings, (QList<int>{1, 0, 0}));
    }

    // Rows pair a command with a payload one byte or more too short, and the warning the receiver
    // must print for it.
    void shortPayloadsAreDropped_data()
    {
        QTest::addColumn<quint32>("command");
        QTest::addColumn<int>("size");
        QTest::addColumn<QString>("log");
        // 523 is one byte under the 524 the advanced-setting layout needs.
        QTest::newRow("advanced setting, 523 bytes")
            << quint32(ADVANCED_SETTING_CHANGE) << 523
            << "Dropped IPC request [30000002]: payload of 523 bytes, 524 needed";
        QTest::newRow("disable, no payload")
            << quint32(DISABLE_WATCHDOG_TIMER) << 0 << "Dropped IPC request [30000006]: payload of 0 bytes, 524 needed";
        // The failover request needs one four-byte integer, so three bytes is one short.
        QTest::newRow("failover setting, 3 bytes") << quint32(PLAYER_FAILOVER_SETTING_CHANGE) << 3
                                                   << "Dropped IPC request [30000005]: payload of 3 bytes, 4 needed";
    }

    // Unlike the malformed cases, the size field here matches the datagram. Only the payload is
    // too short for its command.
    void shortPayloadsAreDropped()
    {
        QFETCH(quint32, command);
        QFETCH(int, size);
        QFETCH(QString, log);
        // QTest fails the test if this warning is not printed, so the exact drop message is part
        // of what is checked.
        QTest::ignoreMessage(QtWarningMsg, qPrintable(log));
        // Payload bytes of 1, not zero, so a request read in spite of the short size would not
        // pass as empty settings.
        QVERIFY(peer->send(request(command, QByteArray(size, '\1'))));
        QVERIFY(peer->silentFor(300));
        QVERIFY(watchdog->changes.isEmpty());
        QVERIFY(watchdog->disables.isEmpty());
        QVERIFY(failover->settings.isEmpty());
        // After the drop, the endpoint must still answer the next request.
        QVERIFY(stillAnswers());
    }

    // Checks the device-list layout with EDID fields that are short, exactly full and overflowing.
    void deviceList()
    {
        // No source yet: nothing is known, the list is empty.
        QCOMPARE(answerTo(request(GET_VYX_LIST)), reply(0x40000001, 1, le(0)));

        // The first device has three EDIDs: a short name, one of exactly 256 bytes and one of 257
        // bytes.
        ConfigVYXDetail first;
        first.ip = 0xC0A80105;
        first.setKey(keyA);
        first.edidList = {"DELL-1234", QByteArray(256, 'e'), QByteArray(257, 'f')};
        ConfigVYXDetail second;
        second.ip = 0x0A000002;
        second.setKey(keyB);
        // The receiver calls this source whenever it builds the list. The lambda copies both
        // details, so later changes to them here would not show.
        receiver->setVyxListSource([=] { return QList<ConfigVYXDetail>{first, second}; });

        // Record layout: address, EDID count, key, a zero byte, then one 256-byte field per EDID.
        // "DELL-1234" is 9 bytes plus 247 padding; the 256-byte EDID fills its field; the 257-byte
        // EDID does not fit and goes out as 256 zeros, while the count stays 3.
        const QByteArray firstRecord = le(0xC0A80105) + le(3) + keyA + zeros(1) + QByteArray("DELL-1234") + zeros(247)
                                       + QByteArray(256, 'e') + zeros(256);
        // The second device has no EDIDs: count 0 and no fields after its key.
        const QByteArray secondRecord = le(0x0A000002) + le(0) + keyB + zeros(1);
        // 4 + 4 + key + 1 + 3 × 256 = 809, which fixes the key at 32 bytes.
        QCOMPARE(firstRecord.size(), 809);
        // The payload starts with the device count, then the records back to back.
        const QByteArray expected = reply(0x40000001, 1, le(2) + firstRecord + secondRecord);
        QCOMPARE(answerTo(request(GET_VYX_LIST)), expected);

        // A change reported by the pairing controller goes out unasked.
        Q_EMIT pairing->notifyVYXListChanged();
        // The unasked list is byte-identical to the requested one.
        QCOMPARE(peer->next().value_or("no notice"), expected);
    }

    // The incorrect-connection notice goes out when the condition begins; an application that
    // asks for the list while it holds (as one does at its start) hears of it after the list.
    void aListRequestIsFollowedByTheIncorrectConnectionWhileItHolds()
    {
        // The lambda captures this local by reference, so flipping it below changes what the
        // receiver sees on its next list request.
        bool incorrect = false;
        receiver->setIncorrectConnectionSource([&incorrect] { return incorrect; });
        const QByteArray emptyList = reply(0x40000001, 1, le(0));
        // While the condition does not hold, a list request gets only its list. The 300 ms wait
        // below shows nothing follows it.
        QCOMPARE(answerTo(request(GET_VYX_LIST)), emptyList);
        QVERIFY(!peer->next(300));

        incorrect = true;
        QCOMPARE(answerTo(request(GET_VYX_LIST)), emptyList);
        // The notice comes after the list reply, not before it, because answerTo took the list as
        // the first datagram.
        QCOMPARE(peer->next().value_or("no notice"), reply(0x50000004, 1, le(1)));
        // A change of the list sent unasked is not followed by it.
        Q_EMIT pairing->notifyVYXListChanged();
        // An unasked list goes out alone, even while the condition holds; the following silence
        // shows no notice trails it.
        QCOMPARE(peer->next().value_or("no notice"), emptyList);
        QVERIFY(!peer->next(300));
    }

    // A send that fails fails again with every message (a datagram the socket cannot carry,
    // no application listening): the log takes one line per interval, not one per message.
    void failedSendsAreLoggedAtTheBoundedRate()
    {
        // Captures log messages for the span of this test, so the count of critical lines can be
        // checked.
        MessageCapture capture;
        // 70000 bytes is more than one IPv4 UDP datagram can carry, so every one of the 200 sends
        // fails.
        for (int i = 0; i < 200; ++i)
            socket->sendDataToSocket(QByteArray(70000, 'x'));
        // One line for 200 failures, all within one logging interval.
        QCOMPARE(capture.messages(QtCriticalMsg), QStringList{"Message Not send error"});
        QVERIFY(stillAnswers());
    }

    // Sender-list requests are answered from HeartbeatStandIn through the receiver; heartbeat
    // publications also go out unasked.
    void heartbeatSenderList()
    {
        // An empty list is a reply with status 1, payload size 0 and no payload.
        QCOMPARE(answerTo(request(GET_HEARTBEAT_SENDER_LIST)), le(0x40000002) + le(1) + le(0));

        // Each sender address is one little-endian integer in the reply, in list order.
        heartbeat->senderList = {0x0A000001, 0x0A000002};
        QCOMPARE(answerTo(request(GET_HEARTBEAT_SENDER_LIST)), reply(0x40000002, 1, le(0x0A000001) + le(0x0A000002)));

        // A list the heartbeat controller publishes goes to the application without a request.
        Q_EMIT heartbeat->notifyHeartBeatSenderIPlist({0x0A000003});
        QCOMPARE(peer->next().value_or("no notice"), reply(0x40000002, 1, le(0x0A000003)));
    }

    // The monitor list is only ever sent as an unasked notice after the controller publishes it.
    void heartbeatMonitorList()
    {
        // Accepted, never answered: the list goes out when the heartbeat controller publishes it.
        QVERIFY(peer->send(request(GET_HEARTBEAT_MONITOR_LIST)));
        QVERIFY(peer->silentFor(300));

        // Two pairings with the keys in opposite order and one alive, one down, so field order and
        // state mapping are both checked.
        Q_EMIT heartbeat->notifyHeartBeatMonitoringIPlist({vyxrecord::pairing(0x0A000001, keyB, keyA, HEARTBEAT_ALIVE),
                                                           vyxrecord::pairing(0x0A000002, keyA, keyB, HEARTBEAT_DOWN)});
        // Each entry: address, state (1 alive, 0 down), two 32-byte keys each followed by a zero
        // byte, then two zero bytes. That is 4 + 4 + 33 + 33 + 2 = 76 bytes.
        const QByteArray entries = le(0x0A000001) + le(1) + keyB + zeros(1) + keyA + zeros(1) + zeros(2)
                                   + le(0x0A000002) + le(0) + keyA + zeros(1) + keyB + zeros(1) + zeros(2);
        // Two entries of 76 bytes each.
        QCOMPARE(entries.size(), 152);
        QCOMPARE(peer->next().value_or("no notice"), reply(0x40000003, 1, entries));

        // An empty published list still goes out, as a reply with no payload.
        Q_EMIT heartbeat->notifyHeartBeatMonitoringIPlist({});
        QCOMPARE(peer->next().value_or("no notice"), reply(0x40000003, 1, {}));
    }

    // Rows give the request payload and the method id and argument bytes the WMI slot should
    // receive.
    void wmiCall_data()
    {
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<int>("methodId");
        QTest::addColumn<QByteArray>("args");
        // An 8-byte payload: method id, then four argument bytes.
        QTest::newRow("whole record") << le(204) + QByteArray("\x01\x02\x03\x04") << 204
                                      << QByteArray("\x01\x02\x03\x04");
        // Only the method id: it is used, and the arguments stay zero.
        QTest::newRow("method id only") << le(203) << 203 << zeros(4);
        // No payload still makes a call, with method id 0 and zero arguments.
        QTest::newRow("no payload") << QByteArray() << 0 << zeros(4);
        // A payload longer than the record is not read: both method id and arguments stay zero,
        // although a call is still made.
        QTest::newRow("longer payload stays zero") << le(204) + QByteArray("\x01\x02\x03\x04") + le(9) << 0 << zeros(4);
    }

    // The request reaches the WMI slot in the receiver's thread; the reply is not sent from here.
    void wmiCall()
    {
        QFETCH(QByteArray, payload);
        QFETCH(int, methodId);
        QFETCH(QByteArray, args);
        QVERIFY(peer->send(request(INVOKE_WMI_CALL, payload)));
        // Waits, because the slot can run in the receiver's thread after send() returns.
        QTRY_COMPARE_WITH_TIMEOUT(wmi->calls.size(), 1, patience::busyMachineMs);
        QCOMPARE(wmi->calls.first().methodId, methodId);
        QCOMPARE(wmi->calls.first().args, args);
        // The result comes later, from the WMI worker.
        QVERIFY(peer->silentFor(200));
    }

    // The call column is in the slot's order (value, byte number, method id), while the payload
    // lists method id, byte number, value.
    void ledCall_data()
    {
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<QList<int>>("call"); // value, byte number, method id
        // 12 bytes: method id 102, byte number 118, value 2.
        QTest::newRow("whole record") << le(102) + le(118) + le(2) << QList<int>{2, 118, 102};
        // Eight bytes: the value is missing and taken as 0.
        QTest::newRow("no value") << le(102) + le(28) << QList<int>{0, 28, 102};
        // A longer payload is not read: all three come through as 0.
        QTest::newRow("longer payload stays zero") << le(102) + le(118) + le(2) + le(7) << QList<int>{0, 0, 0};
    }

    // Like wmiCall, the request makes one LED call and no reply.
    void ledCall()
    {
        QFETCH(QByteArray, payload);
        QFETCH(QList<int>, call);
        QVERIFY(peer->send(request(INVOKE_LED_WMI_CALL, payload)));
        QTRY_COMPARE_WITH_TIMEOUT(wmi->ledCalls.size(), 1, patience::busyMachineMs);
        const LedCall &received = wmi->ledCalls.first();
        QCOMPARE((QList<int>{received.value, received.byteNumber, received.methodId}), call);
        QVERIFY(peer->silentFor(200));
    }

    // The result is set from a thread other than the test's. The reply goes out over the direct
    // connection in wireUp, with no event loop in between.
    void wmiResultFromWorkerThread()
    {
        // Zero-initialised, so every byte not set below is zero on the wire.
        wmi_output_t output{};
        output.bytes[0] = 0;
        output.bytes[1] = 2;
        output.bytes[255] = 0xAB;
        // The lambda captures output by reference. It is safe here because wait() below returns
        // before the local goes out of scope.
        std::unique_ptr<QThread> worker(QThread::create([&] { receiver->setWMICallOutput(output, 204); }));
        worker->start();
        // The reply is checked only after the worker has ended, so it has already been sent.
        QVERIFY(worker->wait(patience::busyMachineMs));
        // Payload: method id, then all 256 output bytes, so bytes 2 to 254 are the 253 zeros and
        // 0xAB is the last byte.
        QCOMPARE(peer->next().value_or("no reply"),
                 reply(0x50000001, 1, le(204) + QByteArray("\x00\x02", 2) + zeros(253) + QByteArray("\xAB")));
    }

    // Each event produces one notice with status 1 and a single integer: 1 for the two conditions,
    // the operation's number for the port, the state for the configuration tool.
    void eventNotices()
    {
        Q_EMIT heartbeat->notifyNetworkConnectionDown();
        QCOMPARE(peer->next().value_or("no notice"), reply(0x50000003, 1, le(1)));
        Q_EMIT multicast->IncorrectConnection();
        QCOMPARE(peer->next().value_or("no notice"), reply(0x50000004, 1, le(1)));
        // Called directly on the receiver; its notice goes out through the direct port-operation
        // row in wireUp.
        receiver->hdmiPortManagerOperation(5);
        QCOMPARE(peer->next().value_or("no notice"), reply(0x90000001, 1, le(5)));
        // The sender prints this info line before sending; ignoreMessage makes its presence part
        // of the test.
        QTest::ignoreMessage(QtInfoMsg, "Sending config state 6");
        sender->ConfigToolStatusUpdate(6);
        QCOMPARE(peer->next().value_or("no notice"), reply(0x90000006, 1, le(6)));
    }

    // Rows that are well-formed but must get no reply: ids the endpoint does not answer, commands
    // that belong to the configuration tool's channel, a notice id sent as a request, and the
    // extreme ids.
    void unansweredIdsAreSilent_data()
    {
        QTest::addColumn<QByteArray>("datagram");
        QTest::newRow("reserved display id") << request(FETCH_PRIMARY_DISPLAY_DEVICE);
        QTest::newRow("tool command on the local port") << request(MANAGE_HDMI_PORT, le(3));
        QTest::newRow("tool state on the local port") << request(CONFIGURATION_STATE, le(6));
        QTest::newRow("a notice id as request") << request(SERVICE_HEARTBEAT, le(0));
        QTest::newRow("id 0") << request(0);
        QTest::newRow("id 0xFFFFFFFF") << request(0xFFFFFFFF, le(1));
    }

    // Besides the silence, no component may have been called, and the endpoint must still answer
    // afterwards.
    void unansweredIdsAreSilent()
    {
        QFETCH(QByteArray, datagram);
        QVERIFY(peer->send(datagram));
        QVERIFY(peer->silentFor(300));
        QVERIFY(wmi->calls.isEmpty() && wmi->ledCalls.isEmpty());
        QVERIFY(watchdog->changes.isEmpty() && watchdog->disables.isEmpty());
        QVERIFY(failover->settings.isEmpty());
        QVERIFY(stillAnswers());
    }

    // Rows whose header cannot be read or whose size field does not fit the datagram.
    void malformedDatagramsAreDropped_data()
    {
        QTest::addColumn<QByteArray>("datagram");
        QTest::newRow("empty") << QByteArray();
        // Seven bytes, one short of the 8-byte header.
        QTest::newRow("shorter than the header") << le(GET_SERVICE_VERSION) + QByteArray("\0\0\0", 3);
        // Declares 5 payload bytes but carries 4.
        QTest::newRow("size beyond the datagram") << le(GET_VYX_LIST) + le(5) + QByteArray("abcd");
        QTest::newRow("size 0xFFFFFFFF") << le(GET_SERVICE_VERSION) + le(0xFFFFFFFF) + QByteArray("abcd");
        // A size with the top bit set, read as an int32, is negative; the datagram has no payload
        // at all.
        QTest::newRow("size 0x80000000") << le(GET_SERVICE_VERSION) + le(0x80000000);
        // Declares 525 bytes but carries the 524-byte payload. It is dropped as malformed, before
        // any payload-length check for its command.
        QTest::newRow("advanced setting one byte short of its size")
            << le(ADVANCED_SETTING_CHANGE) + le(525) + advancedPayload(1, 1, 300, "/opt/app");
    }

    void malformedDatagramsAreDropped()
    {
        QFETCH(QByteArray, datagram);
        // The expected warning names the whole datagram's size, header included.
        QTest::ignoreMessage(
            QtWarningMsg,
            qPrintable(QStringLiteral("Dropped malformed IPC datagram of %1 bytes").arg(datagram.size())));
        QVERIFY(peer->send(datagram));
        QVERIFY(peer->silentFor(300));
        QVERIFY(watchdog->changes.isEmpty());
        QVERIFY(stillAnswers());
    }

    // A size of 0 followed by 8 more bytes: the extra bytes are ignored, and the request is
    // answered as if they were not there.
    void bytesBeyondTheSizeAreIgnored()
    {
        QCOMPARE(answerTo(request(GET_SERVICE_VERSION) + QByteArray("trailing")),
                 reply(GET_SERVICE_VERSION, 1, VESK_VERSION));
    }

    // Runs inside the test's private network namespace, so the address it adds does not reach the
    // host.
    void nonLocalSenderIsDroppedByTheKernel()
    {
        // A second address on lo of this private namespace stands for a non-loopback source.
        QString error;
        QVERIFY2(privatenetwork::ip({"addr", "replace", "10.9.9.9/32", "dev", "lo"}, &error), qPrintable(error));

        // Binds to the added address, so its datagrams carry a non-loopback source.
        QUdpSocket outsider;
        QVERIFY(outsider.bind(QHostAddress("10.9.9.9"), 0));
        // The kernel does carry such a datagram to a loopback port.
        QUdpSocket control;
        QVERIFY(control.bind(QHostAddress::LocalHost, 0));
        // A control datagram first shows the kernel does deliver from this source to an ordinary
        // loopback socket. The service case below then differs only in the destination.
        QCOMPARE(outsider.writeDatagram("x", QHostAddress::LocalHost, control.localPort()), qint64(1));
        QTRY_VERIFY_WITH_TIMEOUT(control.hasPendingDatagrams(), patience::busyMachineMs);
        QCOMPARE(control.receiveDatagram().senderAddress(), QHostAddress("10.9.9.9"));

        // The kernel drops it before the service's queue: not even a log line.
        MessageCapture capture;
        // The request's 8 bytes leave the sending socket; the silence and the empty warning list
        // show the service never saw them.
        QCOMPARE(outsider.writeDatagram(request(GET_SERVICE_VERSION), QHostAddress::LocalHost, vesk::ports::serviceIpc),
                 qint64(8));
        QVERIFY(peer->silentFor(300));
        QVERIFY(stillAnswers());
        QVERIFY(capture.messages(QtWarningMsg).isEmpty());
    }

    // Only root, the service's user and the suite's group reach the service: a request from
    // a socket of another account is dropped, logged with its uid at the bounded rate.
    void requestsFromAnotherAccountAreRefused()
    {
        // Another account's socket can only be made as root, so the test is skipped otherwise.
        if (::geteuid() != 0)
            QSKIP("needs root: a socket of another account");
        AccountSocket mallory(anotherAccount, anotherAccount);
        QVERIFY(mallory.isValid());
        MessageCapture capture;
        // Six refused datagrams: three disables and three version requests.
        for (int i = 0; i < 3; ++i) {
            QVERIFY(mallory.send(vesk::ports::serviceIpc,
                                 request(DISABLE_WATCHDOG_TIMER, advancedPayload(1, 0, 300, "/home/mallory"))));
            QVERIFY(mallory.send(vesk::ports::serviceIpc, request(GET_SERVICE_VERSION)));
        }
        // Root's request behind them is answered: they were read, and dropped.
        QVERIFY(stillAnswers());
        QVERIFY(watchdog->disables.isEmpty());
        // The other account's socket got no reply to any of its requests.
        QVERIFY(!mallory.receive(0));
        // One warning for all six, naming the refused socket's port and its uid.
        QCOMPARE(capture.messages(QtWarningMsg),
                 QStringList{QStringLiteral("Refused IPC datagram from [127.0.0.1:%1]: its socket belongs to uid %2, "
                                            "not to root or a member of vesk-mavo")
                                 .arg(mallory.port())
                                 .arg(anotherAccount)});
    }

    // Replies and notices leave from the service's own port, and only for a socket of an
    // allowed account: another account that took the application's port gets nothing, and
    // one line says so.
    void noticesGoOnlyToTheApplicationPortOfAnAllowedAccount()
    {
        if (::geteuid() != 0)
            QSKIP("needs root: a socket of another account");
        // Releases the application port, so the plain socket and then the other account's socket
        // can bind it.
        peer.reset();
        {
            // An ordinary socket run by the test's own account, which is allowed.
            QUdpSocket application;
            QVERIFY(application.bind(QHostAddress::LocalHost, vesk::ports::applicationIpc));
            Q_EMIT multicast->IncorrectConnection();
            // The notice is sent in this thread, so it may already be queued; otherwise this waits
            // for it.
            QVERIFY(application.hasPendingDatagrams() || application.waitForReadyRead(patience::busyMachineMs));
            const QNetworkDatagram notice = application.receiveDatagram();
            QCOMPARE(notice.data(), reply(0x50000004, 1, le(1)));
            QCOMPARE(notice.senderAddress(), QHostAddress(QHostAddress::LocalHost));
            // Replies and notices leave from the service port itself, not from a separate sending
            // port.
            QCOMPARE(notice.senderPort(), int(vesk::ports::serviceIpc));
        }
        {
            // The other account now holds the application port.
            AccountSocket mallory(anotherAccount, anotherAccount,
                                  {QHostAddress(QHostAddress::LocalHost), vesk::ports::applicationIpc});
            QVERIFY(mallory.isValid());
            MessageCapture capture;
            // Two notices, one warning line: the refusal is logged at the bounded rate.
            Q_EMIT multicast->IncorrectConnection();
            Q_EMIT heartbeat->notifyNetworkConnectionDown();
            // Sent in this thread: whatever was sent has arrived.
            QVERIFY(!mallory.receive(0));
            QCOMPARE(capture.messages(QtWarningMsg),
                     QStringList{QStringLiteral("Not sending to 127.0.0.1:9081: its socket belongs to uid %1, not to "
                                                "root or a member of vesk-mavo")
                                     .arg(anotherAccount)});
        }
        // Restores the peer for the tests that follow, and checks the endpoint still answers it.
        peer = std::make_unique<ApplicationPeer>();
        QVERIFY(peer->isValid());
        QVERIFY(stillAnswers());
    }

    // A flood from another account's socket does not hold up the service's thread, whose
    // timers re-arm the watchdog: its timers run between two passes over the socket, and the
    // requests before and behind the flood are answered, in their order. The flood is queued
    // whole before the thread reads, so reading it all in one pass would leave no room.
    void aFloodLetsTheThreadsTimersRun()
    {
        if (::geteuid() != 0)
            QSKIP("needs root: a socket of another account");
        AccountSocket mallory(anotherAccount, anotherAccount);
        QVERIFY(mallory.isValid());
        MessageCapture capture;
        QVERIFY(peer->send(request(GET_SERVICE_VERSION)));
        // Three passes' worth of datagrams, so the queue holds more than a single pass reads.
        QVERIFY(
            mallory.flood(vesk::ports::serviceIpc, request(GET_SERVICE_VERSION), 3 * LanUdpSocket::datagramsPerPass));
        // This request sits behind the whole flood; its answer must come after the first
        // request's.
        QVERIFY(peer->send(request(GET_HEARTBEAT_SENDER_LIST)));

        // For the first two message-received emissions, collects how often the thread's timers had
        // fired by then.
        const QList<int> ticks = dueTicksAtEmissions(socket.get(), &ipc::UDPSocket::notifyMessageReceived, 2);
        QCOMPARE(ticks.size(), 2);
        // A larger count at the second emission means a timer ran between the passes over the
        // flood.
        QVERIFY2(ticks.last() > ticks.first(),
                 qPrintable(QStringLiteral("a timer fired %1 times before the first request, and not again before "
                                           "the one behind the flood")
                                .arg(ticks.first())));
        QCOMPARE(peer->next().value_or("no reply"), reply(GET_SERVICE_VERSION, 1, VESK_VERSION));
        // The empty sender list, answered second, so the order of the two requests held.
        QCOMPARE(peer->next().value_or("no reply"), le(0x40000002) + le(1) + le(0));
        QVERIFY(!mallory.receive(0));
        // One warning line for the whole flood.
        QCOMPARE(capture.messages(QtWarningMsg).size(), 1);
    }

    // The service holds the port on every IPv4 address: no other socket can have it, at
    // whatever address (one bound to a broadcast or multicast address would send from
    // 127.0.0.1:9080, as the service does), with address sharing or without.
    void portIsBoundExclusively_data()
    {
        // Rows are addresses at which a second socket might try to take the service port.
        QTest::addColumn<QString>("address");
        QTest::newRow("same address") << "127.0.0.1";
        QTest::newRow("any address") << "0.0.0.0";
        QTest::newRow("a broadcast address") << "127.255.255.255";
        QTest::newRow("a multicast address") << "224.0.0.251";
        QTest::newRow("another loopback address") << "127.0.0.2";
    }

    void portIsBoundExclusively()
    {
        QFETCH(QString, address);
        QUdpSocket intruder;
        // Qt's sharing flags must not let a socket in beside the service's.
        QVERIFY(!intruder.bind(QHostAddress(address), vesk::ports::serviceIpc,
                               QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint));

        // The same bind tried with raw sockets and both reuse options, which Qt's flags do not set
        // together.
        const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
        QVERIFY(fd >= 0);
        // setsockopt results are not checked. Only the bind result below decides the test.
        const int on = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEPORT, &on, sizeof(on));
        sockaddr_in target{};
        target.sin_family = AF_INET;
        target.sin_port = htons(vesk::ports::serviceIpc);
        ::inet_pton(AF_INET, qPrintable(address), &target.sin_addr);
        // The bind result is stored, so the descriptor can be closed before the test can return
        // early on a failed check.
        const int bound = ::bind(fd, reinterpret_cast<const sockaddr *>(&target), sizeof(target));
        ::close(fd);
        // The bind failed, and the endpoint still answers on the port it holds.
        QCOMPARE(bound, -1);
        QVERIFY(stillAnswers());
    }

    // A request from one of the suite's fixed ports is refused whoever owns it: the
    // application sends none from there, and another account's socket beside its port (at a
    // broadcast address) sends from 127.0.0.1:9081.
    void requestsFromTheSuitesOwnPortsAreRefused()
    {
        // Needs root to run a socket as another account.
        if (::geteuid() != 0)
            QSKIP("needs root: a socket of another account");
        AccountSocket mallory(anotherAccount, anotherAccount,
                              {QHostAddress(QStringLiteral("127.255.255.255")), vesk::ports::applicationIpc});
        QVERIFY(mallory.isValid());
        MessageCapture capture;
        QVERIFY(mallory.send(vesk::ports::serviceIpc,
                             request(DISABLE_WATCHDOG_TIMER, advancedPayload(1, 0, 300, "/home/mallory"))));
        // The refused disable never reached the watchdog, while the next request was answered.
        QVERIFY(stillAnswers());
        QVERIFY(watchdog->disables.isEmpty());
        QCOMPARE(
            capture.messages(QtWarningMsg),
            QStringList{QStringLiteral("Refused IPC datagram from [127.0.0.1:9081]: its source port 9081 is one of "
                                       "the suite's own, from which nothing is sent to here")});
    }

    // Another account that floods the port faster than the service reads keeps its receive
    // buffer full. Once a second brings more refusals than a buffer holds, the kernel drops what
    // that account's socket sends: an allowed sender's request behind a second flood is answered.
    void aFloodDoesNotCrowdOutTheRequestsOfAllowedSenders()
    {
        // Needs root to run a socket as another account.
        if (::geteuid() != 0)
            QSKIP("needs root: a socket of another account");
        // Checks that the endpoint answers before the flood begins.
        QVERIFY(stillAnswers());
        AccountSocket mallory(anotherAccount, anotherAccount);
        QVERIFY(mallory.isValid());
        MessageCapture capture;
        // Sent while this thread, the service's, does not read: the buffer overflows.
        QVERIFY(mallory.flood(vesk::ports::serviceIpc, request(GET_SERVICE_VERSION), 3000));
        // The flood warning appears once more than 256 datagrams are refused within a second.
        QTRY_VERIFY_WITH_TIMEOUT(
            capture.contains(
                QStringLiteral("IPC port 9080 is flooded: more than 256 datagrams refused in a second; until "
                               "that ends, its queue drops what the refused senders send while their sockets live "
                               "(up to 64 of them) and takes every other sender")),
            patience::busyMachineMs);
        // Behind the rest of the first flood: asked again, as the application does, until the
        // service has read its way through it (slow under a sanitizer); an answer means the
        // buffer is empty again.
        QTRY_VERIFY_WITH_TIMEOUT(peer->send(request(GET_SERVICE_VERSION))
                                     && peer->next(1000) == reply(GET_SERVICE_VERSION, 1, VESK_VERSION),
                                 patience::busyMachineMs);
        // Drops the extra version replies left from the retries above, so the next answer belongs
        // to the next request.
        while (peer->next(0)) {
        }
        // The filter keeps the buffer from filling while the service does not read.
        QVERIFY(mallory.flood(vesk::ports::serviceIpc, request(GET_SERVICE_VERSION), 3000));
        // This request is answered right after the second flood, which shows it found room in the
        // buffer.
        QVERIFY(stillAnswers());
        QVERIFY(!mallory.receive(0));
    }

    // Relies on the real heartbeat controller with its default period, so this test takes a few
    // seconds.
    void serviceHeartbeatNotices()
    {
        // Sends through the receiver's direct heartbeat row from the controller's own thread.
        serviceHeartbeat->startserviceheartbeat();

        // "Started" first, then "running", a notice a second: never sooner, by their arrival
        // times, which a busy test process cannot delay, and no freeze between two. That the
        // first comes at once and a stop ends the wait at once, tst_serviceheartbeatcontroller
        // shows with a period of an hour.
        QCOMPARE(peer->next().value_or("no notice"), reply(0x50000002, 1, le(0)));
        // Times are the peer's arrival stamps, so a test process slowed down while reading does
        // not change the gaps.
        qint64 previousAt = peer->lastArrivalMs();
        for (int i = 0; i < 2; ++i) {
            QCOMPARE(peer->next().value_or("no notice"), reply(0x50000002, 1, le(1)));
            const qint64 gap = peer->lastArrivalMs() - previousAt;
            // With a one-second period: more than 800 ms rules out an early notice, and less than
            // freezeMs rules out a stall between two notices.
            QVERIFY2(gap > 800 && gap < patience::freezeMs, qPrintable(QString::number(gap)));
            previousAt = peer->lastArrivalMs();
        }

        // Nothing follows a stop.
        serviceHeartbeat->stopserviceheartbeat();
        // Discards any notice sent before the stop took effect; only what comes after the stop
        // must be silence.
        peer->drain();
        QVERIFY(peer->silentFor(1500));
    }

    // Four threads and a one-millisecond heartbeat send at once. Every datagram must arrive whole
    // and, for each source, in order.
    void floodFromSeveralThreadsArrivesWhole()
    {
        constexpr int perThread = 300;
        constexpr int resultThreads = 3;
        // A second controller with a 1 ms period, so its notices come between the other threads'
        // sends.
        auto serviceHeartbeatFast = std::make_shared<serviceheartbeat::serviceheartbeatController>(
            std::chrono::milliseconds(1));
        // Connected directly, as in wireUp, so its notices are sent from the heartbeat thread.
        QVERIFY(QObject::connect(serviceHeartbeatFast.get(), SIGNAL(notifyServiceHeartbeatToSocket()), receiver.get(),
                                 SLOT(setServiceHeartBeat()), Qt::DirectConnection));

        std::vector<std::unique_ptr<QThread>> threads;
        for (int t = 0; t < resultThreads; ++t) {
            // Each thread sends 300 results tagged with method id 1000 + t. Byte 0 holds t, bytes
            // 1 and 2 hold seq, and the rest follows a pattern, so interleaved bytes would be
            // caught.
            threads.emplace_back(QThread::create([this, t] {
                for (int seq = 0; seq < perThread; ++seq) {
                    wmi_output_t output;
                    output.bytes[0] = quint8(t);
                    output.bytes[1] = quint8(seq & 0xff);
                    // seq up to 299 needs two bytes: 299 gives byte 1 = 43 and byte 2 = 1.
                    output.bytes[2] = quint8(seq >> 8);
                    for (int i = 3; i < WMI_OUTPUT_SIZE; ++i)
                        output.bytes[i] = quint8(t * 31 + seq + i);
                    receiver->setWMICallOutput(output, 1000 + t);
                }
            }));
        }
        // Port notices 0 to 299 from one thread; they must arrive in that order.
        threads.emplace_back(QThread::create([this] {
            for (int seq = 0; seq < perThread; ++seq)
                receiver->hdmiPortManagerOperation(seq);
        }));
        // Started before the threads, so heartbeat notices run alongside them for the whole send.
        serviceHeartbeatFast->startserviceheartbeat();
        for (auto &thread : threads)
            thread->start();
        for (auto &thread : threads)
            QVERIFY(thread->wait(20000));
        serviceHeartbeatFast->stopserviceheartbeat();

        // The next seq expected from each result thread; any gap or reordering fails the
        // comparison.
        QList<int> nextSeq(resultThreads, 0);
        int portNotices = 0;
        int heartbeatNotices = 0;
        // Reads until 300 ms pass with nothing more, which ends the loop after the last datagram.
        while (const std::optional<QByteArray> datagram = peer->next(300)) {
            const auto message = SocketMessageFormatResponse::fromDatagram(*datagram);
            QVERIFY(message);
            QCOMPARE(message->status, 1);
            // The datagram's length matches header plus declared size, so nothing was cut or
            // appended.
            QCOMPARE(datagram->size(), SocketMessageFormatResponse::HEADER_SIZE + message->dataSize());
            if (quint32(message->command) == INVOKE_WMI_CALL) {
                const auto result = wire::fromBytes<WmiResultPayload>(message->data);
                // 260 bytes: the method id, then the 256 output bytes.
                QVERIFY(result && message->dataSize() == 260);
                const int t = result->methodId - 1000;
                QVERIFY(t >= 0 && t < resultThreads);
                // Byte 0 must match the thread that the method id names.
                QCOMPARE(int(result->output.bytes[0]), t);
                // Rebuilds seq from its two bytes.
                const int seq = result->output.bytes[1] | (result->output.bytes[2] << 8);
                QCOMPARE(seq, nextSeq[t]);
                for (int i = 3; i < WMI_OUTPUT_SIZE; ++i)
                    QCOMPARE(result->output.bytes[i], quint8(t * 31 + seq + i));
                // Counts this result, so the next one from the same thread must carry the next
                // seq.
                ++nextSeq[t];
            } else if (quint32(message->command) == MANAGE_HDMI_PORT) {
                // Port notices carry 0, 1, 2… in order, as the one port thread sent them.
                QCOMPARE(message->data, le(portNotices));
                ++portNotices;
            } else {
                QCOMPARE(quint32(message->command), quint32(SERVICE_HEARTBEAT));
                // The first heartbeat notice carries 0, every later one 1.
                QCOMPARE(message->data, le(heartbeatNotices == 0 ? 0 : 1));
                ++heartbeatNotices;
            }
        }
        // Each thread's 300 results all arrived, ending at seq 299.
        QCOMPARE(nextSeq, QList<int>(resultThreads, perThread));
        QCOMPARE(portNotices, perThread);
        QVERIFY(heartbeatNotices > 0);
    }
};

// Runs the suite inside the private network namespace that nonLocalSenderIsDroppedByTheKernel
// configures.
VESK_TEST_MAIN_IN_PRIVATE_NETWORK(TestIpcEndpoint)
#include "tst_ipcendpoint.moc"
