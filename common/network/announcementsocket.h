#pragma once

#include "lanudpsocket.h"

// A UDP socket that hears the players' IPv4 announcements: bound, shared, to port 45454
// and member of the group 239.255.43.21 on every interface. Made, read and deleted in
// one thread; leaves the group and closes when deleted.
class AnnouncementSocket : public LanUdpSocket
{
    Q_OBJECT

public:
    using LanUdpSocket::LanUdpSocket;
    ~AnnouncementSocket() override;

    // Closes anything open, binds and joins, logging each join. A bind failure is logged
    // ("Multicast socket unable to bind....") and returned.
    bool open();

private:
    void joinOnEveryInterface();
    void leaveOnEveryInterface();
};
