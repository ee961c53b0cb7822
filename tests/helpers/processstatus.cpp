/*
 * Reads a named line of /proc/<pid>/status through one helper and turns it into a number or a
 * flag. Each function returns -1 or false when the process or the line cannot be read.
 */
#include "processstatus.h"

#include <QFile>

namespace processstatus {

namespace {

// The value of one line of the status file; empty when unreadable.
QByteArray field(qint64 pid, const QByteArray &name)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return {};
    const QByteArray prefix = name + ':';
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed();
    }
    return {};
}

qint64 kibOf(qint64 pid, const QByteArray &name)
{
    const QByteArray value = field(pid, name);
    // Memory lines read like "1234 kB", and only the number before the space is kept.
    return value.isEmpty() ? -1 : value.split(' ').value(0).toLongLong();
}

} // namespace

qint64 residentKiB(qint64 pid)
{
    return kibOf(pid, "VmRSS");
}

qint64 peakResidentKiB(qint64 pid)
{
    return kibOf(pid, "VmHWM");
}

qint64 realUser(qint64 pid)
{
    bool ok = false;
    // Uid lists the real, effective, saved and filesystem ids separated by tabs; the first is the
    // real one.
    const qint64 user = field(pid, "Uid").split('\t').value(0).toLongLong(&ok);
    return ok ? user : -1;
}

bool catchesSignal(qint64 pid, int signal)
{
    bool ok = false;
    const quint64 caught = field(pid, "SigCgt").toULongLong(&ok, 16);
    // SigCgt is a hex mask with bit signal-1 set for each caught signal. SIGTERM (15), for
    // example, is bit 14, which is 0x4000.
    return ok && signal > 0 && signal <= 64 && (caught >> (signal - 1) & 1U);
}

} // namespace processstatus
