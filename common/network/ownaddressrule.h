#pragma once

#include "networkinterfacerecord.h"

#include <QList>
#include <QString>

// Which of the machine's IPv4 addresses is this player's own: the address its announcements,
// heartbeats and replies carry and leave from, and whether it is on the pair's LAN, the only
// network failover judges its partners from. Of the running, multicast-capable Ethernet and
// Wi-Fi interfaces, the first of these rules that finds an IPv4 address decides:
//  1. where the pair table stores addresses: the address whose subnet holds the most of them
//     (the players it is paired with are on that LAN);
//  2. where it stores none (as an older release left it): an address of the kept subnet, on
//     which the player last heard its partners or, before it heard them, the one it had
//     (Kept), the kept interface first;
//  3. an address of the interface the announcements' route leaves by (a route of their group,
//     else the default route): where announcements would go, an unconfigured player's LAN;
//  4. an address of the first interface: Ethernet before Wi-Fi, then the lowest index.
// Of several addresses of the chosen interface the last one listed wins (a new lease added
// beside the old one). A second port or a USB adapter on another LAN, a default route that
// moves or a second subnet on the pair's port therefore changes nothing for a paired player,
// nor for any other while the routes stay. The pair's LAN is what rule 1 or 2 finds; while
// the player knows neither (no pair table, nothing kept yet), any own address is.
class OwnAddressRule
{
public:
    enum class Reason { NoAddress, PairSubnet, PartnersHeard, KeptSubnet, AnnouncementRoute, FirstInterface };

    struct Choice {
        quint32 address = 0;   // IPv4, host order; 0 none
        int prefixLength = -1; // of its subnet; -1 unknown, the subnet holds the address alone
        QString interfaceName;
        int interfaceIndex = 0;
        Reason reason = Reason::NoAddress;
        bool pairNetwork = false; // the address is on the pair's LAN

        bool sameAs(const Choice &other) const;
        // Whether the subnet of the address holds the other one (host order).
        bool subnetHolds(quint32 other) const;
    };

    // The subnet a player whose pair table stores no address keeps its own address on.
    struct Kept {
        quint32 address = 0; // an own address of the subnet, host order; 0 when none is kept
        int prefixLength = -1;
        QString interfaceName;
        bool partnersHeard = false; // the partners were heard on it; else it is the one the player had

        bool holds(quint32 other) const;
        bool operator==(const Kept &other) const;
    };

    // What the choice goes by beside the interfaces.
    struct Anchors {
        QList<quint32> pairAddresses; // the pair table's stored addresses, host order
        Kept kept;
    };

    static Choice choose(const QList<NetworkInterfaceRecord> &interfaces, const Anchors &anchors);
    // The subnet to keep now, given the addresses the pair table's players are heard at (the
    // device list's, host order). Where they are heard on a subnet of this machine (the one that
    // holds the most of them), that one is kept, unless the partners were heard on the kept
    // one before and it is still here: a host on another LAN announcing a silent partner's key
    // moves nothing. A kept subnet gone from the machine gives way only to one on the same
    // interface where the partners are heard (the pair's LAN renumbered). While no partner
    // was heard, the subnet of the first address the player had is kept, and followed when
    // it is gone.
    static Kept keep(const QList<NetworkInterfaceRecord> &interfaces, const Anchors &anchors,
                     const QList<quint32> &partnersHeardAt);
    // Why the choice fell where it did, for the log.
    static const char *describe(Reason reason);

    // This process's anchors, any thread. The pair table's stored addresses (0 entries are left
    // out), empty until set; the kept subnet, none until set (by the address watch, its only
    // writer).
    static void setPairAddresses(const QList<quint32> &addresses);
    static void setKept(const Kept &kept);
    static Anchors anchors();
    // The own address as the address watch last chose it; and whether an address lies in its
    // subnet while that is on the pair's LAN (false while there is none). Any thread.
    static void setCurrent(const Choice &choice);
    static bool onCurrentPairSubnet(quint32 address);
};
