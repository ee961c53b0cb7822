#pragma once

#include <QHostAddress>
#include <QList>
#include <QNetworkAddressEntry>

#include <functional>

namespace ipc {

// The IPv4 subnets of this player's own interfaces, as the interfaces are right now.
// The configuration tool finds players by their multicast announcements, which do not
// leave the LAN, so a genuine tool always sends from one of these subnets.
class LocalSubnets
{
public:
    using EntrySource = std::function<QList<QNetworkAddressEntry>()>;

    LocalSubnets(); // the address entries of every interface that is up
    explicit LocalSubnets(EntrySource source);

    bool contains(const QHostAddress &address) const;
    // Whether the address is this player's own: loopback, or an address of its interfaces.
    // A datagram from there was sent by a local process.
    bool isOwnAddress(const QHostAddress &address) const;

private:
    EntrySource source;
};

} // namespace ipc
