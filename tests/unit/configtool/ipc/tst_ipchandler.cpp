// The command channel against fake players on addresses of lo in a private network
// namespace. The handler's timer is stopped and its ticks are called directly, so each
// send is one call; the bytes on the wire are compared with the scripted tool client's.

#include "configtoolclient.h"
#include "fakeplayer.h"
#include "logcapture.h"
#include "patience.h"
#include "privatenetwork.h"
#include "unreachableproxy.h"
#include "wirebytes.h"

#include "configuration/wizardcontroller.h"
#include "data/datametatypes.h"
#include "ipc/ipchandler.h"
#include "ipc/udpsocket.h"
#include "protocol/ipcmessageid.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QUdpSocket>

#include <memory>

using wirebytes::le;

namespace {

// Each test builds its own handler, queues commands through the handler's sendMessageTo helpers or
// AddMessage, and ticks it by hand with sendMessage or sendAllMessageFromQueue. It then checks
// what reached the three FakePlayers, or what the socket's notifyMessageReceived and the handler's
// commandAcknowledged and VYXNotResponding signals carried. Replies are forged with plain
// QUdpSocket sockets bound to a player's address and aimed at the config tool reply port, so the
// handler takes them as coming from that address. Players are rebuilt for every test. The last two
// tests go through WizardController's channel, which keeps the reply port bound, so slot order
// matters.
const QHostAddress addressA(QStringLiteral("10.0.0.1"));
const QHostAddress addressB(QStringLiteral("10.0.0.2"));
const QHostAddress addressC(QStringLiteral("10.0.0.3"));
// Writes to this address fail, so the give-up test can exercise sends that never leave the host.
const QHostAddress unreachable(QStringLiteral("10.9.9.9")); // no route in the namespace

int ip(const QHostAddress &address)
{
    return int(address.toIPv4Address());
}

// findChild returns the first QTimer child it finds; every test treats that as the handler's send
// tick.
QTimer *tickOf(IPCHandler &handler)
{
    return handler.findChild<QTimer *>();
}

// The reply socket is reached the same way, to spy on notifyMessageReceived and check isListening.
ipc::UDPSocket *socketOf(IPCHandler &handler)
{
    return handler.findChild<ipc::UDPSocket *>();
}

// A handler whose ticks the test calls itself.
std::unique_ptr<IPCHandler> manualHandler()
{
    // Construction starts the tick (startOverDropsTheQueue sees it active), so it is stopped at
    // once; otherwise a timer tick could send before the test's own sendMessage call and break the
    // counts.
    auto handler = std::make_unique<IPCHandler>();
    tickOf(*handler)->stop();
    return handler;
}

// Five little-endian 32-bit fields (named address, message id, seq id, status, data size) and then
// the data, so the header is 20 bytes; with le(1) as data the datagram is 24 bytes.
QByteArray reply(const QHostAddress &named, quint32 messageId, quint32 seqId, qint32 status, const QByteArray &data)
{
    return le(named.toIPv4Address()) + le(messageId) + le(seqId) + le(quint32(status)) + le(quint32(data.size()))
           + data;
}

} // namespace

class IpcHandlerTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void firstSendAtNextTickAsTheClientWritesIt();
    void commandsPassBesideAProxyForTheInternet();
    void emptyPayloadIsTwelveBytes();
    void laterCommandWaitsForTheHead();
    void acknowledgementMatching_data();
    void acknowledgementMatching();
    void malformedRepliesDroppedAndLoggedOnce();
    void strayRepliesLoggedAtABoundedRate();
    void givesUpAfterMoreThanAHundredSends_data();
    void givesUpAfterMoreThanAHundredSends();
    void aHeldAddressGetsNothingUntilReleased();
    void startOverDropsTheQueue();
    void aFailedBindIsReported();
    void flushSendsEveryQueuedCommandPerTick();
    void replacedChannelKeepsNumberingAndPort();
    void replacedDuringItsGiveUp();

