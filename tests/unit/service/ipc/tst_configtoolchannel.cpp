// The configuration-tool channel over real sockets: the endpoint in a thread of its
// own on port 9088 of a player with a wired port 10.1.0.1/24, a tool client that reads
// the acknowledgements on 9089, the local application's end on 127.0.0.1:9081, and
// stand-ins for the HDMI port manager and the multicast controller, wired with the main
// controller's signatures and connection types. Expected bytes are written out by hand.

#include "accountsocket.h"
#include "applicationpeer.h"
#include "configtoolclient.h"
#include "connectionrows.h"
#include "messagecapture.h"
#include "patience.h"
#include "privatenetwork.h"
#include "unreachableproxy.h"
#include "wirebytes.h"

#include "core/applicationchannel.h"
#include "core/boundedthreadstop.h"
#include "core/connectiontable.h"
#include "ipc/configtoolsocket.h"
#include "ipc/ipcmessagereceiver.h"
#include "ipc/ipcsocketsender.h"
#include "ipc/udpsocket.h"
#include "protocol/ipcmessageid.h"
#include "protocol/metatypes.h"

#include <QDateTime>
#include <QPointer>
#include <QRegularExpression>
#include <QTest>
#include <QThread>
#include <QUdpSocket>

#include <algorithm>
#include <functional>
#include <memory>
#include <mutex>

#include <unistd.h>

using wirebytes::le;
using wirebytes::zeros;

namespace {

// The address given to the wired port in initTestCase. The tool sends its commands here, and the
// logs name it as the sender.
const QHostAddress player(QStringLiteral("10.1.0.1"));
// The same address as a 32-bit number, written little-endian as the first field of each
// acknowledgement built below.
constexpr quint32 playerAddress = 0x0A010001;

// Builds the notice the local application receives: the command id, the constant 1, the payload
// size and then the payload, each integer little-endian through le. For example,
// notice(0x90000001, le(3)) is 12 header bytes plus 4 payload bytes.
QByteArray notice(quint32 command, const QByteArray &payload)
{
    return le(command) + le(1) + le(quint32(payload.size())) + payload;
}

// Builds the acknowledgement datagram the tool receives: player address, message id, sequence id,
// the constant 1, the data size and then the data. With four bytes of data it is 24 bytes, the
// size the port-action test checks.
QByteArray acknowledgement(quint32 messageId, quint32 seqId, const QByteArray &data)
{
    return le(playerAddress) + le(messageId) + le(seqId) + le(1) + le(quint32(data.size())) + data;
}

// A pair-table record as the tool fills it: ip 0, status 0, the two keys, padding.
QByteArray pairRecord(const QByteArray &pairedKey, const QByteArray &selfKey)
{
    // Each key is cut to 33 bytes and padded with zeros to exactly 33, so a record is always
    // 4+4+33+33+2 = 76 bytes, and three records make the 228 checked in the data function.
    QByteArray paired = pairedKey.left(33);
    paired.append(zeros(33 - paired.size()));
    QByteArray self = selfKey.left(33);
    self.append(zeros(33 - self.size()));
    return le(0) + le(0) + paired + self + zeros(2);
}

// Each key is 32 characters, one short of its 33-byte field, so pairRecord follows it with a zero
// byte.
const QByteArray keyA = "0123456789abcdef0123456789abcdef";
const QByteArray keyB = "fedcba9876543210fedcba9876543210";
const QByteArray keyC = "00112233445566778899aabbccddeeff";

// Compares against the application object's thread, the main thread in which the test slots and
// the queued hand-overs run.
bool inMainThread()
{
    return QThread::currentThread() == QCoreApplication::instance()->thread();
}

} // namespace

