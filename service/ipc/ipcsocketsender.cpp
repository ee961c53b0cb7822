/*
 * Wraps a command and a status into a reply datagram and hands it on through
 * notifyMessageSendToSocket. The configuration-state update builds a four-byte payload and replies
 * through that same path.
 */
#include "ipcsocketsender.h"

#include "protocol/ipcmessageid.h"
#include "protocol/wirecodec.h"

namespace ipc {

IPCSocketSender::IPCSocketSender(QObject *parent) : QObject(parent) {}

void IPCSocketSender::sendDataResponse(SocketMessageFormatCommand command, int status)
{
    Q_EMIT notifyMessageSendToSocket(SocketMessageFormatResponse::fromCommand(command, status).toDatagram());
}

void IPCSocketSender::ConfigToolStatusUpdate(int state)
{
    wire::Writer payload(4);
    payload.put(qint32(state));
    sendDataResponse({CONFIGURATION_STATE, payload.take()}, 1);
    qInfo("Sending config state %d", state);
}

} // namespace ipc
