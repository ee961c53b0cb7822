#include "networkinterfacerecord.h"

NetworkInterfaceRecord NetworkInterfaceRecord::fromInterface(const QNetworkInterface &interface)
{
    NetworkInterfaceRecord record;
    record.name = interface.name();
    record.humanReadableName = interface.humanReadableName();
    record.index = interface.index();
    record.type = interface.type();
    record.flags = interface.flags();
    const QList<QNetworkAddressEntry> entries = interface.addressEntries();
    for (const QNetworkAddressEntry &entry : entries)
        record.addresses.append(entry.ip());
    return record;
}

QList<NetworkInterfaceRecord> NetworkInterfaceRecord::allInterfaces()
{
    QList<NetworkInterfaceRecord> records;
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &interface : interfaces)
        records.append(fromInterface(interface));
    return records;
}
