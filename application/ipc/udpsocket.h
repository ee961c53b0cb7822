#pragma once

#include "logger/ratelimitedlog.h"
#include "network/lanudpsocket.h"
#include "protocol/socketmessageformat.h"

#include <QObject>

namespace ipc {

// The application's end of the local IPC transport: requests leave for the
// service at 127.0.0.1:9080, replies and notices arrive on 127.0.0.1:9081.
// GUI thread only.
class UDPSocket : public QObject
{
    Q_OBJECT

public:
    // Binds the receiving port exclusively, so no other local process can share
    // it and read or inject the service's messages.
    explicit UDPSocket(QObject *parent = nullptr);
    ~UDPSocket() override;

Q_SIGNALS:
    // Only whole messages from a loopback sender; the receiver runs synchronously.
    void notifyMessageReceived(SocketMessageFormatResponse data);

public Q_SLOTS:
    void receiveDataFromSocket();
    void sendDataToSocket(SocketMessageFormatCommand data);

private:
    LanUdpSocket sendSocket;
    LanUdpSocket receiveSocket;
    RateLimitedLog dropLog;
};

} // namespace ipc