// What the HDMI port manager and the multicast controller are handed, and in which thread.
class HandOverRecord : public QObject
{
    Q_OBJECT
public:
    // Each slot appends its call here in arrival order with its argument filled in, so tests
    // compare the exact sequence of hand-overs.
    QStringList calls;
    QList<PairedInfoStruct> pairs;
    // Stays true only while every noted call ran in the main thread; cleanup checks it after each
    // test.
    bool allInMainThread = true;
    // Runs inside StartPortStatus after the call is noted; by default it does nothing.
    std::function<void()> onStartPortStatus = [] {};

public Q_SLOTS:
    void StartPortStatus(int type)
    {
        note(QStringLiteral("StartPortStatus(%1)").arg(type));
        onStartPortStatus();
    }
    void setPrimaryEdid(QString edid) { note(QStringLiteral("setPrimaryEdid(%1)").arg(edid)); }
    void setSecondaryEdid(QString edid) { note(QStringLiteral("setSecondaryEdid(%1)").arg(edid)); }
    void setVyxConfigurationState(int state) { note(QStringLiteral("setVyxConfigurationState(%1)").arg(state)); }
    // The whole list is kept so tests can read the keys, while the call log notes only its size.
    void slotSetPairedInfoOnConfigurationEnd(QList<PairedInfoStruct> list)
    {
        pairs = list;
        note(QStringLiteral("slotSetPairedInfoOnConfigurationEnd(%1)").arg(list.size()));
    }
    void slotConfigToolState(int state) { note(QStringLiteral("slotConfigToolState(%1)").arg(state)); }

private:
    void note(const QString &call)
    {
        // The thread check is folded in on every call, so one call from another thread leaves this
        // false for the rest of the test.
        allInMainThread = allInMainThread && inMainThread();
        calls.append(call);
    }
};

// init gives each test a fresh endpoint, receiver, sender and pair of recording objects, and
// cleanup removes them, while the application peer and the tool client last the whole run.
class TestConfigToolChannel : public QObject
{
    Q_OBJECT

    std::unique_ptr<ApplicationPeer> application;
    std::unique_ptr<ConfigToolClient> tool;
    std::unique_ptr<ipc::UDPSocket> socket;
    std::unique_ptr<ipc::IPCMessageReceiver> receiver;
    std::unique_ptr<ipc::IPCSocketSender> sender;
    std::unique_ptr<HandOverRecord> portManager;
    std::unique_ptr<HandOverRecord> multicast;
    QThread *endpointThread = nullptr;
    // A QPointer, because the endpoint is deleted through deleteLater once its thread finishes;
    // isNull shows that it is gone.
    QPointer<ipc::ConfigToolSocket> endpoint;
    // The endpoint's sockets as its thread sees them once they are made. The test thread does
    // not read them itself: that thread deletes them when it ends, after a quit() that only
    // Qt's own mutex orders with what the test thread did before.
    struct {
        std::mutex mutex;
        // Stays -1 until the started handler has run, so -1 at read time means the endpoint's
        // thread never recorded its sockets.
        int sockets = -1;
        int inEndpointThread = -1;
    } socketsSeen;

