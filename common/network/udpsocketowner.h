#pragma once

#include <QHostAddress>
#include <QSet>

#include <optional>

#include <sys/types.h>

// The accounts that own UDP sockets of this machine (and network namespace), as the
// kernel's socket diagnostics (NETLINK_SOCK_DIAG) tell them. A UDP datagram always leaves
// from a socket with its source port, so the owners of the sockets with that port are the
// accounts one of which sent it; the source address narrows nothing down (a socket bound to
// a broadcast or multicast address sends from an address the kernel picks by routing, and
// any socket may name a local address of its choice as a datagram's source).
class UdpSocketOwner
{
public:
    // The owner of the socket that a datagram from peer:peerPort to address:port reaches:
    // the kernel's own look-up for an arriving datagram, one probe of its hash table. For a
    // datagram that came from address:port to peer:peerPort, the socket it left from (but
    // one connected to another peer, which takes nothing from this one); a socket of
    // another account may have the port too and have sent it, which only ownersOf() sees. Nothing when no socket takes
    // such a datagram, the addresses are not of one family, or the kernel cannot be asked.
    static std::optional<uid_t> ofReceiver(const QHostAddress &address, quint16 port, const QHostAddress &peer,
                                           quint16 peerPort);

    // The owners of every socket a datagram with this source may have left from: each with
    // that port, whatever address it is bound to, but those that cannot send the source's
    // family (IPv4 sockets for an IPv6 source; for an IPv4 source, IPv6 sockets but those
    // bound to the wildcard or a mapped address and not v6-only). Lists
    // the sockets of the port, which walks the kernel's whole table of UDP sockets. Empty
    // when no socket holds the port (it closed, or the datagram came from another host);
    // nothing when the kernel cannot be asked.
    static std::optional<QSet<uid_t>> ownersOf(const QHostAddress &source, quint16 port);
    // The one owner of them; nothing when there are none or several (either may have sent
    // it), or the kernel cannot be asked.
    static std::optional<uid_t> of(const QHostAddress &source, quint16 port);
};
