/*
 * Rebuilds a map from interface index to LAN LED, taking only the Ethernet interfaces whose names
 * match, and choosing the LED from the last character of the readable name.
 */
#include "networkadapters.h"

#include <utility>

NetworkAdapters *NetworkAdapters::getInst()
{
    static NetworkAdapters instance;
    return &instance;
}

NetworkAdapters::NetworkAdapters() : NetworkAdapters(&NetworkInterfaceRecord::allInterfaces) {}

NetworkAdapters::NetworkAdapters(playerfailover::VYXIPAddress::InterfaceSource interfaces)
    : source(std::move(interfaces))
{
}

void NetworkAdapters::fillDataIntoMap()
{
    // Cleared first, so interfaces that are gone leave the map.
    adapterMap.clear();
    const QList<NetworkInterfaceRecord> interfaces = source();
    for (const NetworkInterfaceRecord &interface : interfaces) {
        if (interface.type != QNetworkInterface::Ethernet)
            continue;
        if (!interface.name.contains(QLatin1String("ethernet"))
            && !interface.humanReadableName.contains(QLatin1String("enp")))
            continue;
        const QString readable = interface.humanReadableName;
        // Any Unicode decimal digit counts; only a 2 names the second wired port.
        const bool second = !readable.isEmpty() && readable.back().isDigit() && readable.back().digitValue() == 2;
        adapterMap.insert(interface.index, second ? LAN_PORT_2_LED : LAN_PORT_1_LED);
    }
}
