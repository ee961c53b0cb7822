/*
 * Reads and inspects files without following a symbolic link at the path. openRegularFile() opens
 * with O_NOFOLLOW and O_NONBLOCK and keeps the descriptor only for a regular file. readAll() and
 * setMode() then work through that descriptor, so the file that was checked is the one read or
 * changed. isRegularFile() and ownedByThisProcess() use lstat and answer for the directory entry
 * itself.
 */
#include "nofollowfile.h"

#include <QDebug>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace nofollowfile {

namespace {

// A descriptor of the regular file at the path, or -1.
int openRegularFile(const QString &path, struct stat *info)
{
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    // fstat on the open descriptor checks the file actually opened; a pipe opened without waiting
    // is rejected here.
    if (::fstat(fd, info) != 0 || !S_ISREG(info->st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

std::optional<QByteArray> readAll(const QString &path)
{
    struct stat info;
    const int fd = openRegularFile(path, &info);
    if (fd < 0)
        return std::nullopt;
    // The size is checked before any allocation, so a huge or sparse file is refused at once.
    if (info.st_size > maxFileBytes) {
        ::close(fd);
        qWarning("Refused %s: %lld bytes, more than a settings file holds (%lld)", qUtf8Printable(path),
                 qlonglong(info.st_size), qlonglong(maxFileBytes));
        return std::nullopt;
    }
    QByteArray content;
    content.reserve(qsizetype(info.st_size));
    char buffer[8192];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof(buffer));
        // A read interrupted by a signal is retried rather than treated as an error.
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            ::close(fd);
            return std::nullopt;
        }
        if (got == 0)
            break;
        // A file that grows while it is read, or one whose size the kernel does not tell
        // (/proc), is bounded here.
        if (content.size() + got > maxFileBytes) {
            ::close(fd);
            qWarning("Refused %s: more than a settings file holds (%lld bytes)", qUtf8Printable(path),
                     qlonglong(maxFileBytes));
            return std::nullopt;
        }
        content.append(buffer, got);
    }
    ::close(fd);
    return content;
}

bool setMode(const QString &path, int mode)
{
    struct stat info;
    const int fd = openRegularFile(path, &info);
    if (fd < 0)
        return false;
    // The owner check applies even to root: a file owned by another user is left unchanged and
    // false is returned.
    const bool ok = info.st_uid == ::geteuid() && ::fchmod(fd, mode_t(mode)) == 0;
    ::close(fd);
    return ok;
}

bool isRegularFile(const QString &path)
{
    struct stat info;
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISREG(info.st_mode);
}

bool ownedByThisProcess(const QString &path)
{
    struct stat info;
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISREG(info.st_mode)
           && info.st_uid == ::geteuid();
}

} // namespace nofollowfile