private:
    // Waits up to ten seconds for a reply naming the player, then clears the spy so the next wait
    // only sees newer replies.
    void waitForReplyFrom(QSignalSpy &replies, const QHostAddress &player);

    // Recreated in init and destroyed in cleanup, so received counts and silence never carry from
    // one test to the next.
    std::unique_ptr<FakePlayer> playerA;
    std::unique_ptr<FakePlayer> playerB;
    std::unique_ptr<FakePlayer> playerC;
};

void IpcHandlerTest::initTestCase()
{
    // QSignalSpy stores signal arguments as QVariant, so ConfigSocketMessageFormatResponse must be
    // registered before any spy can record or convert it.
    tooldata::registerMetaTypes();
    // The addresses are added once for the whole run; a failure stops the run with the error text.
    for (const QHostAddress &address : {addressA, addressB, addressC}) {
        QString error;
        QVERIFY2(FakePlayer::addAddress(address, &error), qPrintable(error));
    }
}

void IpcHandlerTest::init()
{
    playerA = std::make_unique<FakePlayer>(addressA);
    playerB = std::make_unique<FakePlayer>(addressB);
    playerC = std::make_unique<FakePlayer>(addressC);
    // A player that did not come up fails the test here, before any command is queued.
    QVERIFY(playerA->isValid() && playerB->isValid() && playerC->isValid());
}

void IpcHandlerTest::cleanup()
{
    // Destroying the players before the next init lets new ones be built on the same addresses.
    playerA.reset();
    playerB.reset();
    playerC.reset();
}

void IpcHandlerTest::waitForReplyFrom(QSignalSpy &replies, const QHostAddress &player)
{
    QTRY_VERIFY_WITH_TIMEOUT(std::any_of(replies.cbegin(), replies.cend(),
                                         [&](const QList<QVariant> &arguments) {
                                             // Only the ip field is compared, so any reply naming
                                             // the player counts, whatever its seq id.
                                             return arguments.at(0).value<ConfigSocketMessageFormatResponse>().ip
                                                    == player.toIPv4Address();
                                         }),
                             10000);
    // Clearing here matters: a later wait for the same player would otherwise pass on this old
    // reply.
    replies.clear();
}

void IpcHandlerTest::firstSendAtNextTickAsTheClientWritesIt()
{
    auto handler = manualHandler();
    QSignalSpy replies(socketOf(*handler), &ipc::UDPSocket::notifyMessageReceived);
    handler->sendMessageToUpdateState(ip(addressA), RESET_TO_UNCONFIGURED);
    // 200 ms with no tick proves queueing alone writes nothing to the wire.
    QTest::qWait(200);
    QCOMPARE(playerA->receivedCount(), 0); // queued, not sent

    handler->sendMessage();
    QTRY_COMPARE_WITH_TIMEOUT(playerA->receivedCount(), 1, patience::busyMachineMs);
    const FakePlayer::Command &sent = playerA->received().first();
    // The seq id is taken from what the player saw, so only the layout is compared:
    // RESET_TO_UNCONFIGURED goes out as a CONFIGURATION_STATE command whose payload is int32(10).
    QCOMPARE(sent.datagram, ConfigToolClient::command(CONFIGURATION_STATE, sent.seqId, ConfigToolClient::int32(10)));

    // Acknowledged: the next tick has nothing to send.
    waitForReplyFrom(replies, addressA);
    // Once the reply removed the head, a tick has nothing left to send, so the count stays at one.
    handler->sendMessage();
    QTest::qWait(200);
    QCOMPARE(playerA->receivedCount(), 1);
}

void IpcHandlerTest::commandsPassBesideAProxyForTheInternet()
{
    // The proxy stays alive for the whole test; the command must still reach player A and its
    // reply come back.
    UnreachableProxy proxy;
    auto handler = manualHandler();
    QSignalSpy replies(socketOf(*handler), &ipc::UDPSocket::notifyMessageReceived);
    handler->sendMessageToUpdateState(ip(addressA), RESET_TO_UNCONFIGURED);
    handler->sendMessage();
    QTRY_COMPARE_WITH_TIMEOUT(playerA->receivedCount(), 1, patience::busyMachineMs);
    waitForReplyFrom(replies, addressA);
}

