/*
 * Queues commands to players and sends them one at a time. Each timer tick resends the queue head.
 * A reply that matches the head's message id, address and sequence number removes it. A head sent
 * too often stops the timer, drops the queue and signals the silent player. The mutex guards the
 * queue and the send count between producers on any thread and the slots, and it is released
 * before each signal. clearIPCQueue switches the tick to a fast flush that resends every queued
 * command each time.
 */
#include "ipchandler.h"

#include "udpsocket.h"

#include "protocol/ipcmessageid.h"
#include "protocol/listpayloads.h"

#include <QHostAddress>
#include <QMutexLocker>
#include <QTimer>

#include <atomic>

namespace {

// One numbering for the whole program: a replaced handler's successor continues it.
std::atomic<quint32> nextSeqId{0};

// Copies the four bytes of the value in the host's byte order; for example, 1 on a little-endian
// host gives 01 00 00 00.
QByteArray int32Payload(qint32 value)
{
    return QByteArray(reinterpret_cast<const char *>(&value), sizeof(value));
}

ConfigSocketMessageFormatCommand command(int ip, IPC_MESSAGE_ID messageId, const QByteArray &payload)
{
    ConfigSocketMessageFormatCommand message;
    message.ip = quint32(ip);
    message.messageId = messageId;
    message.data = payload;
    return message;
}

// All three fields must match; a late reply to an earlier command with the same id and address
// differs in seqId and is ignored.
bool acknowledges(const ConfigSocketMessageFormatResponse &response, const ConfigSocketMessageFormatCommand &head)
{
    return response.messageId == head.messageId && response.ip == head.ip && response.seqId == head.seqId;
}

} // namespace

IPCHandler::IPCHandler(QObject *parent) : QObject(parent), socket(new ipc::UDPSocket(this)), timer(new QTimer(this))
{
    timer->setInterval(TICK_MS);
    connect(timer, &QTimer::timeout, this, &IPCHandler::sendMessage, Qt::AutoConnection);
    connect(socket, &ipc::UDPSocket::notifyMessageReceived, this, &IPCHandler::ReceiveMessage, Qt::AutoConnection);
    timer->start();
}

IPCHandler::~IPCHandler()
{
    timer->stop();
    timer->disconnect(this);
    socket->disconnect(this);
    QMutexLocker lock(&queueMutex);
    queue.clear();
}

quint32 IPCHandler::AddMessage(ConfigSocketMessageFormatCommand command)
{
    QMutexLocker lock(&queueMutex);
    // Stamped under the lock, so queue order follows sequence order even when several threads add
    // commands.
    command.seqId = nextSeqId.fetch_add(1);
    queue.append(command);
    return command.seqId;
}

quint32 IPCHandler::sendMessageToManageVYXHDMIPort(int ip, PortType port)
{
    return AddMessage(command(ip, MANAGE_HDMI_PORT, int32Payload(port)));
}

quint32 IPCHandler::sendMessageToManageEdid(int ip, QString edid, EdidType type)
{
    return AddMessage(command(ip, type == SECONDARY ? SECONDARY_EDID : PRIMARY_EDID, edid.toUtf8()));
}

quint32 IPCHandler::sendMessageToUpdateState(int ip, MAVO_STATE state)
{
    qInfo("state sending to ip [%s] [%d]", qUtf8Printable(QHostAddress(quint32(ip)).toString()), int(state));
    return AddMessage(command(ip, CONFIGURATION_STATE, int32Payload(state)));
}

std::optional<quint32> IPCHandler::SendVyxPairTableMessageToService(int ip, QList<PairedInfoStruct> list)
{
    if (list.isEmpty())
        return std::nullopt;
    return AddMessage(command(ip, PAIRED_INFO, listpayload::encodePairingList(list)));
}

void IPCHandler::sendMessage()
{
    QMutexLocker lock(&queueMutex);
    if (queue.isEmpty())
        return;
    const ConfigSocketMessageFormatCommand head = queue.first();
    // sendCount holds the sends already made, so the give-up comes on the tick after the 101st
    // send, about 50 s of silence at 500 ms ticks.
    if (sendCount > MAX_SENDS) {
        qWarning("Vyx [%s] not responding for Function ID[%x] Seq ID[%d]",
                 qUtf8Printable(QHostAddress(head.ip).toString()), head.messageId, int(head.seqId));
        timer->stop();
        queue.clear();
        lock.unlock();
        // Last act: the receiver may replace, and delete, this handler.
        Q_EMIT VYXNotResponding(int(head.ip));
        return;
    }
    ++sendCount;
    sendUnlessHeld(head);
}

void IPCHandler::sendUnlessHeld(const ConfigSocketMessageFormatCommand &command)
{
    // An empty Hold holds nothing.
    if (held && held(command.ip)) {
        const QString address = QHostAddress(command.ip).toString();
        if (heldLog.admit(address))
            qWarning("Command to vyx ip[%s] held: another address announces its key too", qUtf8Printable(address));
        return;
    }
    socket->sendDataToSocket(command);
}

void IPCHandler::ReceiveMessage(ConfigSocketMessageFormatResponse response)
{
    const QString from = QHostAddress(response.ip).toString();
    QMutexLocker lock(&queueMutex);
    // Only the head can be acknowledged; replies for other queued commands are ignored, and those
    // commands are still sent when they reach the head.
    const bool acknowledged = !queue.isEmpty() && acknowledges(response, queue.first());
    // Acknowledgements are always logged; stray replies only as often as the rate limit admits per
    // sender address.
    if (acknowledged || strayReplyLog.admit(from))
        qInfo("Received P2P Message from [%s] Function ID[%x] Seq ID[%d]", qUtf8Printable(from), response.messageId,
              int(response.seqId));
    if (!acknowledged)
        return;
    queue.removeFirst();
    // The next head starts with a full budget of sends.
    sendCount = 0;
    // Unlocked before emitting, so a receiver can queue a command without blocking on the mutex
    // this thread still holds.
    lock.unlock();
    Q_EMIT commandAcknowledged(response.ip, response.messageId, response.seqId);
}

void IPCHandler::clearIPCQueue()
{
    qInfo("Config Tool will send now all the message in queue");
    timer->stop();
    timer->setInterval(FLUSH_TICK_MS);
    timer->start();
    // The old slot is disconnected so the two do not both fire; acknowledgements still remove the
    // head, so the flush shrinks as replies arrive.
    disconnect(timer, &QTimer::timeout, this, &IPCHandler::sendMessage);
    connect(timer, &QTimer::timeout, this, &IPCHandler::sendAllMessageFromQueue, Qt::AutoConnection);
}

void IPCHandler::sendAllMessageFromQueue()
{
    QMutexLocker lock(&queueMutex);
    // sendCount is not touched here, so the flush never gives up on a silent player.
    for (const ConfigSocketMessageFormatCommand &queued : std::as_const(queue))
        sendUnlessHeld(queued);
}

void IPCHandler::pubClearP2POnStartover()
{
    QMutexLocker lock(&queueMutex);
    // With an empty queue the tick keeps running; otherwise it stops along with the clear.
    if (queue.isEmpty())
        return;
    timer->stop();
    queue.clear();
}

void IPCHandler::retire()
{
    // After this no tick sends anything, but the object stays until it is deleted.
    timer->stop();
    socket->stopListening();
}
