/*
 * Reads the interfaces through the injected source on every call, so each query sees the machine
 * as it is now and no object holds a snapshot. getActiveNetworks and getAllActiveNetworks keep
 * only IPv4 addresses of running, multicast-capable Ethernet and Wi-Fi interfaces, while the own
 * address and the pair check are handed to OwnAddressRule together with the anchors.
 * fillDataIntoMap must run before getAllActiveNetworks, because that method names wired ports only
 * through the interface-to-LED map the fill builds.
 */
#include "vyxipaddress.h"

#include <utility>

namespace playerfailover {

namespace {

bool isActive(const NetworkInterfaceRecord &interface)
{
    return interface.flags.testFlag(QNetworkInterface::IsRunning)
           && interface.flags.testFlag(QNetworkInterface::CanMulticast);
}

bool isIPv4(const QHostAddress &address)
{
    return address.protocol() == QAbstractSocket::IPv4Protocol;
}

} // namespace

VYXIPAddress::VYXIPAddress() : VYXIPAddress(&NetworkInterfaceRecord::allInterfaces) {}

VYXIPAddress::VYXIPAddress(InterfaceSource source, AnchorSource anchors)
    : source_(std::move(source)), anchors_(std::move(anchors))
{
}

QMap<QNetworkInterface::InterfaceType, QHostAddress> VYXIPAddress::getActiveNetworks()
{
    QMap<QNetworkInterface::InterfaceType, QHostAddress> networks;
    const QList<NetworkInterfaceRecord> interfaces = source_();
    for (const NetworkInterfaceRecord &interface : interfaces) {
        if (!isActive(interface))
            continue;
        // Every other interface type is skipped, even when it is running and can multicast.
        if (interface.type != QNetworkInterface::Ethernet && interface.type != QNetworkInterface::Wifi)
            continue;
        for (const QHostAddress &address : interface.addresses) {
            if (isIPv4(address))
                networks.insert(interface.type, address);
        }
    }
    return networks;
}

OwnAddressRule::Choice VYXIPAddress::ownAddress()
{
    // Both interfaces and anchors are read afresh here, so getIP and hasActiveNetwork each make
    // their own reading, and two calls in a row may see different states.
    return OwnAddressRule::choose(source_(), anchors_());
}

quint32 VYXIPAddress::getIP()
{
    return ownAddress().address;
}

bool VYXIPAddress::hasActiveNetwork()
{
    return ownAddress().pairNetwork;
}

QList<NetworkInterfaceRecord> VYXIPAddress::interfaces()
{
    return source_();
}

OwnAddressRule::Anchors VYXIPAddress::anchors()
{
    return anchors_();
}

void VYXIPAddress::fillDataIntoMap()
{
    // Cleared first so that an interface gone since the last fill leaves no stale LED entry
    // behind.
    interfaceLedMap.clear();
    const QList<NetworkInterfaceRecord> interfaces = source_();
    for (const NetworkInterfaceRecord &interface : interfaces) {
        if (interface.type != QNetworkInterface::Ethernet)
            continue;
        // For a name containing "ethernet", the readable name's last character picks the LED. For
        // example, "Ethernet" gets port 1, "Ethernet 2" gets port 2, and "Ethernet 3" gets no
        // entry at all.
        if (interface.name.contains(QLatin1String("ethernet"))) {
            const QString readable = interface.humanReadableName;
            // An empty readable name gives a null QChar, which is no digit, so that interface maps
            // to port 1.
            const QChar last = readable.isEmpty() ? QChar() : readable.back();
            const bool endsInDigit = last >= QLatin1Char('0') && last <= QLatin1Char('9');
            if (!endsInDigit)
                interfaceLedMap.insert(interface.index, LAN_PORT_1_LED);
            else if (last == QLatin1Char('2'))
                interfaceLedMap.insert(interface.index, LAN_PORT_2_LED);
        } else if (interface.humanReadableName.contains(QLatin1String("enp"))) {
            interfaceLedMap.insert(interface.index, LAN_PORT_1_LED);
        }
    }

    // The board's port order runs against the interface order: the lowest index
    // is the second wired port, the next one the first.
    if (interfaceLedMap.size() > 1) {
        // QMap iterates in ascending key order, so begin() is the lowest index. For example,
        // indices 3 and 5 become port 2 and port 1. With three or more entries, only the two
        // lowest are reassigned.
        auto entry = interfaceLedMap.begin();
        entry.value() = LAN_PORT_2_LED;
        ++entry;
        entry.value() = LAN_PORT_1_LED;
    }
}

QMultiMap<QString, QHostAddress> VYXIPAddress::getAllActiveNetworks()
{
    QMultiMap<QString, QHostAddress> networks;
    const QList<NetworkInterfaceRecord> interfaces = source_();
    for (const NetworkInterfaceRecord &interface : interfaces) {
        if (!isActive(interface))
            continue;
        QString portName;
        // A wired interface without an LED entry is skipped, so nothing wired is listed until
        // fillDataIntoMap has run. The name check then drops any LED that names neither LAN port.
        if (interface.type == QNetworkInterface::Ethernet && interfaceLedMap.contains(interface.index)) {
            convertCorrespondingLedToString(interfaceLedMap.value(interface.index), portName);
            if (portName != QLatin1String(LANPORT_1) && portName != QLatin1String(LANPORT_2))
                continue;
        } else if (interface.type == QNetworkInterface::Wifi) {
            portName = QLatin1String(WIFIPORT);
        } else {
            continue;
        }
        for (const QHostAddress &address : interface.addresses) {
            // The multimap keeps every address, so a port with two IPv4 addresses appears twice
            // under its name.
            if (isIPv4(address))
                networks.insert(portName, address);
        }
    }
    return networks;
}

void VYXIPAddress::convertCorrespondingLedToString(CORRESPONDING_LED led, QString &name)
{
    // An LED value outside the three cases leaves name unchanged.
    switch (led) {
    case LAN_PORT_1_LED: name = QLatin1String(LANPORT_1); break;
    case LAN_PORT_2_LED: name = QLatin1String(LANPORT_2); break;
    case WIFI_PORT_LED: name = QLatin1String(WIFIPORT); break;
    }
}

} // namespace playerfailover