void IpcHandlerTest::emptyPayloadIsTwelveBytes()
{
    auto handler = manualHandler();
    ConfigSocketMessageFormatCommand command;
    command.ip = quint32(ip(addressA));
    command.messageId = VYX_STATE;
    // No data is set on the command, so the datagram carries no payload.
    handler->AddMessage(command);
    handler->sendMessage();
    QTRY_COMPARE_WITH_TIMEOUT(playerA->receivedCount(), 1, patience::busyMachineMs);
    const FakePlayer::Command &sent = playerA->received().first();
    // The header alone is twelve bytes, with nothing after it.
    QCOMPARE(sent.datagram.size(), 12);
    QCOMPARE(sent.datagram, ConfigToolClient::command(VYX_STATE, sent.seqId, QByteArray()));
}

void IpcHandlerTest::laterCommandWaitsForTheHead()
{
    auto handler = manualHandler();
    QSignalSpy replies(socketOf(*handler), &ipc::UDPSocket::notifyMessageReceived);
    // With A silent, its command stays at the head and every tick resends it.
    playerA->setSilent(true);
    handler->sendMessageToManageVYXHDMIPort(ip(addressA), WAIT_FIRST_PORT_CONNECTED);
    handler->sendMessageToManageVYXHDMIPort(ip(addressB), WAIT_SECOND_PORT_CONNECTED);
    // Three ticks, three sends to A, none to B: only the head is sent per tick.
    for (int tick = 0; tick < 3; ++tick)
        handler->sendMessage();
    QTRY_COMPARE_WITH_TIMEOUT(playerA->receivedCount(), 3, patience::busyMachineMs);
    QCOMPARE(playerB->receivedCount(), 0);
    // Every resend is the same command.
    QCOMPARE(playerA->received().at(2).datagram, playerA->received().at(0).datagram);

    playerA->setSilent(false);
    // The fourth send to A is answered, and the reply removes the head.
    handler->sendMessage();
    waitForReplyFrom(replies, addressA);
    // Only now does B's command go out, with payload le(1) for WAIT_SECOND_PORT_CONNECTED.
    handler->sendMessage();
    QTRY_COMPARE_WITH_TIMEOUT(playerB->receivedCount(), 1, patience::busyMachineMs);
    QCOMPARE(playerB->received().first().payload, le(1));
    // Seq ids are given at queueing, so B's is one past A's even though it was sent later.
    QCOMPARE(playerB->received().first().seqId, playerA->received().first().seqId + 1);
    QCOMPARE(playerA->receivedCount(), 4);
}

// A forged or stray reply arrives while player A's command is the head; the next tick
// shows whether it removed the head (B's command goes out) or not (A's again).
void IpcHandlerTest::acknowledgementMatching_data()
{
    QTest::addColumn<QHostAddress>("source");
    QTest::addColumn<QHostAddress>("named");
    // These deltas are added to the head's message id and seq id to build the forged reply.
    QTest::addColumn<int>("messageIdDelta");
    QTest::addColumn<int>("seqIdDelta");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<bool>("removesHead");

    // Status and data size are not part of the match; the named address, sending address, seq id
    // and message id must all match for the head to go.
    QTest::newRow("genuine") << addressA << addressA << 0 << 0 << 1 << le(1) << true;
    QTest::newRow("status 0") << addressA << addressA << 0 << 0 << 0 << le(1) << true;
    QTest::newRow("other data size") << addressA << addressA << 0 << 0 << 1 << QByteArray("xy") << true;
    QTest::newRow("names another player") << addressA << addressB << 0 << 0 << 1 << le(1) << false;
    QTest::newRow("another host names the player") << addressB << addressA << 0 << 0 << 1 << le(1) << false;
    QTest::newRow("other seqId") << addressA << addressA << 0 << 1 << 1 << le(1) << false;
    QTest::newRow("other messageId") << addressA << addressA << 2 << 0 << 1 << le(1) << false;
}

