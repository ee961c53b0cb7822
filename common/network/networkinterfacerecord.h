#pragma once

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
    QList<QHostAddress> addresses; // every address entry, in the platform's order

    static NetworkInterfaceRecord fromInterface(const QNetworkInterface &interface);
    // The machine's interfaces, in the order the platform gives them.
    static QList<NetworkInterfaceRecord> allInterfaces();
};
