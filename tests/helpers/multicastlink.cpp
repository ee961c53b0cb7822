#include "multicastlink.h"

#include "privatenetwork.h"

#include <QFile>

namespace multicastlink {

namespace {

bool writeSetting(const QString &path, const QByteArray &value, QString *error)
{
    QFile file(path);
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

int groupMembers(const QByteArray &interface)
{
    QFile file(QStringLiteral("/proc/net/igmp"));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    // An interface's line, then a tab-indented line per group: its address as the hexadecimal
    // of the bytes in memory, and the count of member sockets.
    bool onInterface = false;
    for (const QByteArray &line : file.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (!line.startsWith('\t'))
            onInterface = fields.size() > 1 && fields.at(1) == interface;
        else if (onInterface && fields.size() > 1 && fields.at(0) == "152BFFEF")
            return fields.at(1).toInt();
    }
    return 0;
}

} // namespace multicastlink
