#pragma once

#include "udpsocketowner.h"

#include <QByteArray>
#include <QHostAddress>
#include <QNetworkDatagram>
#include <QString>

#include <functional>
#include <optional>

#include <sys/types.h>

// Whether a local UDP socket belongs to an account that this program takes datagrams
// from, or sends them to: root, this program's own user and, where a group is named, the
// accounts that are members of it in the account database (its primary group or listed
// in it). The kernel tells the socket's owner; the account database is read at each
// check, so a change of membership counts from the next datagram. Any thread.
//
// The kernel's own look-up of the socket comes first and refuses most senders at the cost
// of one probe of its table: anybody may send, so a refused datagram must stay cheap.
// Only an allowed owner is confirmed by listing the port's sockets, which walks the
// kernel's whole table, so that no socket of another account shares the port.
class SocketOwnerCheck
{
public:
    // The two questions to the kernel, UdpSocketOwner's unless a test stands in.
    struct Lookups {
        std::function<std::optional<uid_t>(const QHostAddress &, quint16, const QHostAddress &, quint16)> receiver =
            &UdpSocketOwner::ofReceiver;
        std::function<std::optional<uid_t>(const QHostAddress &, quint16)> soleOwner = &UdpSocketOwner::of;
    };

    struct Verdict {
        bool allowed = false;
        std::optional<uid_t> owner; // nothing: no single owner was found

        // "uid 1001 (mallory)", or "no single owner" when none was found.
        QString ownerText() const;
    };

    // Root, this program's own user and the members of the suite's group: who may reach
    // the service and receive what it sends.
    static SocketOwnerCheck suiteAccounts();
    // Root and this program's own user: the accounts the service runs as (root installed,
    // the developer's own where the developer runs both programs).
    static SocketOwnerCheck serviceAccounts();

    // group: empty for none.
    SocketOwnerCheck(uid_t ownUser, QByteArray group);
    SocketOwnerCheck(uid_t ownUser, QByteArray group, Lookups lookups);

    // The verdict on the socket bound to the address and port as the peer reaches it: a
    // datagram's source, seen from where it arrived, or the port a datagram is for, seen
    // from where it leaves.
    Verdict check(const QHostAddress &address, quint16 port, const QHostAddress &peer, quint16 peerPort) const;
    // The verdict on the socket a received datagram left from.
    Verdict checkSender(const QNetworkDatagram &datagram) const;
    bool allows(uid_t uid) const;

    // What the allowed accounts are, for log lines: "root, uid 0 or a member of vesk-mavo".
    QString allowedText() const;
    // "uid 1001 (mallory)", or "uid 1001" where the account database has no name for it.
    static QString accountText(uid_t uid);

private:
    bool isGroupMember(uid_t uid) const;

    uid_t ownUser;
    QByteArray group;
    Lookups lookups;
};