void IpcHandlerTest::acknowledgementMatching()
{
    QFETCH(QHostAddress, source);
    QFETCH(QHostAddress, named);
    QFETCH(int, messageIdDelta);
    QFETCH(int, seqIdDelta);
    QFETCH(int, status);
    QFETCH(QByteArray, data);
    QFETCH(bool, removesHead);

    auto handler = manualHandler();
    QSignalSpy replies(socketOf(*handler), &ipc::UDPSocket::notifyMessageReceived);
    QSignalSpy acknowledged(handler.get(), &IPCHandler::commandAcknowledged);
    playerA->setSilent(true);
    playerB->setSilent(true);
    // The helper returns the seq id it assigned, and the next call gets the following number.
    const quint32 queued = handler->sendMessageToUpdateState(ip(addressA), PORT_CHECK);
    QCOMPARE(handler->sendMessageToUpdateState(ip(addressB), PORT_CHECK), queued + 1);
    handler->sendMessage();
    QTRY_COMPARE_WITH_TIMEOUT(playerA->receivedCount(), 1, patience::busyMachineMs);
    // A copy, so it outlives later changes to the player's list.
    const FakePlayer::Command head = playerA->received().first();
    QCOMPARE(head.seqId, queued);

    QUdpSocket forger;
    // Binding to the row's source address makes the reply appear to come from that host.
    QVERIFY(forger.bind(source, 0));
    const QByteArray forged = reply(named, head.messageId + quint32(messageIdDelta), head.seqId + quint32(seqIdDelta),
                                    status, data);
    QCOMPARE(forger.writeDatagram(forged, addressA, vesk::ports::configToolReply), forged.size());
    // A stray reply from A behind it: once it is read, the forged one was handled.
    const QByteArray stray = reply(addressA, head.messageId, head.seqId + 1000, 1, le(1));
    QUdpSocket fromA;
    QVERIFY(fromA.bind(addressA, 0));
    QCOMPARE(fromA.writeDatagram(stray, addressA, vesk::ports::configToolReply), stray.size());
    QTRY_VERIFY_WITH_TIMEOUT(!replies.isEmpty()
                                 && replies.last().at(0).value<ConfigSocketMessageFormatResponse>().seqId
                                        == head.seqId + 1000,
                             10000);

    // What removed the head is told with the player, the id and the sequence number it acknowledged.
    QCOMPARE(acknowledged.size(), removesHead ? 1 : 0);
    // PORT_CHECK goes out as a CONFIGURATION_STATE command, so that id and the queued seq id are
    // what the signal reports.
    if (removesHead)
        QCOMPARE(acknowledged.first(), (QVariantList{quint32(ip(addressA)), quint32(CONFIGURATION_STATE), queued}));
    // One tick after the forged reply: B's first send if the head went, a second send to A if it
    // stayed.
    handler->sendMessage();
    if (removesHead) {
        QTRY_COMPARE_WITH_TIMEOUT(playerB->receivedCount(), 1, patience::busyMachineMs);
        QCOMPARE(playerA->receivedCount(), 1);
    } else {
        QTRY_COMPARE_WITH_TIMEOUT(playerA->receivedCount(), 2, patience::busyMachineMs);
        QCOMPARE(playerB->receivedCount(), 0);
    }
}

void IpcHandlerTest::malformedRepliesDroppedAndLoggedOnce()
{
    auto handler = manualHandler();
    QSignalSpy replies(socketOf(*handler), &ipc::UDPSocket::notifyMessageReceived);
    LogCapture log;
    QUdpSocket fromA;
    QVERIFY(fromA.bind(addressA, 0));
    const QByteArray genuine = reply(addressA, CONFIGURATION_STATE, 7, 1, le(1));
    // The genuine reply is 24 bytes; 19 bytes falls short of the 20-byte header, and 22 bytes has
    // a size field of 4 with only 2 data bytes after it. Each bad kind is sent twice.
    QList<QByteArray> datagrams{genuine.left(19), genuine.left(19), genuine.left(22), genuine.left(22), genuine};
    for (const QByteArray &datagram : datagrams)
        QCOMPARE(fromA.writeDatagram(datagram, addressA, vesk::ports::configToolReply), datagram.size());

    QVERIFY(replies.wait(10000));
    // Only the full datagram reaches notifyMessageReceived; both malformed kinds are dropped
    // before it.
    QCOMPARE(replies.size(), 1);
    QCOMPARE(replies.first().at(0).value<ConfigSocketMessageFormatResponse>().seqId, 7u);
    const QStringList drops = LogCapture::messages().filter(QStringLiteral("Dropped P2P reply"));
    // Two drop lines for four bad datagrams: each kind is logged once, not each datagram.
    QCOMPARE(drops.size(), 2);
    QVERIFY2(drops.at(0).contains(QStringLiteral("of 19 bytes")), qPrintable(drops.at(0)));
    QVERIFY2(drops.at(1).contains(QStringLiteral("size field exceeds")), qPrintable(drops.at(1)));
}

