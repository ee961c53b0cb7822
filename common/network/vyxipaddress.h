#pragma once

#include "networkinterfacerecord.h"
#include "protocol/ledrecords.h"

#include <QHostAddress>
#include <QMap>
#include <QMultiMap>
#include <QNetworkInterface>
#include <QString>

#include <functional>

namespace playerfailover {

// The device's own IPv4 address and the port names of its network-port LEDs.
// Short-lived: make one on the stack per query. Keeps no shared state, so any
// thread may use its own object.
class VYXIPAddress
{
public:
    using InterfaceSource = std::function<QList<NetworkInterfaceRecord>()>;

    VYXIPAddress(); // reads the machine's interfaces
    explicit VYXIPAddress(InterfaceSource source);

    // Active IPv4 address per interface type; of several, the last one wins.
    QMap<QNetworkInterface::InterfaceType, QHostAddress> getActiveNetworks();
    // Host-order IPv4: the Ethernet address, else the Wi-Fi one, else 0.
    quint32 getIP();
    // A running Ethernet or Wi-Fi interface has an IPv4 address.
    bool hasActiveNetwork();
    // Rebuilds the map from interface index to port LED.
    void fillDataIntoMap();
    // Every active IPv4 address under its port name; needs fillDataIntoMap first.
    QMultiMap<QString, QHostAddress> getAllActiveNetworks();
    void convertCorrespondingLedToString(CORRESPONDING_LED led, QString &name);

private:
    InterfaceSource source_;
    QMap<int, CORRESPONDING_LED> interfaceLedMap;
};

} // namespace playerfailover