    // The endpoint and its thread as the main controller makes them; the subnets it
    // accepts are the player's own unless a test names others.
    void startEndpoint(ipc::LocalSubnets subnets = ipc::LocalSubnets())
    {
        // The endpoint is made without a parent, which Qt requires before moveToThread can move it
        // to the new thread.
        endpoint = new ipc::ConfigToolSocket(std::move(subnets));
        endpointThread = new QThread;
        endpoint->moveToThread(endpointThread);
        // started is emitted in the new thread, where the endpoint lives, so both connections run
        // directly and in connection order. initiateSocket therefore runs first, and the handler
        // below sees the sockets it made.
        QVERIFY(connect(endpointThread, SIGNAL(started()), endpoint, SLOT(initiateSocket()), Qt::AutoConnection));
        connect(
            endpointThread, &QThread::started, endpoint,
            [this, started = endpoint.data()] {
                // Runs in the endpoint's thread. It counts the endpoint's QUdpSocket children and
                // how many of them belong to this thread, then publishes both numbers under the
                // mutex.
                const QList<QUdpSocket *> sockets = started->findChildren<QUdpSocket *>();
                const std::lock_guard<std::mutex> lock(socketsSeen.mutex);
                socketsSeen.sockets = int(sockets.size());
                socketsSeen.inEndpointThread = int(std::count_if(sockets.cbegin(), sockets.cend(), [](QUdpSocket *udp) {
                    return udp->thread() == QThread::currentThread();
                }));
            },
            Qt::DirectConnection);
        // Deletion is tied to the thread's end, so quitting the thread is what removes the
        // endpoint and frees its port.
        QVERIFY(connect(endpointThread, SIGNAL(finished()), endpoint, SLOT(deleteLater()), Qt::AutoConnection));
        src::ConnectionTable table;
        QVERIFY(src::connectApplicationChannel(table, socket.get(), receiver.get(), sender.get()));
        // The endpoint-to-receiver and acknowledgement rows are direct, so parsing and replying
        // run in the endpoint's thread. The receiver lives in the main thread, so the
        // AutoConnection hand-overs emitted from the endpoint's thread arrive queued in the main
        // thread.
        const std::vector<ConnectionRow> rows = {
            {endpoint, SIGNAL(notifyMessageReceived(ConfigSocketMessageFormatCommand)), receiver.get(),
             SLOT(parseConfigToolMessage(ConfigSocketMessageFormatCommand)), Qt::DirectConnection},
            {receiver.get(), SIGNAL(sendAckToConfigTool(ConfigSocketMessageFormatResponse)), endpoint,
             SLOT(sendDataToSocket(ConfigSocketMessageFormatResponse)), Qt::DirectConnection},
            {receiver.get(), SIGNAL(sendAckMessageToConfigTool(ConfigSocketMessageFormatResponse)), endpoint,
             SLOT(sendDataToSocket(ConfigSocketMessageFormatResponse)), Qt::DirectConnection},
            {receiver.get(), SIGNAL(notifyToStartPortStatus(int)), portManager.get(), SLOT(StartPortStatus(int)),
             Qt::AutoConnection},
            {receiver.get(), SIGNAL(notifyPrimaryEdidReceived(QString)), portManager.get(),
             SLOT(setPrimaryEdid(QString)), Qt::AutoConnection},
            {receiver.get(), SIGNAL(notifySecondaryEdidReceived(QString)), portManager.get(),
             SLOT(setSecondaryEdid(QString)), Qt::AutoConnection},
            {receiver.get(), SIGNAL(signalSetPairedInfoOnConfigurationEnd(QVector<PairedInfoStruct>)),
             portManager.get(), SLOT(slotSetPairedInfoOnConfigurationEnd(QVector<PairedInfoStruct>)),
             Qt::AutoConnection},
            {receiver.get(), SIGNAL(notifyStateMessageReceived(int)), portManager.get(),
             SLOT(setVyxConfigurationState(int)), Qt::AutoConnection},
            {receiver.get(), SIGNAL(notifyStateMessageReceived(int)), multicast.get(), SLOT(slotConfigToolState(int)),
             Qt::AutoConnection},
        };
        QByteArray failed;
        // connectRows puts a description of the failure into failed, and QVERIFY2 prints it.
        QVERIFY2(connectRows(rows, &failed), failed.constData());
        endpointThread->start();
        // The thread starts asynchronously, so the test waits until the command port is really
        // bound before any datagram is sent.
        QTRY_VERIFY_WITH_TIMEOUT(privatenetwork::udpPortBound(vesk::ports::configToolCommand), patience::busyMachineMs);
    }

    // A command the tool sends once, and what comes back to the tool.
    std::optional<ConfigToolClient::Reply> exchange(quint32 messageId, quint32 seqId, const QByteArray &payload)
    {
        // When the send fails, the method returns no reply instead of waiting on next().
        if (!tool->send(player, ConfigToolClient::command(messageId, seqId, payload)))
            return std::nullopt;
        return tool->next();
    }

    // Hand-overs arrive queued in the main thread.
    void settle() { QTest::qWait(100); }

private Q_SLOTS:
    void initTestCase()
    {
        protocol::registerMetaTypes();
        QString error;
        QVERIFY2(privatenetwork::addWiredPort(QStringLiteral("enp1s0"), QStringLiteral("tool0"),
                                              QStringLiteral("10.1.0.1/24"), &error),
                 qPrintable(error));
        // The application peer and the tool client are made once for all tests, and each must have
        // its sockets ready.
        application = std::make_unique<ApplicationPeer>();
        tool = std::make_unique<ConfigToolClient>();
        QVERIFY(application->isValid());
        QVERIFY(tool->isValid());
    }

    // After fresh objects and a started endpoint, both peers are drained so that a test's first
    // next() sees only its own traffic.
    void init()
    {
        socket = std::make_unique<ipc::UDPSocket>();
        receiver = std::make_unique<ipc::IPCMessageReceiver>();
        sender = std::make_unique<ipc::IPCSocketSender>();
        portManager = std::make_unique<HandOverRecord>();
        multicast = std::make_unique<HandOverRecord>();
        startEndpoint();
        application->drain();
        tool->drain();
    }

    void cleanup()
    {
        // Stops the endpoint's thread within three seconds. The endpoint then goes through
        // deleteLater, and its command port must be free before the next init binds it again.
        QVERIFY(quitAndDeleteThread(endpointThread, 3000));
        endpointThread = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(endpoint.isNull(), patience::busyMachineMs);
        QVERIFY(!privatenetwork::udpPortBound(vesk::ports::configToolCommand));
        // Every hand-over in the test must have run in the main thread.
        QVERIFY(portManager->allInMainThread);
        QVERIFY(multicast->allInMainThread);
        // Objects are released in the reverse of the order init made them.
        multicast.reset();
        portManager.reset();
        sender.reset();
        receiver.reset();
        socket.reset();
    }

