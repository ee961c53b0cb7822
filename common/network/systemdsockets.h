#pragma once

#include <QHostAddress>

// The sockets that systemd bound for a program and handed over when it started it, by the
// listen-fd protocol (LISTEN_PID, LISTEN_FDS, descriptors from 3 on). systemd keeps them
// bound while the program restarts, so no other account can take its ports meanwhile.
// Any thread.
class SystemdSockets
{
public:
    // Takes the sockets handed to this process and clears the protocol's variables, so that
    // no program it starts inherits either. Call first thing in main, once.
    static void takeFromEnvironment();
    // The UDP socket bound to the address and port, once; -1 when systemd handed over none.
    static int take(const QHostAddress &address, quint16 port);
};
