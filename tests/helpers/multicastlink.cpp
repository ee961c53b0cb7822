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

} // namespace multicastlink