    void portActionIsAcknowledgedForwardedAndHandedOn()
    {
        // Records when the port manager got the call, so the tool's arrival time can be compared
        // with it.
        qint64 handedOverMs = -1;
        portManager->onStartPortStatus = [&] { handedOverMs = QDateTime::currentMSecsSinceEpoch(); };

        QVERIFY(tool->send(player, ConfigToolClient::command(MANAGE_HDMI_PORT, 17, le(3))));
        QTRY_COMPARE_WITH_TIMEOUT(portManager->calls, QStringList{"StartPortStatus(3)"}, patience::busyMachineMs);
        const auto reply = tool->next();
        QVERIFY(reply);
        // The tool had its acknowledgement before the port action was handed on.
        const qint64 acknowledgedMs = tool->lastArrivalMs();
        QVERIFY(acknowledgedMs >= 0);
        // The acknowledgement's arrival must come no later than the hand-over, both measured in
        // milliseconds since the epoch.
        QVERIFY2(
            acknowledgedMs <= handedOverMs,
            qPrintable(QStringLiteral("acknowledged at %1, handed on at %2").arg(acknowledgedMs).arg(handedOverMs)));
        // The 24 bytes are the player's address, the message id, sequence 17, the constant 1, a
        // size of 4 and the echoed port value 3.
        QCOMPARE(reply->datagram, le(0x0A010001) + le(0x90000001) + le(17) + le(1) + le(4) + le(3));
        QCOMPARE(reply->datagram.size(), 24);
        QCOMPARE(application->next().value_or("no notice"), notice(0x90000001, le(3)));
        // A port action reaches only the port manager, never the multicast object.
        QVERIFY(multicast->calls.isEmpty());
    }

    void commandsAreAcknowledgedAndHandedOn_data()
    {
        QTest::addColumn<quint32>("messageId");
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<QByteArray>("forwarded"); // the application's notice, if any
        QTest::addColumn<QStringList>("portManagerCalls");
        QTest::addColumn<QStringList>("multicastCalls");

        // The keys rotate across the three records, so each key appears once as paired and once as
        // self.
        const QByteArray pairs = pairRecord(keyB, keyA) + pairRecord(keyC, keyB) + pairRecord(keyA, keyC);
        QCOMPARE(pairs.size(), 228);

        QTest::newRow("primary EDID, 12 bytes") << quint32(PRIMARY_EDID) << QByteArray("DEL-4711-A01") << QByteArray()
                                                << QStringList{"setPrimaryEdid(DEL-4711-A01)"} << QStringList();
        // The explicit length of 9 keeps the bytes after the zero, but only the text before the
        // zero is handed on.
        QTest::newRow("primary EDID cut at a zero byte")
            << quint32(PRIMARY_EDID) << QByteArray("SAM\0-junk", 9) << QByteArray()
            << QStringList{"setPrimaryEdid(SAM)"} << QStringList();
        // Two UTF-8 bytes decode to one character, so the expected call is built as a QString.
        QTest::newRow("secondary EDID, UTF-8")
            << quint32(SECONDARY_EDID) << QByteArray("Sal\xc3\xb3n-2") << QByteArray()
            << QStringList{QStringLiteral("setSecondaryEdid(Salón-2)")} << QStringList();
        // 255 bytes is the longest accepted EDID text; the malformed rows show 256 refused.
        QTest::newRow("secondary EDID of 255 bytes")
            << quint32(SECONDARY_EDID) << QByteArray(255, 'x') << QByteArray()
            << QStringList{QStringLiteral("setSecondaryEdid(%1)").arg(QString(255, QLatin1Char('x')))} << QStringList();
        // 85 characters of three bytes each: 255 bytes of UTF-8, taken whole.
        QTest::newRow("primary EDID of 255 bytes in three-byte characters")
            << quint32(PRIMARY_EDID) << QString(85, QChar(0x20ac)).toUtf8() << QByteArray()
            << QStringList{QStringLiteral("setPrimaryEdid(%1)").arg(QString(85, QChar(0x20ac)))} << QStringList();
        // The state is the only row handed to both the port manager and the multicast object.
        QTest::newRow("configuration state 6")
            << quint32(CONFIGURATION_STATE) << le(6) << QByteArray() << QStringList{"setVyxConfigurationState(6)"}
            << QStringList{"slotConfigToolState(6)"};
        // A compatibility check only goes to the application as a notice and is handed to no one.
        QTest::newRow("compatibility check, forwarded unchanged")
            << quint32(COMPATIBILITY_CHECK) << le(8) << notice(0x90000008, le(8)) << QStringList() << QStringList();
        QTest::newRow("pair table of three") << quint32(PAIRED_INFO) << pairs << notice(0x90000009, pairs)
                                             << QStringList{"slotSetPairedInfoOnConfigurationEnd(3)"} << QStringList();
        // An empty payload is a table of zero records, and it is still forwarded and handed on.
        QTest::newRow("empty pair table") << quint32(PAIRED_INFO) << QByteArray() << notice(0x90000009, {})
                                          << QStringList{"slotSetPairedInfoOnConfigurationEnd(0)"} << QStringList();
    }