// A host answering with replies that acknowledge nothing: the first is logged, the rest
// counted; the genuine acknowledgement behind them is logged in full.
void IpcHandlerTest::strayRepliesLoggedAtABoundedRate()
{
    auto handler = manualHandler();
    // A stays silent so its command remains the head and nothing but the test's calls can
    // acknowledge it.
    playerA->setSilent(true);
    handler->sendMessageToUpdateState(ip(addressA), PORT_CHECK);
    handler->sendMessage();
    QTRY_COMPARE_WITH_TIMEOUT(playerA->receivedCount(), 1, patience::busyMachineMs);
    const FakePlayer::Command head = playerA->received().first();

    LogCapture log;
    ConfigSocketMessageFormatResponse response;
    response.ip = addressA.toIPv4Address();
    response.messageId = head.messageId;
    // ReceiveMessage is called directly, bypassing the socket, with seq ids head+1 to head+1000,
    // none of which match the head.
    for (quint32 number = 1; number <= 1000; ++number) {
        response.seqId = head.seqId + number;
        handler->ReceiveMessage(response);
    }
    // The matching seq id last, which acknowledges the head.
    response.seqId = head.seqId;
    handler->ReceiveMessage(response);
    // The function id is printed in hex with no padding.
    const QString received = QStringLiteral("Received P2P Message from [10.0.0.1] Function ID[%1] Seq ID[%2]")
                                 .arg(head.messageId, 0, 16);
    // 1001 calls, two log lines: the first stray one and the genuine acknowledgement; the other
    // 999 are only counted.
    QCOMPARE(LogCapture::messages().filter(QStringLiteral("Received P2P Message")),
             (QStringList{received.arg(head.seqId + 1), received.arg(head.seqId)}));
}

void IpcHandlerTest::givesUpAfterMoreThanAHundredSends_data()
{
    QTest::addColumn<QHostAddress>("player");
    QTest::newRow("silent player") << addressA;
    QTest::newRow("no route to the player") << unreachable;
}

void IpcHandlerTest::givesUpAfterMoreThanAHundredSends()
{
    QFETCH(QHostAddress, player);
    // An unreachable player makes every write fail instead of being dropped by a silent player.
    const bool writesFail = player == unreachable;

    auto handler = manualHandler();
    QSignalSpy gaveUp(handler.get(), &IPCHandler::VYXNotResponding);
    playerA->setSilent(true);
    handler->sendMessageToManageVYXHDMIPort(ip(player), WAIT_FIRST_PORT_CONNECTED);
    handler->sendMessageToManageVYXHDMIPort(ip(addressB), WAIT_SECOND_PORT_CONNECTED);
    // An hour-long interval keeps the running tick from firing during the test, yet leaves it
    // active so the give-up can be seen stopping it.
    tickOf(*handler)->setInterval(3600 * 1000);
    tickOf(*handler)->start(); // running, to see the give-up stop it

    if (writesFail) {
        // Each failed write logs this critical message once, so 101 are expected.
        for (int send = 0; send < 101; ++send)
            QTest::ignoreMessage(QtCriticalMsg, "Message Not send error");
    }
    // 101 sends, each counted as unanswered; none of them gives up yet.
    for (int send = 0; send < 101; ++send)
        handler->sendMessage();
    if (!writesFail)
        QTRY_COMPARE_WITH_TIMEOUT(playerA->receivedCount(), 101, patience::busyMachineMs);
    QCOMPARE(gaveUp.size(), 0);

    // The tick after the 101st send: no send, the warning, the queue of every player dropped.
    const QString seqId = writesFail ? QStringLiteral("\\d+") : QString::number(playerA->received().first().seqId);
    // The warning names the player and the head's function id and seq id; the function id is fixed
    // in the pattern.
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QStringLiteral("^Vyx \\[%1\\] not responding for Function ID\\[90000001\\] "
                                                           "Seq ID\\[%2\\]$")
                                                .arg(QRegularExpression::escape(player.toString()), seqId)));
    // The 102nd tick sends nothing, emits VYXNotResponding once with the player's address and
    // stops the tick.
    handler->sendMessage();
    QCOMPARE(gaveUp.size(), 1);
    QCOMPARE(gaveUp.first().at(0).toInt(), ip(player));
    QVERIFY(!tickOf(*handler)->isActive());

    // Further ticks send nothing: B's command was dropped with A's, and no second give-up is
    // emitted.
    for (int tick = 0; tick < 5; ++tick)
        handler->sendMessage();
    QTest::qWait(300);
    QCOMPARE(playerB->receivedCount(), 0);
    QCOMPARE(playerA->receivedCount(), writesFail ? 0 : 101);
    QCOMPARE(gaveUp.size(), 1);
}

