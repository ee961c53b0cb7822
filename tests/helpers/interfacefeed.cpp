/*
 * Builds the NetworkInterfaceRecord values that tests hand to the address queries instead of the
 * machine's interfaces. source wraps a fixed list in a function that returns that list on every
 * call.
 */
#include "interfacefeed.h"

namespace interfacefeed {

NetworkInterfaceRecord interface(const QString &name, const QString &readableName, int index,
                                 QNetworkInterface::InterfaceType type, QNetworkInterface::InterfaceFlags flags,
                                 const QStringList &addresses)
{
    NetworkInterfaceRecord record;
    record.name = name;
    record.humanReadableName = readableName;
    record.index = index;
    record.type = type;
    record.flags = flags;
    for (const QString &address : addresses) {
        const QString prefix = address.section(QLatin1Char('/'), 1);
        record.addresses.append(QHostAddress(address.section(QLatin1Char('/'), 0, 0)));
        record.prefixLengths.append(prefix.isEmpty() ? -1 : prefix.toInt());
    }
    return record;
}

NetworkInterfaceRecord ethernet(const QString &name, int index, const QStringList &addresses,
                                QNetworkInterface::InterfaceFlags flags)
{
    // The interface name doubles as its readable name.
    return interface(name, name, index, QNetworkInterface::Ethernet, flags, addresses);
}

NetworkInterfaceRecord wifi(const QString &name, int index, const QStringList &addresses,
                            QNetworkInterface::InterfaceFlags flags)
{
    return interface(name, name, index, QNetworkInterface::Wifi, flags, addresses);
}

NetworkInterfaceRecord loopbackAsWiredPort(const QStringList &addresses)
{
    // The readable name makes the port rule take it as a wired port.
    return interface(QStringLiteral("lo"), QStringLiteral("enp0s0-lo"), 1, QNetworkInterface::Ethernet, active,
                     addresses);
}

NetworkInterfaceRecord withAnnouncementRoute(NetworkInterfaceRecord interface)
{
    interface.announcementRoute = true;
    return interface;
}

playerfailover::VYXIPAddress::InterfaceSource source(const Interfaces &interfaces)
{
    // The list is captured by value, so the source stays valid after the caller's list is gone.
    return [interfaces] { return interfaces; };
}

} // namespace interfacefeed