    void commandsAreAcknowledgedAndHandedOn()
    {
        QFETCH(quint32, messageId);
        QFETCH(QByteArray, payload);
        QFETCH(QByteArray, forwarded);
        QFETCH(QStringList, portManagerCalls);
        QFETCH(QStringList, multicastCalls);

        // Every row uses sequence 41. Unlike the port action, whose acknowledgement echoes its
        // payload, these commands are acknowledged with le(1) as data.
        const auto reply = exchange(messageId, 41, payload);
        QVERIFY(reply);
        QCOMPARE(reply->datagram, acknowledgement(messageId, 41, le(1)));
        // A row without a notice instead requires the application to stay silent for 200 ms.
        if (forwarded.isEmpty())
            QVERIFY(application->silentFor(200));
        else
            QCOMPARE(application->next().value_or("no notice"), forwarded);
        // One signal, two queued hand-overs: the second may come a moment after the first.
        QTRY_COMPARE_WITH_TIMEOUT(portManager->calls, portManagerCalls, patience::busyMachineMs);
        QTRY_COMPARE_WITH_TIMEOUT(multicast->calls, multicastCalls, patience::busyMachineMs);
    }

    void pairTableKeysAreTerminated()
    {
        // Keys that fill their whole 33-byte field: each is read as its first 32 characters.
        const QByteArray payload = pairRecord(keyB + 'X', keyA + 'Y') + QByteArray(24, '\x7f');
        // The 24 bytes of 0x7f after the record are fewer than a record's 76. The application
        // still gets the whole payload unchanged, and one record is handed on.
        QVERIFY(exchange(PAIRED_INFO, 3, payload));
        QCOMPARE(application->next().value_or("no notice"), notice(0x90000009, payload));
        QTRY_COMPARE_WITH_TIMEOUT(portManager->pairs.size(), 1, patience::busyMachineMs);
        // The 33rd byte is no part of the key, so pairedKey gives keyB without the trailing X.
        QCOMPARE(portManager->pairs.first().pairedKey(), keyB);
        QCOMPARE(portManager->pairs.first().selfKey(), keyA);
    }

    void unhandledCommandsGetNoAcknowledgement_data()
    {
        QTest::addColumn<quint32>("messageId");
        QTest::addColumn<QByteArray>("payload");
        // The ids below get no answer: port events, player state, a request id of the local
        // application, an unknown id, and a state command without its four bytes.
        QTest::newRow("second port connected") << quint32(SECOND_PORT_CONNECTED) << le(1);
        QTest::newRow("second port disconnected") << quint32(SECOND_PORT_DISCONNECTED) << le(1);
        QTest::newRow("player state") << quint32(VYX_STATE) << le(1);
        QTest::newRow("a local request id") << quint32(GET_SERVICE_VERSION) << QByteArray();
        QTest::newRow("unknown id") << quint32(0x9000000A) << le(1);
        QTest::newRow("state without payload") << quint32(CONFIGURATION_STATE) << QByteArray();
    }

    void unhandledCommandsGetNoAcknowledgement()
    {
        QFETCH(quint32, messageId);
        QFETCH(QByteArray, payload);
        QVERIFY(tool->send(player, ConfigToolClient::command(messageId, 9, payload)));
        // No acknowledgement arrives within 300 ms and no notice comes, and once the queue has had
        // time to run, nothing has been handed on.
        QVERIFY(tool->silentFor(300));
        QVERIFY(application->silentFor(0));
        settle();
        QVERIFY(portManager->calls.isEmpty());
        QVERIFY(multicast->calls.isEmpty());
    }

