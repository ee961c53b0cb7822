/*
 * Sets up the veth link by writing one kernel setting and running a list of ip steps through
 * privatenetwork::ip, stopping at the first failure. It also reads the kernel's IGMP table to
 * count the member sockets of the announcement group on each end. A test samples groupMembers
 * before starting a receiver, then polls joinedOnBothEnds with that sample.
 */
#include "multicastlink.h"

#include "privatenetwork.h"

#include <QFile>

#include <algorithm>

namespace multicastlink {

namespace {

bool writeSetting(const QString &path, const QByteArray &value, QString *error)
{
    QFile file(path);
    // A short write fails the same way as a failed open, and the error then names the path.
    if (file.open(QIODevice::WriteOnly) && file.write(value) == value.size())
        return true;
    if (error)
        *error = QStringLiteral("%1: %2").arg(path, file.errorString());
    return false;
}

} // namespace

bool setUp(QString *error)
{
    // The namespace's own settings: addresses made after this skip duplicate detection.
    if (!writeSetting(QStringLiteral("/proc/sys/net/ipv6/conf/default/accept_dad"), "0", error))
        return false;
    const QList<QStringList> steps = {
        {"link", "add", "vmc0", "type", "veth", "peer", "name", "vmc1"},
        {"addr", "add", firstAddress + "/24", "dev", "vmc0"},
        {"addr", "add", secondAddress + "/24", "dev", "vmc1"},
        {"link", "set", "vmc0", "up"},
        {"link", "set", "vmc1", "up"},
        {"route", "add", "239.0.0.0/8", "dev", "vmc0"},
    };
    for (const QStringList &step : steps) {
        if (!privatenetwork::ip(step, error))
            return false;
    }
    return true;
}

GroupMembers groupMembers()
{
    // Both ends start at zero, so an unreadable table or an end with no group still gives a count
    // to compare.
    GroupMembers members{{"vmc0", 0}, {"vmc1", 0}};
    QFile file(QStringLiteral("/proc/net/igmp"));
    if (!file.open(QIODevice::ReadOnly))
        return members;
    // An interface's line, then a tab-indented line per group: its address as the hexadecimal
    // of the bytes in memory, and the count of member sockets.
    QByteArray interface;
    for (const QByteArray &line : file.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 2)
            continue;
        // An untabbed line names an interface in its second field. The group lines after it count
        // toward that interface only if it is vmc0 or vmc1.
        if (!line.startsWith('\t'))
            interface = fields.at(1);
        else if (members.contains(interface) && fields.at(0) == "152BFFEF")
            members[interface] = fields.at(1).toInt();
    }
    return members;
}

bool joinedOnBothEnds(const GroupMembers &before)
{
    const GroupMembers now = groupMembers();
    // Each end must now have more members than before. An end missing from before counts as zero
    // there.
    return std::all_of(now.keyValueBegin(), now.keyValueEnd(),
                       [&before](const auto &end) { return end.second > before.value(end.first); });
}

} // namespace multicastlink
