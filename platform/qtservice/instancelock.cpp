/*
 * Takes an exclusive non-blocking flock on a descriptor of the program folder itself and never
 * closes it, so the lock lasts as long as the process. When another process holds it, holderPid()
 * looks for a FLOCK WRITE line in /proc/locks whose device and inode match the folder.
 */
#include "instancelock.h"

#include <QFile>
#include <QList>

#include <cerrno>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

InstanceLock::InstanceLock(QString folder) : folder(std::move(folder)) {}

InstanceLock::Result InstanceLock::take()
{
    // Never closed: the lock goes with the process, after everything it tears down at its end.
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        error = QString::fromLocal8Bit(std::strerror(errno));
        return Result::Failed;
    }
    // LOCK_NB makes a held lock fail at once with EWOULDBLOCK instead of waiting.
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
        return Result::Taken;
    // Saved before close, which may overwrite errno.
    const int lockError = errno;
    ::close(fd);
    if (lockError == EWOULDBLOCK)
        return Result::HeldByAnother;
    error = QString::fromLocal8Bit(std::strerror(lockError));
    return Result::Failed;
}

qint64 InstanceLock::holderPid() const
{
    struct stat folderStat {};
    if (::stat(QFile::encodeName(folder).constData(), &folderStat) != 0)
        return 0;
    QFile table(QStringLiteral("/proc/locks"));
    if (!table.open(QIODevice::ReadOnly))
        return 0;
    // "1: FLOCK  ADVISORY  WRITE 1234 08:01:5678 0 EOF"; a waiter's line has "->" after the number.
    const QByteArray device = QByteArray::number(major(folderStat.st_dev), 16).rightJustified(2, '0') + ':'
                              + QByteArray::number(minor(folderStat.st_dev), 16).rightJustified(2, '0') + ':'
                              + QByteArray::number(quint64(folderStat.st_ino));
    // Device numbers are hex, at least two digits, the inode decimal: major 259 gives 103.
    for (const QByteArray &line : table.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        // A waiter's line has -> at field 1, so it fails the FLOCK test; field 4 is the holder's
        // pid.
        if (fields.size() >= 6 && fields.at(1) == "FLOCK" && fields.at(3) == "WRITE" && fields.at(5) == device)
            return fields.at(4).toLongLong();
    }
    return 0;
}

QString InstanceLock::errorString() const
{
    return error;
}