// Commands to an address the hold names wait at the head of the queue, sent to no one, and
// each tick counts as an unanswered send: released in time they go out, held too long the
// player is given up; the flush at closing skips them too.
void IpcHandlerTest::aHeldAddressGetsNothingUntilReleased()
{
    auto handler = manualHandler();
    QSignalSpy replies(socketOf(*handler), &ipc::UDPSocket::notifyMessageReceived);
    QSignalSpy gaveUp(handler.get(), &IPCHandler::VYXNotResponding);
    bool holdA = true;
    // The lambda captures holdA by reference, so flipping the flag changes the hold without
    // registering it again.
    handler->holdCommandsWhile([&](quint32 address) { return holdA && address == addressA.toIPv4Address(); });
    handler->sendMessageToUpdateState(ip(addressA), PORT_CHECK);
    handler->sendMessageToUpdateState(ip(addressB), PORT_CHECK);

    {
        LogCapture log;
        // Three held ticks plus a flush, and only one "held" line: the hold is logged once, not
        // per tick.
        for (int tick = 0; tick < 3; ++tick)
            handler->sendMessage();
        handler->sendAllMessageFromQueue();
        QTest::qWait(300);
        QCOMPARE(LogCapture::messages().filter(QStringLiteral("held")),
                 QStringList{"Command to vyx ip[10.0.0.1] held: another address announces its key too"});
    }
    QCOMPARE(playerA->receivedCount(), 0);
    // The flush skips the held head and sends the commands behind it, so B gets one send while A
    // gets none.
    QCOMPARE(playerB->receivedCount(), 1); // the flush's, B not being held

    holdA = false;
    // Released, A's command goes out on the next tick and its reply clears the head.
    handler->sendMessage();
    waitForReplyFrom(replies, addressA);
    // B's command is sent again, now as the head, making its second receipt.
    handler->sendMessage();
    QTRY_COMPARE_WITH_TIMEOUT(playerB->receivedCount(), 2, patience::busyMachineMs);
    waitForReplyFrom(replies, addressB);

    // Held past the give-up: 101 sends counted, then the player is given up.
    holdA = true;
    handler->sendMessageToUpdateState(ip(addressA), PORT_CHECK);
    // Held ticks count as sends: MAX_SENDS + 1 of them match the 101 unanswered sends of a silent
    // player.
    for (int tick = 0; tick < IPCHandler::MAX_SENDS + 1; ++tick)
        handler->sendMessage();
    QCOMPARE(gaveUp.size(), 0);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Vyx \\[10\\.0\\.0\\.1\\] not responding")));
    handler->sendMessage();
    QCOMPARE(gaveUp.size(), 1);
    QTest::qWait(300);
    // A still holds only the command sent while released; the held one never went out.
    QCOMPARE(playerA->receivedCount(), 1);
}

