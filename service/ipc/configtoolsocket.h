#pragma once

#include "localsubnets.h"
#include "logger/ratelimitedlog.h"
#include "network/floodguard.h"
#include "network/socketownercheck.h"
#include "network/vyxipaddress.h"
#include "protocol/socketmessageformat.h"

#include <QHostAddress>
#include <QObject>

class FixedPortBinding;
class LanUdpSocket;

namespace ipc {

// The configuration tool's command endpoint: commands arrive on UDP 9088, each
// handled one is acknowledged to its sender's port 9089. Created without parent and
// moved to a thread of its own; initiateSocket, run when that thread starts, makes
// both sockets there, so they are used only in that thread.
//
// The channel carries no authentication: a command is taken only from an address
// inside one of this player's own IPv4 subnets, and from this player's own addresses
// (loopback or its LAN address) only when every socket that may have sent it is of root,
// the service's user or the suite's group. Every sender is logged, at a bounded rate per
// sender: any host of the subnet can send at will. A flood of refused commands does not
// crowd out the tool's (FloodGuard).
class ConfigToolSocket : public QObject
{
    Q_OBJECT

public:
    // The lines of a command are logged in full for this many commands per sender and
    // interval, then counted: more than a configuration run sends, far less than a flood.
    static constexpr int commandLinesInFull = 20;
    static constexpr char commandLinesLeftOut[] = "Left out the lines of %1 more P2P messages of [%2] in the last %3 s";

    explicit ConfigToolSocket(LocalSubnets subnets = LocalSubnets(),
                              playerfailover::VYXIPAddress ownAddress = playerfailover::VYXIPAddress(),
                              QObject *parent = nullptr);

Q_SIGNALS:
    // Through a direct connection, so the command is handled (and acknowledged) in
    // this thread while its sender is the peer. The command's ip is its sender's address.
    void notifyMessageReceived(ConfigSocketMessageFormatCommand data);

public Q_SLOTS:
    void initiateSocket();
    void receiveDataFromSocket();
    void sendDataToSocket(ConfigSocketMessageFormatResponse response);

private:
    const LocalSubnets subnets;
    const playerfailover::VYXIPAddress ownAddress;
    const SocketOwnerCheck localSenders = SocketOwnerCheck::suiteAccounts();
    LanUdpSocket *receiveSocket = nullptr; // children made in the endpoint's thread
    FixedPortBinding *receivePort = nullptr;
    FloodGuard *floodGuard = nullptr;
    LanUdpSocket *sendSocket = nullptr; // bound to the player's own address at the first reply
    QHostAddress peerAddress;           // sender of the command being handled; null before the first
    RateLimitedLog dropLog;
    RateLimitedLog commandLog{RateLimitedLog::defaultInterval, &std::chrono::steady_clock::now,
                              QString::fromLatin1(commandLinesLeftOut), commandLinesInFull};
    RateLimitedLog sendFailureLog{RateLimitedLog::defaultInterval, &std::chrono::steady_clock::now,
                                  QString::fromLatin1(RateLimitedLog::failedSends)};
};

} // namespace ipc