    void aRepeatedCommandIsCarriedOutAgain()
    {
        // The same bytes and sequence are sent twice. Repeats are not filtered, so each copy is
        // acknowledged with its payload echoed, forwarded and handed on.
        const QByteArray command = ConfigToolClient::command(MANAGE_HDMI_PORT, 5, le(0));
        QVERIFY(tool->send(player, command));
        QVERIFY(tool->send(player, command));
        for (int copy = 0; copy < 2; ++copy) {
            QCOMPARE(tool->next().value_or(ConfigToolClient::Reply()).datagram, acknowledgement(0x90000001, 5, le(0)));
            QCOMPARE(application->next().value_or("no notice"), notice(0x90000001, le(0)));
        }
        QTRY_COMPARE_WITH_TIMEOUT(portManager->calls, (QStringList{"StartPortStatus(0)", "StartPortStatus(0)"}),
                                  patience::busyMachineMs);
    }

    void malformedDatagramsAreDropped_data()
    {
        QTest::addColumn<QByteArray>("datagram");
        QTest::addColumn<QString>("log");
        // The logs name the sender by the tool's command port, the port its datagrams leave from.
        const QString from = QStringLiteral("from [10.1.0.1:%1]").arg(tool->commandPort());
        // Two four-byte fields plus three bytes make the 11 in the log line.
        QTest::newRow("shorter than the header")
            << le(0x90000001) + le(1) + QByteArray(3, '\0') << "Dropped malformed P2P datagram of 11 bytes " + from;
        // Four fields of four bytes give the 16-byte count logged.
        QTest::newRow("size field beyond the datagram")
            << le(0x90000001) + le(1) + le(5) + le(0) << "Dropped malformed P2P datagram of 16 bytes " + from;
        // A port action and a state each need four payload bytes; fewer are dropped, and the log
        // gives the count found.
        QTest::newRow("port action with 3 bytes")
            << ConfigToolClient::command(MANAGE_HDMI_PORT, 7, QByteArray(3, '\0'))
            << "Dropped P2P Message ID[90000001] Seq ID[7]: payload of 3 bytes, 4 needed";
        QTest::newRow("state with 2 bytes")
            << ConfigToolClient::command(CONFIGURATION_STATE, 8, QByteArray(2, '\6'))
            << "Dropped P2P Message ID[90000006] Seq ID[8]: payload of 2 bytes, 4 needed";
        // One byte over the 255 limit.
        QTest::newRow("EDID of 256 bytes")
            << ConfigToolClient::command(PRIMARY_EDID, 10, QByteArray(256, 'e'))
            << "Refused P2P Message ID[90000003] Seq ID[10]: EDID text of 256 bytes, at most 255";
        // Beyond the 32 KiB a bounded string length accepts: still counted, still refused.
        QTest::newRow("EDID of 32,768 bytes")
            << ConfigToolClient::command(PRIMARY_EDID, 14, QByteArray(32768, 'e'))
            << "Refused P2P Message ID[90000003] Seq ID[14]: EDID text of 32768 bytes, at most 255";
        QTest::newRow("EDID of 40,000 bytes")
            << ConfigToolClient::command(SECONDARY_EDID, 15, QByteArray(40000, 'e'))
            << "Refused P2P Message ID[90000005] Seq ID[15]: EDID text of 40000 bytes, at most 255";
        // 200 bytes that would decode to 600 bytes of replacement characters.
        QTest::newRow("EDID that is not UTF-8")
            << ConfigToolClient::command(PRIMARY_EDID, 16, QByteArray(200, '\xff'))
            << "Refused P2P Message ID[90000003] Seq ID[16]: EDID text that is not UTF-8";
        // A three-byte character without its last byte is not valid UTF-8.
        QTest::newRow("EDID with a character cut off")
            << ConfigToolClient::command(SECONDARY_EDID, 17, QByteArray("DEL\xe2\x82"))
            << "Refused P2P Message ID[90000005] Seq ID[17]: EDID text that is not UTF-8";
        // Valid UTF-8 is still refused when it holds a control character, whether ESC, a line
        // break or the C1 character U+0085.
        QTest::newRow("EDID with an escape sequence")
            << ConfigToolClient::command(SECONDARY_EDID, 11, "DEL\x1b[2J")
            << "Refused P2P Message ID[90000005] Seq ID[11]: EDID text with a control character";
        QTest::newRow("EDID with a line break")
            << ConfigToolClient::command(PRIMARY_EDID, 12, "DEL\nInjected log line")
            << "Refused P2P Message ID[90000003] Seq ID[12]: EDID text with a control character";
        QTest::newRow("EDID with a C1 control")
            << ConfigToolClient::command(PRIMARY_EDID, 13, "DEL\xc2\x85")
            << "Refused P2P Message ID[90000003] Seq ID[13]: EDID text with a control character";
    }

