/*
 * Answers whether an address lies on, or is, one of this host's own IPv4 interface addresses. The
 * entries are read afresh from the source on every call, so a changed interface counts at once.
 * The default source gathers the address entries of every interface that is up, and a caller may
 * pass its own source instead.
 */
#include "localsubnets.h"

#include <QNetworkInterface>

#include <utility>

namespace ipc {

namespace {

QList<QNetworkAddressEntry> entriesOfInterfacesUp()
{
    QList<QNetworkAddressEntry> entries;
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &interface : interfaces) {
        if (interface.flags().testFlag(QNetworkInterface::IsUp))
            entries.append(interface.addressEntries());
    }
    return entries;
}

} // namespace

LocalSubnets::LocalSubnets() : LocalSubnets(&entriesOfInterfacesUp) {}

LocalSubnets::LocalSubnets(EntrySource source) : source(std::move(source)) {}

bool LocalSubnets::contains(const QHostAddress &address) const
{
    bool isIPv4 = false;
    const QHostAddress sender(address.toIPv4Address(&isIPv4)); // a mapped IPv6 form counts as its IPv4
    if (!isIPv4)
        return false;
    const QList<QNetworkAddressEntry> entries = source();
    for (const QNetworkAddressEntry &entry : entries) {
        if (entry.ip().protocol() != QAbstractSocket::IPv4Protocol)
            continue;
        // An entry without a netmask stands for its own address only.
        const int prefix = entry.prefixLength() < 0 ? 32 : entry.prefixLength();
        if (sender.isInSubnet(entry.ip(), prefix))
            return true;
    }
    return false;
}

bool LocalSubnets::isOwnAddress(const QHostAddress &address) const
{
    bool isIPv4 = false;
    const QHostAddress sender(address.toIPv4Address(&isIPv4));
    // A sender that is not IPv4 counts as own only when it is loopback, such as ::1. A mapped form
    // converts and takes the IPv4 path below.
    if (!isIPv4)
        return address.isLoopback();
    if (sender.isLoopback())
        return true;
    const QList<QNetworkAddressEntry> entries = source();
    for (const QNetworkAddressEntry &entry : entries) {
        if (entry.ip() == sender)
            return true;
    }
    return false;
}

} // namespace ipc
