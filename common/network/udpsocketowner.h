#pragma once

#include <QHostAddress>

#include <optional>

#include <sys/types.h>

// The account that owns the UDP socket of this machine (and network namespace) from
// which a datagram with the given source came, as the kernel's socket diagnostics
// (NETLINK_SOCK_DIAG) tell it: a socket bound to that address, or to the wildcard of
// either family, with that port. A loopback datagram always comes from such a socket,
// so its owner is the account the sender runs as (the one that made the socket).
class UdpSocketOwner
{
public:
    // Nothing when no socket holds the address and port (it closed, or the datagram came
    // from another host), when sockets of different accounts share them (SO_REUSEADDR:
    // either may have sent it), or when the kernel cannot be asked.
    static std::optional<uid_t> of(const QHostAddress &address, quint16 port);
};