void IpcHandlerTest::startOverDropsTheQueue()
{
    auto handler = std::make_unique<IPCHandler>();
    // Built without manualHandler, so the tick runs from construction.
    QVERIFY(tickOf(*handler)->isActive());
    handler->pubClearP2POnStartover();
    // With an empty queue the start-over leaves the tick running.
    QVERIFY(tickOf(*handler)->isActive()); // nothing queued: nothing changes

    handler->sendMessageToUpdateState(ip(addressA), PORT_CHECK);
    handler->sendMessageToUpdateState(ip(addressB), PORT_CHECK);
    handler->pubClearP2POnStartover();
    // With commands queued it stops the tick and drops them; neither a tick nor a flush afterwards
    // finds anything to send.
    QVERIFY(!tickOf(*handler)->isActive());
    handler->sendMessage();
    handler->sendAllMessageFromQueue();
    QTest::qWait(300);
    QCOMPARE(playerA->receivedCount() + playerB->receivedCount(), 0);
}

void IpcHandlerTest::aFailedBindIsReported()
{
    QUdpSocket holder;
    // Holding the reply port on every interface makes the handler's own bind fail.
    QVERIFY(holder.bind(QHostAddress::AnyIPv4, vesk::ports::configToolReply));
    // The expected message carries the address, the port and the socket's error text.
    QTest::ignoreMessage(QtCriticalMsg,
                         "Config tool reply socket bind 0.0.0.0:9089 failed: The bound address is already in use");
    IPCHandler handler;
    // The handler is still built, with a socket that is not listening.
    QVERIFY(!socketOf(handler)->isListening());
}

void IpcHandlerTest::flushSendsEveryQueuedCommandPerTick()
{
    auto handler = manualHandler();
    playerA->setSilent(true);
    handler->sendMessageToManageVYXHDMIPort(ip(addressA), TOOL_STOPPING);
    handler->sendMessageToManageVYXHDMIPort(ip(addressB), TOOL_STOPPING);
    handler->sendMessageToManageVYXHDMIPort(ip(addressC), TOOL_STOPPING);

    // clearIPCQueue restarts the tick at FLUSH_TICK_MS, checked next.
    handler->clearIPCQueue();
    QTimer *tick = tickOf(*handler);
    QVERIFY(tick->isActive());
    QCOMPARE(tick->interval(), IPCHandler::FLUSH_TICK_MS);
    // The flush tick drives the flush, not the normal tick: the silent head never gives up.
    QTRY_VERIFY_WITH_TIMEOUT(playerA->receivedCount() > IPCHandler::MAX_SENDS + 5, 30000);
    tick->stop();

    // One flush tick sends all three, in queue order, while the head is unanswered.
    QTest::qWait(200);
    playerA->clearReceived();
    playerB->clearReceived();
    playerC->clearReceived();
    handler->sendAllMessageFromQueue();
    QTRY_VERIFY_WITH_TIMEOUT(playerA->receivedCount() == 1 && playerB->receivedCount() == 1
                                 && playerC->receivedCount() == 1,
                             patience::busyMachineMs);
    // Arrival times follow queue order: A, then B, then C.
    QVERIFY(playerA->received().first().receivedMs <= playerB->received().first().receivedMs);
    QVERIFY(playerB->received().first().receivedMs <= playerC->received().first().receivedMs);

    // Acknowledged from the head on, the queue drains: each tick sends what is left.
    playerA->setSilent(false);
    int sentBefore = -1;
    // Flush every 100 ms until the total stops growing, at most 50 rounds; each flush resends
    // whatever is still queued.
    for (int round = 0; round < 50; ++round) {
        const int sent = playerA->receivedCount() + playerB->receivedCount() + playerC->receivedCount();
        if (sent == sentBefore)
            break;
        sentBefore = sent;
        handler->sendAllMessageFromQueue();
        QTest::qWait(100);
    }
    QVERIFY(playerA->receivedCount() >= 2);
    // Commands behind the head are sent on every flush as long as they stay queued, so counts
    // never fall from A to B to C.
    QVERIFY(playerB->receivedCount() >= playerA->receivedCount());
    QVERIFY(playerC->receivedCount() >= playerB->receivedCount());
    // A last flush sends nothing, showing the queue is empty.
    handler->sendAllMessageFromQueue();
    QTest::qWait(300);
    QCOMPARE(playerA->receivedCount() + playerB->receivedCount() + playerC->receivedCount(), sentBefore);
}

