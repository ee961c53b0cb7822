#pragma once

#include "logger/ratelimitedlog.h"
#include "network/lanudpsocket.h"
#include "network/socketownercheck.h"
#include "protocol/socketmessageformat.h"

#include <QByteArray>
#include <QMutex>
#include <QObject>

#include <optional>

namespace ipc {

// Transport of the local IPC: requests arrive on 127.0.0.1:9080, replies and
// notices leave from there for 127.0.0.1:9081, so the application can tell them
// from anybody else's. The socket lives in the thread that made this object.
// Replies are sent from several threads (main, WMI worker, service heartbeat,
// configuration-tool endpoint), so they go through its native socket under
// sendMutex, one whole datagram per message.
//
// Only root, the service's own user and the members of the suite's group reach the
// service: a request is taken only from a socket of theirs (the kernel knows its
// owner), and replies and notices go out only while such a socket holds 9081.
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
    // Whether an allowed account holds the application's port; logs once per other holder.
    bool applicationPortAllowed();

    LanUdpSocket socket;
    const SocketOwnerCheck owners = SocketOwnerCheck::suiteAccounts();
    QMutex sendMutex;      // guards nativeSocket and loggedHolder
    int nativeSocket = -1; // socket's, for sends from any thread; -1 unbound or gone
    // The refused holder of the application's port that was logged; nothing once it has gone.
    std::optional<uid_t> loggedHolder;
    RateLimitedLog dropLog;
    // A send that fails (no application listening, a full buffer) fails again with every message.
    RateLimitedLog sendFailureLog{RateLimitedLog::defaultInterval, &std::chrono::steady_clock::now,
                                  QString::fromLatin1(RateLimitedLog::failedSends)};
};

} // namespace ipc