    void malformedDatagramsAreDropped()
    {
        QFETCH(QByteArray, datagram);
        QFETCH(QString, log);
        MessageCapture capture;
        // After a drop the tool gets no acknowledgement, the expected log line appears, and
        // nothing is handed on or forwarded.
        QVERIFY(tool->send(player, datagram));
        QVERIFY(tool->silentFor(300));
        QTRY_VERIFY_WITH_TIMEOUT(capture.contains(log), patience::busyMachineMs);
        settle();
        QVERIFY(portManager->calls.isEmpty());
        QVERIFY(application->silentFor(0));
        // The endpoint goes on working.
        QVERIFY(tool->request(player, CONFIGURATION_STATE, le(3)));
    }

    void commandsFromOutsideThePlayersSubnetsAreDropped()
    {
        // The default endpoint is replaced by one whose subnets come from the given function, and
        // cleanup later stops this second endpoint.
        QVERIFY(quitAndDeleteThread(endpointThread, 3000));
        QTRY_VERIFY_WITH_TIMEOUT(endpoint.isNull(), patience::busyMachineMs);
        // This player's only subnet is 10.1.0.0/24; the tool sends from 127.0.0.1.
        startEndpoint(ipc::LocalSubnets([] {
            QNetworkAddressEntry entry;
            entry.setIp(QHostAddress(QStringLiteral("10.1.0.1")));
            entry.setPrefixLength(24);
            return QList<QNetworkAddressEntry>{entry};
        }));
        MessageCapture capture;
        QVERIFY(tool->send(QHostAddress::LocalHost, ConfigToolClient::command(MANAGE_HDMI_PORT, 1, le(0))));
        QVERIFY(tool->silentFor(300));
        QVERIFY(
            capture.contains(QStringLiteral("Dropped P2P datagram from [127.0.0.1:%1]: not in a subnet of this player")
                                 .arg(tool->commandPort())));
        settle();
        QVERIFY(portManager->calls.isEmpty());
        QVERIFY(application->silentFor(0));

        // From inside the subnet the same command is taken, its sender logged.
        const auto reply = tool->request(player, MANAGE_HDMI_PORT, le(0));
        QVERIFY(reply);
        // request chooses its own sequence id, which is read back from the reply to match the log
        // line.
        QVERIFY(capture.contains(QStringLiteral("P2P Message ID[90000001] Seq ID[%1] from [10.1.0.1:%2]")
                                     .arg(reply->seqId)
                                     .arg(tool->commandPort())));
    }

    // From this player's own addresses (loopback or its LAN address) a command is taken only
    // from a socket of root, the service's user or the suite's group: another local account
    // is dropped, logged with its uid.
    void commandsOfAnotherLocalAccountAreDropped_data()
    {
        QTest::addColumn<QString>("source");
        QTest::newRow("loopback") << QStringLiteral("127.0.0.1");
        QTest::newRow("the player's own LAN address") << QStringLiteral("10.1.0.1");
    }

    void commandsOfAnotherLocalAccountAreDropped()
    {
        QFETCH(QString, source);
        // Making a socket for another uid needs root, so the test is skipped without it.
        if (::geteuid() != 0)
            QSKIP("needs root: a socket of another account");
        constexpr uid_t anotherAccount = 47104;
        // A socket owned by that account, with the row's source address, so its datagrams come
        // from one of the player's own addresses.
        AccountSocket mallory(anotherAccount, anotherAccount, {QHostAddress(source)});
        QVERIFY(mallory.isValid());
        MessageCapture capture;
        // The port action carries 4 and the state carries 10, so any command that got through
        // would show up in the calls.
        QVERIFY(mallory.send(vesk::ports::configToolCommand, ConfigToolClient::command(MANAGE_HDMI_PORT, 1, le(4))));
        QVERIFY(
            mallory.send(vesk::ports::configToolCommand, ConfigToolClient::command(CONFIGURATION_STATE, 2, le(10))));
        // The tool's command behind them is taken: they were read, and dropped.
        const auto reply = tool->request(player, CONFIGURATION_STATE, le(1));
        QVERIFY(reply);
        settle();
        // Only the tool's own state reached the port manager.
        QCOMPARE(portManager->calls, QStringList{"setVyxConfigurationState(1)"});
        // No port-action notice reached the application, checked without waiting.
        QVERIFY(application->nextStartingWith(le(0x90000001), 0) == std::nullopt);
        QVERIFY(capture.contains(QStringLiteral("Dropped P2P datagram from [%1:%2]: its socket belongs to uid %3, not "
                                                "to root or a member of vesk-mavo")
                                     .arg(source)
                                     .arg(mallory.port())
                                     .arg(anotherAccount)));
    }