// The controller's channel holds port 9089 from here on: these two tests come last.
void IpcHandlerTest::replacedChannelKeepsNumberingAndPort()
{
    // The controller is one instance for the whole run; resetting first gives this test a fresh
    // handler.
    WizardController *controller = WizardController::getInst();
    controller->resetIPCSocket();
    // The QPointer turns null once the old handler is deleted, which the test waits for at its
    // end.
    QPointer<IPCHandler> old = controller->getHandler();
    tickOf(*old)->stop();
    old->sendMessageToUpdateState(ip(addressA), TOOL_STARTED);
    playerA->setSilent(true);
    old->sendMessage();
    QTRY_COMPARE_WITH_TIMEOUT(playerA->receivedCount(), 1, patience::busyMachineMs);
    // The last seq id the old handler used, to check that numbering carries on.
    const quint32 lastSeqId = playerA->received().first().seqId;

    controller->resetIPCSocket();
    IPCHandler *current = controller->getHandler();
    QVERIFY(old && old != current); // still waiting for its deletion
    // The new handler has bound the reply port itself, although the old object still exists.
    QVERIFY(socketOf(*current)->isListening());
    QVERIFY(privatenetwork::udpPortBound(vesk::ports::configToolReply));

    // The old one sends nothing more; the new one numbers on and hears its acknowledgement.
    tickOf(*current)->stop();
    playerA->setSilent(false);
    QSignalSpy replies(socketOf(*current), &ipc::UDPSocket::notifyMessageReceived);
    current->sendMessageToUpdateState(ip(addressA), TOOL_STARTED);
    current->sendMessage();
    waitForReplyFrom(replies, addressA);
    // Two in all: the old handler sent nothing more after being replaced.
    QCOMPARE(playerA->receivedCount(), 2);
    // The new handler's first seq id follows the old one's last.
    QCOMPARE(playerA->received().at(1).seqId, lastSeqId + 1);
    QTRY_VERIFY_WITH_TIMEOUT(!old, patience::busyMachineMs);
}

// The wizard answers a give-up with a start-over, which replaces the channel whose tick
// is still emitting; the new channel must hear its acknowledgements.
void IpcHandlerTest::replacedDuringItsGiveUp()
{
    WizardController *controller = WizardController::getInst();
    controller->resetIPCSocket();
    QSignalSpy notResponding(controller, &WizardController::notifyVYXNotResponding);
    // A direct connection runs the reset inside the give-up emission, while silentOne's
    // sendMessage is still on the stack.
    const QMetaObject::Connection startOver = connect(
        controller, &WizardController::notifyVYXNotResponding, controller,
        [controller] { controller->resetIPCSocket(); }, Qt::DirectConnection);

    IPCHandler *silentOne = controller->getHandler();
    tickOf(*silentOne)->stop();
    playerA->setSilent(true);
    silentOne->sendMessageToUpdateState(ip(addressA), PORT_CHECK);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Vyx \\[10\\.0\\.0\\.1\\] not responding")));
    // MAX_SENDS + 2 ticks: MAX_SENDS + 1 unanswered sends, then the tick that gives up and
    // triggers the reset.
    for (int tick = 0; tick <= IPCHandler::MAX_SENDS + 1; ++tick)
        silentOne->sendMessage();
    // Disconnected so no later give-up resets the channel again.
    disconnect(startOver);
    QCOMPARE(notResponding.size(), 1);
    QCOMPARE(notResponding.first().at(0).toInt(), ip(addressA));

    // The reset put a new handler in place during the emission.
    IPCHandler *fresh = controller->getHandler();
    QVERIFY(fresh != silentOne);
    QSignalSpy replies(socketOf(*fresh), &ipc::UDPSocket::notifyMessageReceived);
    playerB->clearReceived();
    // The fresh handler's tick is left running, so it sends B's command without a manual call.
    fresh->sendMessageToUpdateState(ip(addressB), PORT_CHECK); // sent by its own running tick
    waitForReplyFrom(replies, addressB);
    QCOMPARE(playerB->receivedCount(), 1);
}

VESK_TEST_MAIN_IN_PRIVATE_NETWORK(IpcHandlerTest)
#include "tst_ipchandler.moc"
