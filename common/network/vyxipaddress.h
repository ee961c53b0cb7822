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
    using AnchorSource = std::function<OwnAddressRule::Anchors()>;

    VYXIPAddress(); // reads the machine's interfaces
    // anchors: what the own address is chosen by beside the interfaces (the pair table's
    // addresses, the kept subnet).
    explicit VYXIPAddress(InterfaceSource source, AnchorSource anchors = &OwnAddressRule::anchors);

    // Active IPv4 address per interface type; of several, the last one wins.
    QMap<QNetworkInterface::InterfaceType, QHostAddress> getActiveNetworks();
    // The own IPv4 address, its interface and why (OwnAddressRule).
    OwnAddressRule::Choice ownAddress();
    // Host-order IPv4: the own address, 0 none.
    quint32 getIP();
    // The network failover judges partners from: the own address is on the pair's LAN
    // (OwnAddressRule), not merely on some running Ethernet or Wi-Fi interface.
    bool hasActiveNetwork();
    // What ownAddress chooses by.
    QList<NetworkInterfaceRecord> interfaces();
    OwnAddressRule::Anchors anchors();
    // Rebuilds the map from interface index to port LED.
    void fillDataIntoMap();
    // Every active IPv4 address under its port name; needs fillDataIntoMap first.
    QMultiMap<QString, QHostAddress> getAllActiveNetworks();
    void convertCorrespondingLedToString(CORRESPONDING_LED led, QString &name);

private:
    InterfaceSource source_;
    AnchorSource anchors_;
    QMap<int, CORRESPONDING_LED> interfaceLedMap;
};

} // namespace playerfailover
