#pragma once

#include "logger/ratelimitedlog.h"
#include "network/fixedportbinding.h"
#include "network/floodguard.h"
#include "network/lanudpsocket.h"
#include "network/socketownercheck.h"
#include "protocol/socketmessageformat.h"

#include <QObject>
#include <QTimer>

#include <memory>
#include <optional>

namespace ipc {

// The application's end of the local IPC transport: requests leave for the service at
// 127.0.0.1:9080, replies and notices arrive on 127.0.0.1:9081, taken only from the
// service's socket: 127.0.0.1:9080, every socket of that port of root or this program's
// own user (the service's user where a developer runs both). The service holds that port
// on every address, so no other account can send from it. GUI thread only.
//
// The service serves the one application that holds 127.0.0.1:9081. An instance the
// service will not serve lets the port go at once, so another desktop user's application
// can take it: one of an account the service does not answer (the account database says
// so, and none of the service's notices came in the first seconds of holding the port;
// checked every second until the service is heard), or one that gave the service up
// (letReceivePortGo()).
class UDPSocket : public QObject
{
    Q_OBJECT

public:
    // Binds the receiving port exclusively, so no other local process can share it and
    // read or inject the service's messages; while another account holds it, tries again
    // every second.
    explicit UDPSocket(QObject *parent = nullptr);
    ~UDPSocket() override;

    // Whether this instance holds 127.0.0.1:9081: the one the service serves.
    bool holdsReceivePort() const;
    // Closes 127.0.0.1:9081, or stops trying to bind it, for good; the log says why.
    void letReceivePortGo(const QString &why);

    // The account that holds 127.0.0.1:9081 while this program cannot bind it; nothing
    // otherwise (also once this program let it go).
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
    // 127.0.0.1:9081 is this instance's now; afterWaiting when another held it first.
    void receivePortBound(bool afterWaiting);

public Q_SLOTS:
    void receiveDataFromSocket();
    void sendDataToSocket(SocketMessageFormatCommand data);

private:
    // The account whose socket holds 127.0.0.1:9081 while this program cannot bind it.
    std::optional<uid_t> receivePortHolder() const;
    void onReceivePortBound(int descriptor);
    // Lets the port go when the service does not answer this account.
    void checkServed();

    LanUdpSocket sendSocket;
    LanUdpSocket receiveSocket;
    std::unique_ptr<FixedPortBinding> receivePort; // gone once the port was let go
    bool firstTryDone = false;                     // bound later: another program held the port at first
    bool heardFromService = false;
    bool portLetGo = false; // this instance held the port and let it go
    QTimer servedCheck;     // every second while the port is held and the service not heard
    int quietChecks = 0;    // of servedCheck, since the port was bound
    static constexpr int quietChecksBeforeLettingGo = 3;
    FloodGuard floodGuard;
    const SocketOwnerCheck serviceOwners = SocketOwnerCheck::serviceAccounts();
    RateLimitedLog dropLog;
};

} // namespace ipc
