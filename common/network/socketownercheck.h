#pragma once

#include "accountdatabasecache.h"
#include "udpsocketowner.h"

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QNetworkDatagram>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include <sys/types.h>

// Whether local UDP sockets belong to accounts that this program takes datagrams from, or
// sends them to: root, this program's own user and, where a group is named, the accounts
// that are members of it in the account database (its primary group or listed in it; read
// again when the database changed, so a change of membership counts from the next
// datagram). The kernel tells a socket's owner. Any thread.
//
// A datagram is taken only when every socket that may have sent it belongs to such an
// account: every socket with its source port, whatever address it is bound to. The
// kernel's own look-up of the socket that the source address and port name comes first
// and refuses most senders at the cost of one probe of its table: anybody may send, so a
// refused datagram must stay cheap. Only an allowed owner is confirmed by listing the
// port's sockets, which walks the kernel's whole table.
//
// The owners are looked up when the datagram is read: a socket that sent beside an allowed
// one and closed before has left no trace. A port that its program binds to the wildcard
// of both families, without address sharing, has no other socket beside it at any time.
class SocketOwnerCheck
{
public:
    // The two questions to the kernel, UdpSocketOwner's unless a test stands in.
    struct Lookups {
        std::function<std::optional<uid_t>(const QHostAddress &, quint16, const QHostAddress &, quint16)> receiver =
            &UdpSocketOwner::ofReceiver;
        std::function<std::optional<uid_t>(const QHostAddress &, quint16)> soleOwner = &UdpSocketOwner::of;
    };

    // Why a source was refused whoever owns it.
    enum class RefusedSource {
        none,
        receivingSocket, // the receiving socket's own address and port
        suitePort,       // a port whose program sends nothing from it
    };

    struct Verdict {
        bool allowed = false;
        std::optional<uid_t> owner; // nothing: no single owner was found
        RefusedSource refusedSource = RefusedSource::none;
        quint16 sourcePort = 0;

        // "uid 1001 (mallory)", or "no single owner" when none was found.
        QString ownerText() const;
    };

    // Root, this program's own user and the members of the suite's group: who may reach
    // the service and receive what it sends. A datagram from one of the suite's fixed
    // ports is refused: none of its programs sends a request or a command from there, and
    // some of them share their port with other accounts' sockets (the multicast port).
    static SocketOwnerCheck suiteAccounts();
    // Root and this program's own user: the accounts the service runs as (root installed,
    // the developer's own where the developer runs both programs).
    static SocketOwnerCheck serviceAccounts();

    // group: empty for none. refusedSourcePorts: sources refused whoever owns them.
    SocketOwnerCheck(uid_t ownUser, QByteArray group);
    SocketOwnerCheck(uid_t ownUser, QByteArray group, Lookups lookups, QList<quint16> refusedSourcePorts = {});

    // The verdict on the sockets that may have sent a datagram from address:port to
    // peer:peerPort. A datagram that names the receiving socket itself as its source is
    // refused: a socket bound to a broadcast address beside it sends so.
    Verdict checkSource(const QHostAddress &address, quint16 port, const QHostAddress &peer, quint16 peerPort) const;
    // The verdict on the sockets a received datagram may have left from.
    Verdict checkSender(const QNetworkDatagram &datagram) const;
    // The verdict on the one socket that a datagram from peer:peerPort to address:port
    // reaches: only that socket receives it, whoever else has the port.
    Verdict checkReceiver(const QHostAddress &address, quint16 port, const QHostAddress &peer, quint16 peerPort) const;
    bool allows(uid_t uid) const;

    // Why a verdict refused, for log lines: "its socket belongs to uid 1001 (mallory), not
    // to root or a member of vesk-mavo".
    QString refusalText(const Verdict &verdict) const;
    // Who a verdict speaks of, for bounding the log lines of one refused sender.
    QString refusedSenderText(const Verdict &verdict) const;
    // What the allowed accounts are, for log lines: "root, uid 0 or a member of vesk-mavo".
    QString allowedText() const;
    // "uid 1001 (mallory)", or "uid 1001" where the account database has no name for it.
    static QString accountText(uid_t uid);

private:
    uid_t ownUser;
    QByteArray group;
    Lookups lookups;
    QList<quint16> refusedSourcePorts;
    // Shared by the copies of a check.
    std::shared_ptr<AccountDatabaseCache> accounts;
};
