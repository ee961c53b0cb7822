#pragma once

#include "logger/ratelimitedlog.h"
#include "network/lanudpsocket.h"
#include "network/socketownercheck.h"
#include "protocol/socketmessageformat.h"

#include <QObject>

#include <optional>

namespace ipc {

// The application's end of the local IPC transport: requests leave for the
// service at 127.0.0.1:9080, replies and notices arrive on 127.0.0.1:9081, taken
// only from the service's socket: 127.0.0.1:9080 of root or this program's own
// user (the service's user where a developer runs both). GUI thread only.
class UDPSocket : public QObject
{
    Q_OBJECT

public:
    // Binds the receiving port exclusively, so no other local process can share
    // it and read or inject the service's messages.
    explicit UDPSocket(QObject *parent = nullptr);
    ~UDPSocket() override;

    // The account that holds 127.0.0.1:9081 when this program could not bind it and
    // another account holds it now; nothing otherwise.
    std::optional<uid_t> receivePortTakenByAnotherAccount() const;
    // Whether the service's socket (127.0.0.1:9080) is held by an account that answers
    // only root, itself and the suite's group, and this program's user is none of them.
    bool serviceRefusesThisAccount() const;

Q_SIGNALS:
    // Only whole messages from the service's socket; the receiver runs synchronously.
    void notifyMessageReceived(SocketMessageFormatResponse data);

public Q_SLOTS:
    void receiveDataFromSocket();
    void sendDataToSocket(SocketMessageFormatCommand data);

private:
    LanUdpSocket sendSocket;
    LanUdpSocket receiveSocket;
    const SocketOwnerCheck serviceOwners = SocketOwnerCheck::serviceAccounts();
    RateLimitedLog dropLog;
};

} // namespace ipc
