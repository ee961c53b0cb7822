#pragma once

#include <QHostAddress>

#include <optional>

#include <sys/types.h>

// The account that owns a UDP socket of this machine (and network namespace), as the
// kernel's socket diagnostics (NETLINK_SOCK_DIAG) tell it. A loopback datagram always
// comes from a socket bound to its source address (or to the wildcard of either family)
// and port, so that socket's owner is the account the sender runs as (the one that made
// the socket).
class UdpSocketOwner
{
public:
    // The owner of the socket that a datagram from peer:peerPort to address:port reaches:
    // the kernel's own look-up for an arriving datagram, one probe of its hash table. For a
    // datagram that came from address:port to peer:peerPort, the socket it left from (but
    // one connected to another peer, which takes nothing from this one); a socket of
    // another account may share the port (SO_REUSEADDR) and have sent it, which only of()
    // sees. Nothing when no socket takes such a datagram, the addresses are not of one
    // family, or the kernel cannot be asked.
    static std::optional<uid_t> ofReceiver(const QHostAddress &address, quint16 port, const QHostAddress &peer,
                                           quint16 peerPort);

    // The one owner of every socket a datagram with this source may have left from: each
    // bound to that address, or to the wildcard of either family, with that port. Lists the
    // sockets of the port, which walks the kernel's whole table of UDP sockets. Nothing when
    // no socket holds the address and port (it closed, or the datagram came from another
    // host), when sockets of different accounts share them (either may have sent it), or
    // when the kernel cannot be asked.
    static std::optional<uid_t> of(const QHostAddress &address, quint16 port);
};
