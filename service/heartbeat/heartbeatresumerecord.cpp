/*
 * Keeps a three-line text record of the boot id, the boot-time moment of a stop and the HDMI port
 * bits. write stamps the current boot and time. take reads the record once and deletes it. It
 * accepts the record only for the same boot and an age from zero to maxAge, and then returns the
 * ports and the time since the stop.
 */
#include "heartbeatresumerecord.h"

#include "settings/atomicfilewriter.h"
#include "settings/nofollowfile.h"

#include <QDebug>
#include <QFile>
#include <QRegularExpression>

#include <ctime>
#include <unistd.h>

namespace heartbeat {

HeartbeatResumeRecord::HeartbeatResumeRecord(QString programDirectory) : programDirectory(std::move(programDirectory))
{
}

QString HeartbeatResumeRecord::path() const
{
    return programDirectory + QLatin1Char('/') + QLatin1String(fileName);
}

bool HeartbeatResumeRecord::write(int portsConnected) const
{
    const Stop stop{currentBootId(), bootTimeNow(), portsConnected};
    // Without a readable boot id, take could never match the record, so none is written.
    if (stop.bootId.isEmpty())
        return false;
    return atomicfilewriter::write(path(), format(stop), 0644);
}

void HeartbeatResumeRecord::remove() const
{
    ::unlink(QFile::encodeName(path()).constData());
}

std::optional<HeartbeatResumeRecord::Resume> HeartbeatResumeRecord::take() const
{
    atomicfilewriter::removeStaleTemporaries(path()); // of a stop killed while it wrote
    const std::optional<QByteArray> text = nofollowfile::readAll(path());
    if (!text)
        return std::nullopt;
    // Removed before it is checked, so even a malformed or stale record is used at most once.
    remove();
    const std::optional<Stop> stop = parse(*text);
    // Another boot id means a reboot, and boot-time clock values of two boots cannot be compared.
    if (!stop || stop->bootId != currentBootId())
        return std::nullopt;
    const std::chrono::nanoseconds age = bootTimeNow() - stop->at;
    // A negative age cannot come from a stop in this boot. Example: stopped at 100 s and now 112 s
    // gives an age of 12 s, which passes; now 131 s gives 31 s, which fails.
    if (age < std::chrono::nanoseconds(0) || age > maxAge)
        return std::nullopt;
    return Resume{stop->portsConnected, std::chrono::duration_cast<std::chrono::milliseconds>(age)};
}

QString HeartbeatResumeRecord::currentBootId()
{
    QFile file(QStringLiteral("/proc/sys/kernel/random/boot_id"));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    // Trimmed of the kernel file's trailing newline, which the parse layout would not accept in an
    // id.
    return QString::fromLatin1(file.readAll()).trimmed();
}

std::chrono::nanoseconds HeartbeatResumeRecord::bootTimeNow()
{
    timespec now{};
    ::clock_gettime(CLOCK_BOOTTIME, &now);
    // Example: 5 s and 250 ns give 5000000250 ns.
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

QByteArray HeartbeatResumeRecord::format(const Stop &stop)
{
    return QStringLiteral("boot %1\nstopped %2\nports %3\n")
        .arg(stop.bootId)
        .arg(qint64(stop.at.count()))
        .arg(stop.portsConnected)
        .toLatin1();
}

std::optional<HeartbeatResumeRecord::Stop> HeartbeatResumeRecord::parse(const QByteArray &text)
{
    static const QRegularExpression layout(
        QStringLiteral("\\Aboot ([0-9a-f-]{1,64})\\nstopped ([0-9]{1,19})\\nports ([0-3])\\n\\z"));
    const QRegularExpressionMatch match = layout.match(QString::fromLatin1(text));
    if (!match.hasMatch())
        return std::nullopt;
    bool numeric = false;
    const qint64 at = match.captured(2).toLongLong(&numeric);
    // Nineteen digits can still exceed the qint64 range, and toLongLong then reports failure.
    if (!numeric)
        return std::nullopt;
    return Stop{match.captured(1), std::chrono::nanoseconds(at), match.captured(3).toInt()};
}

} // namespace heartbeat
