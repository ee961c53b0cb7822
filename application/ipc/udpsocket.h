#pragma once

#include "logger/ratelimitedlog.h"
#include "network/fixedportbinding.h"
#include "network/floodguard.h"
#include "network/lanudpsocket.h"
#include "network/socketownercheck.h"
#include "protocol/socketmessageformat.h"

#include <QObject>

#include <optional>

namespace ipc {

// The application's end of the local IPC transport: requests leave for the service at
// 127.0.0.1:9080, replies and notices arrive on 127.0.0.1:9081, taken only from the
// service's socket: 127.0.0.1:9080, every socket of that port of root or this program's
// own user (the service's user where a developer runs both). The service holds that port
// on every address, so no other account can send from it. GUI thread only.
class UDPSocket : public QObject
{
    Q_OBJECT

public:
    // Binds the receiving port exclusively, so no other local process can share it and
    // read or inject the service's messages; while another account holds it, tries again
    // every second.
    explicit UDPSocket(QObject *parent = nullptr);
    ~UDPSocket() override;

    // The account that holds 127.0.0.1:9081 while this program cannot bind it; nothing
    // otherwise.
    std::optional<uid_t> receivePortTakenByAnotherAccount() const;
    // Whether a socket of this program's own account holds 127.0.0.1:9081 while this
    // program cannot bind it (another instance of it, or another program of the account).
    bool receivePortTakenByThisAccount() const;
    // The account, neither root nor this program's user, whose socket holds the service's
    // port 9080 (alone or beside the service's): nothing this program hears from there is
    // the service's. Nothing otherwise.
    std::optional<uid_t> servicePortTakenByAnotherAccount() const;
    // Whether the service's socket (port 9080) is held by an account that answers only
    // root, itself and the suite's group, and this program's user is none of them.
    bool serviceRefusesThisAccount() const;

Q_SIGNALS:
    // Only whole messages from the service's socket; the receiver runs synchronously.
    void notifyMessageReceived(SocketMessageFormatResponse data);

public Q_SLOTS:
    void receiveDataFromSocket();
    void sendDataToSocket(SocketMessageFormatCommand data);

private:
    // The account whose socket holds 127.0.0.1:9081 while this program cannot bind it.
    std::optional<uid_t> receivePortHolder() const;

    LanUdpSocket sendSocket;
    LanUdpSocket receiveSocket;
    FixedPortBinding receivePort;
    FloodGuard floodGuard;
    const SocketOwnerCheck serviceOwners = SocketOwnerCheck::serviceAccounts();
    RateLimitedLog dropLog;
};

} // namespace ipc
