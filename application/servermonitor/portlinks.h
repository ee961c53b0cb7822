#pragma once

#include <QString>

namespace serverMonitor {

// One network port as the network port monitor last reported it.
struct PortLink {
    bool up = false;
    QString address; // IPv4 text, empty when the port is absent
};

// The three ports; the server monitor keeps one under its list lock and hands
// each check a copy.
struct PortLinks {
    PortLink lan1;
    PortLink lan2;
    PortLink wireless;

    bool anyUp() const { return lan1.up || lan2.up || wireless.up; }
};

} // namespace serverMonitor
