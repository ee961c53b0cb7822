#pragma once

#include "logger/ratelimitedlog.h"
#include "network/lanudpsocket.h"
#include "protocol/socketmessageformat.h"

#include <QByteArray>
#include <QMutex>
#include <QObject>

namespace ipc {

// Transport of the local IPC: requests arrive on 127.0.0.1:9080, replies and
// notices leave for 127.0.0.1:9081. The receiving socket lives in the thread
// that made this object. Replies are sent from several threads (main, WMI
// worker, service heartbeat, configuration-tool endpoint), so they go through
// one native socket under sendMutex, one whole datagram per message.
class UDPSocket : public QObject
{
    Q_OBJECT

public:
    explicit UDPSocket(QObject *parent = nullptr);
    ~UDPSocket() override;

Q_SIGNALS:
    void notifyMessageReceived(SocketMessageFormatCommand data);

public Q_SLOTS:
    void receiveDataFromSocket();
    void sendDataToSocket(QByteArray data);

private:
    LanUdpSocket receiveSocket;
    QMutex sendMutex;    // guards sendSocket
    int sendSocket = -1; // never bound: the system picks the source port
    RateLimitedLog dropLog;
    // A send that fails (no application listening, a full buffer) fails again with every message.
    RateLimitedLog sendFailureLog{RateLimitedLog::defaultInterval, &std::chrono::steady_clock::now,
                                  QString::fromLatin1(RateLimitedLog::failedSends)};
};

} // namespace ipc
