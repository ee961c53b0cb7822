#pragma once

#include <QUdpSocket>

// A UDP socket for traffic that stays on the LAN or on loopback: it never goes
// through a proxy. A proxy set up for the machine's internet traffic (in the
// environment, the desktop or the application) would otherwise be asked at every
// bind, hold up the binding thread while it is looked up, and take over or refuse
// datagrams that are meant for the next host or this one.
class LanUdpSocket : public QUdpSocket
{
    Q_OBJECT

public:
    // How many datagrams a reader takes in one pass before its thread's event loop runs
    // again (its timers, its window): anybody on the machine may flood a loopback port.
    // While datagrams are pending the socket's notifier stays armed, so the next pass
    // follows by itself.
    static constexpr int datagramsPerPass = 32;

    explicit LanUdpSocket(QObject *parent = nullptr);
};
