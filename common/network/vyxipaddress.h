#pragma once

#include "networkinterfacerecord.h"
#include "ownaddressrule.h"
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
    using PairAddressSource = std::function<QList<quint32>()>;

    VYXIPAddress(); // reads the machine's interfaces
    // pairAddresses: the pair table's addresses the own address is chosen by.
    explicit VYXIPAddress(InterfaceSource source, PairAddressSource pairAddresses = &OwnAddressRule::pairAddresses);

    // Active IPv4 address per interface type; of several, the last one wins.
    QMap<QNetworkInterface::InterfaceType, QHostAddress> getActiveNetworks();
    // The own IPv4 address, its interface and why (OwnAddressRule).
    OwnAddressRule::Choice ownAddress();
    // Host-order IPv4: the own address, 0 none.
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
    PairAddressSource pairAddresses_;
    QMap<int, CORRESPONDING_LED> interfaceLedMap;
};

} // namespace playerfailover
