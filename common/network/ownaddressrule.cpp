/*
 * Implements the own-address choice as pure functions over interface records, plus a process-wide
 * store of anchors. choose() ranks every IPv4 address of the candidate interfaces by one tuple,
 * then names the reason. keep() calls choose() with different anchors to decide which subnet to
 * remember. The store is a function-local static guarded by one mutex. It holds the pair
 * addresses, the kept subnet and the current choice, so any thread can set or read them.
 */
#include "ownaddressrule.h"

#include <QMutex>
#include <QMutexLocker>

#include <tuple>

namespace {

struct AnchorStore {
    QMutex mutex; // guards the three below
    QList<quint32> addresses;
    OwnAddressRule::Kept kept;
    OwnAddressRule::Choice current;
};

AnchorStore &anchorStore()
{
    static AnchorStore store;
    return store;
}

bool isCandidate(const NetworkInterfaceRecord &interface)
{
    return interface.flags.testFlag(QNetworkInterface::IsRunning)
           && interface.flags.testFlag(QNetworkInterface::CanMulticast)
           && (interface.type == QNetworkInterface::Ethernet || interface.type == QNetworkInterface::Wifi);
}

// An unknown prefix holds the address itself only.
bool inSubnet(quint32 address, quint32 subnetAddress, int prefixLength)
{
    return QHostAddress(address).isInSubnet(QHostAddress(subnetAddress), prefixLength < 0 ? 32 : prefixLength);
}

int pairAddressesIn(quint32 address, int prefixLength, const QList<quint32> &pairAddresses)
{
    int held = 0;
    for (const quint32 pair : pairAddresses)
        held += inSubnet(pair, address, prefixLength) ? 1 : 0;
    return held;
}

OwnAddressRule::Kept keptOf(const OwnAddressRule::Choice &choice, bool partnersHeard)
{
    return {choice.address, choice.prefixLength, choice.interfaceName, partnersHeard};
}

} // namespace

bool OwnAddressRule::Choice::sameAs(const Choice &other) const
{
    // prefixLength and pairNetwork are not compared, so two choices differing only in those are
    // the same.
    return address == other.address && interfaceName == other.interfaceName && interfaceIndex == other.interfaceIndex
           && reason == other.reason;
}

bool OwnAddressRule::Choice::subnetHolds(quint32 other) const
{
    return address != 0 && inSubnet(other, address, prefixLength);
}

bool OwnAddressRule::Kept::holds(quint32 other) const
{
    return address != 0 && inSubnet(other, address, prefixLength);
}

bool OwnAddressRule::Kept::operator==(const Kept &other) const
{
    return address == other.address && prefixLength == other.prefixLength && interfaceName == other.interfaceName
           && partnersHeard == other.partnersHeard;
}

OwnAddressRule::Choice OwnAddressRule::choose(const QList<NetworkInterfaceRecord> &interfaces, const Anchors &anchors)
{
    // With any pair address stored, the kept subnet is ignored entirely.
    const bool byPair = !anchors.pairAddresses.isEmpty();
    const Kept &kept = anchors.kept;
    const bool byKept = !byPair && kept.address != 0;
    // Ranked by the rules in order: pair addresses held (or the kept subnet), the kept
    // interface, the announcements' route, Ethernet, lowest index, then the last address of
    // the interface.
    using Rank = std::tuple<int, bool, bool, bool, int, qsizetype>;
    Choice best;
    Rank bestRank;
    int bestHeld = 0;
    for (const NetworkInterfaceRecord &interface : interfaces) {
        if (!isCandidate(interface))
            continue;
        for (qsizetype i = 0; i < interface.addresses.size(); ++i) {
            const QHostAddress &address = interface.addresses.at(i);
            if (address.protocol() != QAbstractSocket::IPv4Protocol)
                continue;
            const quint32 ipv4 = address.toIPv4Address();
            const int prefixLength = interface.prefixLengthOf(i);
            // held counts the pair addresses in the subnet (e.g. 3 of 4), or is 1 or 0 for the
            // kept subnet. It is 0 when no anchor is set, so the first element only separates
            // addresses under rules 1 and 2.
            const int held = byPair   ? pairAddressesIn(ipv4, prefixLength, anchors.pairAddresses)
                             : byKept ? int(kept.holds(ipv4))
                                      : 0;
            // -index makes the lowest index rank highest, and i lets the later address of one
            // interface win.
            const Rank rank{held,
                            held > 0 && byKept && interface.name == kept.interfaceName,
                            interface.announcementRoute,
                            interface.type == QNetworkInterface::Ethernet,
                            -interface.index,
                            i};
            // The first candidate is taken whatever its rank. Later ones replace it only when
            // strictly better.
            if (best.reason != Reason::NoAddress && rank <= bestRank)
                continue;
            bestRank = rank;
            bestHeld = held;
            best.address = ipv4;
            best.prefixLength = prefixLength;
            best.interfaceName = interface.name;
            best.interfaceIndex = interface.index;
            // This reason only separates rules 3 and 4; rules 1 and 2 overwrite it below.
            best.reason = interface.announcementRoute ? Reason::AnnouncementRoute : Reason::FirstInterface;
        }
    }
    if (best.reason == Reason::NoAddress)
        return best;
    // The choice is on the pair's LAN when it holds an anchor, or when there are no anchors at
    // all. An anchored choice that holds none is not.
    best.pairNetwork = bestHeld > 0 || (!byPair && !byKept);
    if (bestHeld > 0 && byPair) {
        best.reason = Reason::PairSubnet;
    } else if (bestHeld > 0 && kept.partnersHeard) {
        best.reason = Reason::PartnersHeard;
    } else if (bestHeld > 0) {
        // The subnet the player had is its reason only where the other rules would choose another.
        const Choice unkept = choose(interfaces, {});
        if (unkept.address != best.address || unkept.interfaceName != best.interfaceName)
            best.reason = Reason::KeptSubnet;
    }
    return best;
}

