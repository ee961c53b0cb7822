#pragma once

#include "protocol/socketmessageformat.h"

#include <QByteArray>
#include <QObject>

namespace ipc {

// Turns a message and a status into the reply datagram of the local IPC. Runs
// in whichever thread calls it; the socket's send serialises the datagrams.
class IPCSocketSender : public QObject
{
    Q_OBJECT

public:
    explicit IPCSocketSender(QObject *parent = nullptr);

Q_SIGNALS:
    void notifyMessageSendToSocket(QByteArray data);

public Q_SLOTS:
    void sendDataResponse(SocketMessageFormatCommand command, int status);
    void ConfigToolStatusUpdate(int state);
};

} // namespace ipc
