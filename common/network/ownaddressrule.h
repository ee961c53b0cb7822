#pragma once

#include "networkinterfacerecord.h"

#include <QList>
#include <QString>

// Which of the machine's IPv4 addresses is this player's own: the address its announcements,
// heartbeats and replies carry and leave from. Of the running, multicast-capable Ethernet and
// Wi-Fi interfaces, the first of these rules that finds an IPv4 address decides:
//  1. the address whose subnet holds the most addresses of the pair table (a configured
//     player: the players it is paired with are on that LAN);
//  2. an address of the interface the announcements' route leaves by (a route of their group,
//     else the default route): where announcements would go, an unconfigured player's LAN;
//  3. an address of the first interface: Ethernet before Wi-Fi, then the lowest index.
// Of several addresses of the chosen interface the last one listed wins (a new lease added
// beside the old one). A second port or a USB adapter on another LAN therefore changes
// nothing for a configured player, nor for any other while the routes stay.
class OwnAddressRule
{
public:
    enum class Reason { NoAddress, PairSubnet, AnnouncementRoute, FirstInterface };

    struct Choice {
        quint32 address = 0; // IPv4, host order; 0 none
        QString interfaceName;
        int interfaceIndex = 0;
        Reason reason = Reason::NoAddress;

        bool sameAs(const Choice &other) const;
    };

    static Choice choose(const QList<NetworkInterfaceRecord> &interfaces, const QList<quint32> &pairAddresses);
    // Why the choice fell where it did, for the log.
    static const char *describe(Reason reason);

    // The addresses of the pair table (host order; 0 entries are left out) that this process
    // chooses by; empty until set, and then rules 2 and 3 decide. Any thread.
    static void setPairAddresses(const QList<quint32> &addresses);
    static QList<quint32> pairAddresses();
};
