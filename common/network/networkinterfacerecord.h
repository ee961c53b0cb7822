#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QNetworkInterface>
#include <QString>

// What the address queries need to know of one network interface. The system's
// list comes from QNetworkInterface; tests hand in lists of their own (a Wi-Fi
// interface cannot be created on a test machine).
struct NetworkInterfaceRecord {
    QString name;
    QString humanReadableName;
    int index = 0;
    QNetworkInterface::InterfaceType type = QNetworkInterface::Unknown;
    QNetworkInterface::InterfaceFlags flags;
    QList<QHostAddress> addresses;  // every address entry, in the platform's order
    QList<int> prefixLengths;       // the subnet's prefix length of each of them, -1 where unknown
    bool announcementRoute = false; // the route to the IPv4 announcement group leaves by it

    // The prefix length of addresses[i], -1 where unknown.
    int prefixLengthOf(qsizetype i) const;

    static NetworkInterfaceRecord fromInterface(const QNetworkInterface &interface);
    // The machine's interfaces, in the order the platform gives them.
    static QList<NetworkInterfaceRecord> allInterfaces();
    // The interface the kernel's IPv4 routing table, as /proc/net/route shows it, sends the
    // destination (host order) by: the most specific route that is up and holds it (a route of
    // the group, else the default route), of several the one of the lowest metric; empty when
    // none holds it.
    static QString routeInterface(const QByteArray &routeTable, quint32 destination);
};
