#pragma once

#include "logger/ratelimitedlog.h"
#include "network/fixedportbinding.h"
#include "network/floodguard.h"
#include "network/lanudpsocket.h"
#include "network/socketownercheck.h"
#include "protocol/socketmessageformat.h"

#include <QByteArray>
#include <QMutex>
#include <QNetworkDatagram>
#include <QObject>

#include <optional>

namespace ipc {

// Transport of the local IPC: requests arrive on port 9080, replies and notices leave
// from there for 127.0.0.1:9081, so the application can tell them from anybody else's.
// The socket lives in the thread that made this object. It holds 9080 on every IPv4
// address, exclusively, so no other account's socket can send from that port (as one bound
// to a broadcast address beside 127.0.0.1:9080 could); the kernel queues only datagrams
// from loopback addresses.
// Replies are sent from several threads (main, WMI worker, service heartbeat,
// configuration-tool endpoint), so they go through its native socket under
// sendMutex, one whole datagram per message.
//
// Only root, the service's own user and the members of the suite's group reach the
// service: a request is taken only when every socket that may have sent it is theirs (the
// kernel knows their owners), and replies and notices go out only while such a socket
// holds 9081. A flood of refused requests does not crowd out theirs (FloodGuard). Of
// them, only root and the account of the application the service serves (the one that
// holds 9081) disable the watchdog (the application's request at its exit).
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
    // Whether a taken datagram's sender may disable the watchdog: root, or the account of the
    // application the service serves (whose socket holds 127.0.0.1:9081), at its exit. Another
    // desktop user's instance, which the service does not serve, may not; logged.
    bool fromServedAccount(const QNetworkDatagram &datagram, const SocketOwnerCheck::Verdict &verdict);

    LanUdpSocket socket;
    FixedPortBinding port;
    FloodGuard floodGuard;
    const SocketOwnerCheck owners = SocketOwnerCheck::suiteAccounts();
    QMutex sendMutex;      // guards nativeSocket and loggedHolder
    int nativeSocket = -1; // socket's, for sends from any thread; -1 not bound yet or gone
    // The refused holder of the application's port that was logged; nothing once it has gone.
    std::optional<uid_t> loggedHolder;
    RateLimitedLog dropLog;
    // A send that fails (no application listening, a full buffer) fails again with every message.
    RateLimitedLog sendFailureLog{RateLimitedLog::defaultInterval, &std::chrono::steady_clock::now,
                                  QString::fromLatin1(RateLimitedLog::failedSends)};
};

} // namespace ipc
