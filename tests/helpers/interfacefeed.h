#pragma once

#include "network/vyxipaddress.h"

#include <QList>
#include <QNetworkInterface>
#include <QString>
#include <QStringList>

// Interface lists fed to the address queries in place of the machine's (a Wi-Fi
// interface cannot be made on a test machine).
namespace interfacefeed {

using Interfaces = QList<NetworkInterfaceRecord>;

inline const QNetworkInterface::InterfaceFlags active = QNetworkInterface::IsUp | QNetworkInterface::IsRunning
                                                        | QNetworkInterface::CanMulticast;
inline const QNetworkInterface::InterfaceFlags upNotRunning = QNetworkInterface::IsUp | QNetworkInterface::CanMulticast;
inline const QNetworkInterface::InterfaceFlags noMulticast = QNetworkInterface::IsUp | QNetworkInterface::IsRunning;

// An address may carry its prefix length ("10.0.0.1/24"); without one it is unknown.
NetworkInterfaceRecord interface(const QString &name, const QString &readableName, int index,
                                 QNetworkInterface::InterfaceType type, QNetworkInterface::InterfaceFlags flags,
                                 const QStringList &addresses);
NetworkInterfaceRecord ethernet(const QString &name, int index, const QStringList &addresses,
                                QNetworkInterface::InterfaceFlags flags = active);
NetworkInterfaceRecord wifi(const QString &name, int index, const QStringList &addresses,
                            QNetworkInterface::InterfaceFlags flags = active);

// The loopback device "lo" presented as the single wired port "LAN#1" with the
// given loopback addresses: route answers in any namespace name "lo" for them,
// so checks against servers on loopback see that port.
NetworkInterfaceRecord loopbackAsWiredPort(const QStringList &addresses = {QStringLiteral("127.0.0.1")});

// The interface with the route to the announcement group leaving by it.
NetworkInterfaceRecord withAnnouncementRoute(NetworkInterfaceRecord interface);

playerfailover::VYXIPAddress::InterfaceSource source(const Interfaces &interfaces);

} // namespace interfacefeed
