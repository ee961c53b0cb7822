#pragma once

#include "network/vyxipaddress.h"
#include "protocol/ledrecords.h"

#include <QMap>

// Maps network-interface indexes to port LEDs; the main window fills it once at
// start. The port names used everywhere else come from VYXIPAddress, whose
// assignment rule differs.
class NetworkAdapters
{
public:
    static NetworkAdapters *getInst();

    NetworkAdapters(); // reads the machine's interfaces
    explicit NetworkAdapters(playerfailover::VYXIPAddress::InterfaceSource source);

    // Rebuilds the map from the Ethernet interfaces.
    void fillDataIntoMap();
    QMap<int, CORRESPONDING_LED> interfaceLeds() const { return adapterMap; }

private:
    playerfailover::VYXIPAddress::InterfaceSource source;
    QMap<int, CORRESPONDING_LED> adapterMap;
};
