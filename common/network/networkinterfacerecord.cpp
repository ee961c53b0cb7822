/*
 * Builds NetworkInterfaceRecord values from Qt's interface list, and marks the interface by which
 * the kernel's IPv4 routes send the announcement group. allInterfaces() reads /proc/net/route once
 * and picks that interface with routeInterface(). It then converts each QNetworkInterface with
 * fromInterface(), which keeps addresses and prefix lengths as parallel lists.
 */
#include "networkinterfacerecord.h"

#include "protocol/multicastannouncement.h"

#include <QFile>
#include <QtEndian>

#include <tuple>

namespace {

constexpr unsigned routeUp = 0x1; // RTF_UP

} // namespace

int NetworkInterfaceRecord::prefixLengthOf(qsizetype i) const
{
    // value() gives -1 past the end, so a record whose list is shorter than its addresses reads as
    // unknown.
    return prefixLengths.value(i, -1);
}

NetworkInterfaceRecord NetworkInterfaceRecord::fromInterface(const QNetworkInterface &interface)
{
    NetworkInterfaceRecord record;
    record.name = interface.name();
    record.humanReadableName = interface.humanReadableName();
    record.index = interface.index();
    record.type = interface.type();
    record.flags = interface.flags();
    const QList<QNetworkAddressEntry> entries = interface.addressEntries();
    for (const QNetworkAddressEntry &entry : entries) {
        record.addresses.append(entry.ip());
        record.prefixLengths.append(entry.prefixLength());
    }
    return record;
}

QList<NetworkInterfaceRecord> NetworkInterfaceRecord::allInterfaces()
{
    QFile routes(QStringLiteral("/proc/net/route"));
    const quint32 group = QHostAddress(QString::fromLatin1(announcement::IPV4_GROUP)).toIPv4Address();
    // An unreadable route table leaves the name empty, and the empty name marks no interface.
    const QString groupInterface = routes.open(QIODevice::ReadOnly) ? routeInterface(routes.readAll(), group)
                                                                    : QString();
    QList<NetworkInterfaceRecord> records;
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &interface : interfaces) {
        records.append(fromInterface(interface));
        records.last().announcementRoute = !groupInterface.isEmpty() && interface.name() == groupInterface;
    }
    return records;
}

QString NetworkInterfaceRecord::routeInterface(const QByteArray &routeTable, quint32 destination)
{
    // "Iface Destination Gateway Flags RefCnt Use Metric Mask MTU Window IRTT": the addresses
    // and the mask as the hexadecimal of their network-order value in memory, the flags in
    // hexadecimal, the metric in decimal; the first line names the columns.
    QString found;
    std::tuple<int, qlonglong> best{-1, 0}; // prefix length, minus the metric
    const QList<QByteArray> lines = routeTable.split('\n');
    // i starts at 1 to skip the header line. A trailing empty line has fewer than 8 fields and is
    // skipped.
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QList<QByteArray> fields = lines.at(i).simplified().split(' ');
        if (fields.size() < 8)
            continue;
        bool ok[4] = {};
        // qFromBigEndian turns that memory image into the host-order value that destination uses.
        const quint32 network = qFromBigEndian(fields.at(1).toUInt(&ok[0], 16));
        const uint flags = fields.at(3).toUInt(&ok[1], 16);
        const qlonglong metric = fields.at(6).toLongLong(&ok[2]);
        const quint32 mask = qFromBigEndian(fields.at(7).toUInt(&ok[3], 16));
        if (!(ok[0] && ok[1] && ok[2] && ok[3]) || !(flags & routeUp) || (destination & mask) != (network & mask))
            continue;
        // The longer mask wins first, then the lower metric. For example, a /24 route beats the
        // default route (mask 0). Of two default routes with metrics 100 and 600, the rank
        // {0,-100} beats {0,-600}.
        const std::tuple<int, qlonglong> rank{qPopulationCount(mask), -metric};
        // Only a strictly greater rank replaces best, so ties keep the earlier line. Because best
        // starts at -1, the first matching route wins even with prefix 0.
        if (rank <= best)
            continue;
        best = rank;
        found = QString::fromLocal8Bit(fields.at(0));
    }
    return found;
}