    // Any host of the subnet can send commands at will: each is still handled, but the log
    // takes the lines of the first ones of an interval only, not three or more per datagram.
    void aFloodOfCommandsWritesABoundedLog()
    {
        MessageCapture capture;
        // 3000 compatibility checks in a row. Each is handled, but only the first ones are logged
        // in full.
        constexpr int commands = 3000;
        for (int seq = 1; seq <= commands; ++seq)
            QVERIFY(tool->send(player, ConfigToolClient::command(COMPATIBILITY_CHECK, quint32(seq), le(1))));
        // Handled in order: once a later command reached the port manager, the flood has been
        // read (or dropped by the full socket buffer), so sent again until it arrives.
        const QByteArray later = ConfigToolClient::command(CONFIGURATION_STATE, commands + 1, le(6));
        // The comma operator resends the later command on every retry and then tests for its
        // hand-over; 30 seconds allows for a slow machine.
        QTRY_VERIFY_WITH_TIMEOUT(
            (tool->send(player, later), portManager->calls.contains("setVyxConfigurationState(6)")), 30000);

        // Each kind of per-command line must appear exactly commandLinesInFull times, however many
        // commands arrived beyond that.
        constexpr int inFull = ipc::ConfigToolSocket::commandLinesInFull;
        const QStringList lines = capture.messages();
        QCOMPARE(lines.filter(QRegularExpression(QStringLiteral("^Receiving P2P Message ID"))).size(), inFull);
        QCOMPARE(lines.filter(QRegularExpression(QStringLiteral("^P2P Message ID\\[90000008\\] .* from "))).size(),
                 inFull);
        QCOMPARE(lines.filter(QRegularExpression(QStringLiteral("^Received P2P Message with Function ID"))).size(),
                 inFull);
        QCOMPARE(lines.count(QStringLiteral("START")), inFull);
        QCOMPARE(lines.count(QStringLiteral("END")), inFull);
        // The whole log stays within five lines per fully logged command plus five.
        QVERIFY2(lines.size() <= 5 * inFull + 5, qPrintable(QString::number(lines.size())));
        // The endpoint goes on working.
        QVERIFY(tool->request(player, CONFIGURATION_STATE, le(3)));
    }

    void noReplyBeforeAnythingWasReceived()
    {
        MessageCapture capture;
        // Runs sendDataToSocket in the endpoint's thread and waits for it before any datagram has
        // arrived. With no tool address known, the endpoint logs and sends nothing.
        QMetaObject::invokeMethod(endpoint.data(), "sendDataToSocket", Qt::BlockingQueuedConnection,
                                  Q_ARG(ConfigSocketMessageFormatResponse, ConfigSocketMessageFormatResponse()));
        QVERIFY(capture.contains("Config Tool IP Not Found"));
        QVERIFY(tool->silentFor(200));
    }

    void commandsAreAcknowledgedBesideAProxyForTheInternet()
    {
        // cleanup and init are called by hand so that the endpoint is built again while the proxy
        // object exists.
        cleanup();
        UnreachableProxy proxy;
        init();
        const std::optional<ConfigToolClient::Reply> reply = tool->request(player, CONFIGURATION_STATE, le(1));
        QVERIFY(reply);
        QTRY_COMPARE_WITH_TIMEOUT(portManager->calls, QStringList{"setVyxConfigurationState(1)"},
                                  patience::busyMachineMs);
    }

    void socketsLiveInTheEndpointsThread()
    {
        // A reply shows that the thread has started, so the started handler has already recorded
        // its counts.
        QVERIFY(tool->request(player, CONFIGURATION_STATE, le(1)));
        const std::lock_guard<std::mutex> lock(socketsSeen.mutex);
        // Two UDP sockets, both living in the endpoint's thread.
        QCOMPARE(socketsSeen.sockets, 2);
        QCOMPARE(socketsSeen.inEndpointThread, 2);
    }
};

VESK_TEST_MAIN_IN_PRIVATE_NETWORK(TestConfigToolChannel)
#include "tst_configtoolchannel.moc"