OwnAddressRule::Kept OwnAddressRule::keep(const QList<NetworkInterfaceRecord> &interfaces, const Anchors &anchors,
                                          const QList<quint32> &partnersHeardAt)
{
    const Kept &kept = anchors.kept;
    // With only the kept subnet as anchor, pairNetwork is true exactly when some candidate address
    // lies in that subnet.
    const bool keptHere = kept.address != 0 && choose(interfaces, {{}, kept}).pairNetwork;
    // Passing the heard addresses as pair addresses makes the result PairSubnet exactly when a
    // candidate subnet holds one of them.
    const Choice heard = choose(interfaces, {partnersHeardAt, {}});
    // The heard subnet replaces the kept one in three cases: the kept one was only had, it holds
    // the heard address, or it is gone and the heard one is on its interface.
    if (heard.reason == Reason::PairSubnet
        && (!kept.partnersHeard || kept.holds(heard.address)
            || (!keptHere && heard.interfaceName == kept.interfaceName)))
        return keptOf(heard, true);
    // With nothing kept, or with a had subnet that is gone, the subnet the unanchored rules choose
    // now is kept. Otherwise the kept one stands, even with no address of it left.
    if (kept.address == 0 || (!kept.partnersHeard && !keptHere)) {
        const Choice had = choose(interfaces, {});
        if (had.address != 0)
            return keptOf(had, false);
    }
    return kept;
}

const char *OwnAddressRule::describe(Reason reason)
{
    switch (reason) {
    case Reason::NoAddress: return "no running Ethernet or Wi-Fi interface has an IPv4 address";
    case Reason::PairSubnet: return "the subnet of the pair table's players";
    case Reason::PartnersHeard: return "the subnet its partners were last heard on";
    case Reason::KeptSubnet: return "the subnet it had";
    case Reason::AnnouncementRoute: return "the route of the announcements";
    case Reason::FirstInterface: return "the first interface";
    }
    // Reached only for a value outside the enumerators.
    return "";
}

void OwnAddressRule::setPairAddresses(const QList<quint32> &addresses)
{
    QList<quint32> stored;
    for (const quint32 address : addresses) {
        // Zero entries are left out here, so a table of only zeros leaves rule 1 off.
        if (address != 0)
            stored << address;
    }
    AnchorStore &store = anchorStore();
    const QMutexLocker lock(&store.mutex);
    store.addresses = stored;
}

void OwnAddressRule::setKept(const Kept &kept)
{
    AnchorStore &store = anchorStore();
    const QMutexLocker lock(&store.mutex);
    store.kept = kept;
}

OwnAddressRule::Anchors OwnAddressRule::anchors()
{
    AnchorStore &store = anchorStore();
    const QMutexLocker lock(&store.mutex);
    return {store.addresses, store.kept};
}

void OwnAddressRule::setCurrent(const Choice &choice)
{
    AnchorStore &store = anchorStore();
    const QMutexLocker lock(&store.mutex);
    store.current = choice;
}

bool OwnAddressRule::onCurrentPairSubnet(quint32 address)
{
    AnchorStore &store = anchorStore();
    const QMutexLocker lock(&store.mutex);
    // While the current address is off the pair's LAN, no address counts, whatever its subnet.
    return store.current.pairNetwork && store.current.subnetHolds(address);
}
