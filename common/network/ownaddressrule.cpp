#include "ownaddressrule.h"

#include <QMutex>
#include <QMutexLocker>

#include <tuple>

namespace {

struct PairAddressStore {
    QMutex mutex; // guards addresses
    QList<quint32> addresses;
};

PairAddressStore &pairAddressStore()
{
    static PairAddressStore store;
    return store;
}

bool isCandidate(const NetworkInterfaceRecord &interface)
{
    return interface.flags.testFlag(QNetworkInterface::IsRunning)
           && interface.flags.testFlag(QNetworkInterface::CanMulticast)
           && (interface.type == QNetworkInterface::Ethernet || interface.type == QNetworkInterface::Wifi);
}

int pairAddressesIn(const QHostAddress &address, int prefixLength, const QList<quint32> &pairAddresses)
{
    // An unknown prefix holds the address itself only.
    const int prefix = prefixLength < 0 ? 32 : prefixLength;
    int held = 0;
    for (const quint32 pair : pairAddresses)
        held += QHostAddress(pair).isInSubnet(address, prefix) ? 1 : 0;
    return held;
}

} // namespace

bool OwnAddressRule::Choice::sameAs(const Choice &other) const
{
    return address == other.address && interfaceName == other.interfaceName && interfaceIndex == other.interfaceIndex
           && reason == other.reason;
}

OwnAddressRule::Choice OwnAddressRule::choose(const QList<NetworkInterfaceRecord> &interfaces,
                                              const QList<quint32> &pairAddresses)
{
    // Ranked by the rules in order: pair addresses held, the announcements' route, Ethernet,
    // lowest index, then the last address of the interface.
    using Rank = std::tuple<int, bool, bool, int, qsizetype>;
    Choice best;
    Rank bestRank;
    for (const NetworkInterfaceRecord &interface : interfaces) {
        if (!isCandidate(interface))
            continue;
        for (qsizetype i = 0; i < interface.addresses.size(); ++i) {
            const QHostAddress &address = interface.addresses.at(i);
            if (address.protocol() != QAbstractSocket::IPv4Protocol)
                continue;
            const int held = pairAddressesIn(address, interface.prefixLengthOf(i), pairAddresses);
            const Rank rank{held, interface.announcementRoute, interface.type == QNetworkInterface::Ethernet,
                            -interface.index, i};
            if (best.reason != Reason::NoAddress && rank <= bestRank)
                continue;
            bestRank = rank;
            best.address = address.toIPv4Address();
            best.interfaceName = interface.name;
            best.interfaceIndex = interface.index;
            best.reason = held > 0 ? Reason::PairSubnet
                                   : (interface.announcementRoute ? Reason::AnnouncementRoute : Reason::FirstInterface);
        }
    }
    return best;
}

const char *OwnAddressRule::describe(Reason reason)
{
    switch (reason) {
    case Reason::NoAddress: return "no running Ethernet or Wi-Fi interface has an IPv4 address";
    case Reason::PairSubnet: return "the subnet of the pair table's players";
    case Reason::AnnouncementRoute: return "the route of the announcements";
    case Reason::FirstInterface: return "the first interface";
    }
    return "";
}

void OwnAddressRule::setPairAddresses(const QList<quint32> &addresses)
{
    QList<quint32> stored;
    for (const quint32 address : addresses) {
        if (address != 0)
            stored << address;
    }
    PairAddressStore &store = pairAddressStore();
    const QMutexLocker lock(&store.mutex);
    store.addresses = stored;
}

QList<quint32> OwnAddressRule::pairAddresses()
{
    PairAddressStore &store = pairAddressStore();
    const QMutexLocker lock(&store.mutex);
    return store.addresses;
}
