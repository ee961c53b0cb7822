#pragma once

#include "network/fixedportbinding.h"
#include "network/lanudpsocket.h"
#include "protocol/ipcmessageid.h"

namespace heartbeat {

// Holds the heartbeat port of every IPv4 address for as long as it lives: the socket systemd
// keeps bound across restarts, or one bound here (FixedPortBinding), shared with sockets of
// the service's own account only. The receiver binds the player's own address beside it, and
// binds anew when that address changes; meanwhile, and while failover is off, no other
// account can bind the port at any address and take the partners' heartbeats. It reads
// nothing: a datagram for no receiver's address waits in its buffer until the kernel drops
// what does not fit. Lives in the main thread.
class HeartbeatPort
{
public:
    explicit HeartbeatPort(quint16 port = vesk::ports::heartbeat);

private:
    LanUdpSocket socket;
    FixedPortBinding binding;
};

} // namespace heartbeat
