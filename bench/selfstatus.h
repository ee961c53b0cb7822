#pragma once

#include <QByteArray>
#include <QFile>

// A line of /proc/self/status such as "VmHWM:", in KiB; -1 when unreadable.
inline long selfStatusKib(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(int(qstrlen(field))).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}
