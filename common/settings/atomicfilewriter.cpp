#include "atomicfilewriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace atomicfilewriter {

namespace {

QString temporaryPrefix(const QFileInfo &target)
{
    return QStringLiteral(".") + target.fileName() + QLatin1Char('.');
}

bool fail(QString *reason, const QString &why)
{
    if (reason)
        *reason = why;
    return false;
}

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// The folder refuses this process new files (an installed program folder is root's, and
// the desktop program writes the files given to it), which differs from a full disk.
bool folderRefusesNewFiles(const QFileInfo &target)
{
    return ::access(QFile::encodeName(target.absolutePath()).constData(), W_OK) != 0
           && (errno == EACCES || errno == EPERM);
}

bool writeAll(int fd, const QByteArray &content)
{
    const char *data = content.constData();
    qsizetype left = content.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, size_t(left));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        left -= written;
    }
    return true;
}

// Only for a file this process may write in a folder it may not create files in. The file is
// overwritten and then cut, never truncated first, and only when the disk has room for the
// whole content: a full disk leaves the old content whole.
bool writeExistingInPlace(const QString &path, const QByteArray &content, QString *reason)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0 && errno == EACCES)
        return fail(reason, QStringLiteral("this account may write neither the file nor its folder (it is not of "
                                           "the file's owner or group)"));
    if (fd < 0)
        return fail(reason, QStringLiteral("no temporary file, folder not writable: ") + systemError(errno));
    struct stat info;
    struct statvfs space;
    bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && ::fstatvfs(fd, &space) == 0;
    if (ok && content.size() > info.st_size
        && quint64(space.f_bavail) * space.f_frsize < quint64(content.size() - info.st_size)) {
        ::close(fd);
        return fail(reason, QStringLiteral("no space to rewrite the file"));
    }
    ok = ok && writeAll(fd, content) && ::ftruncate(fd, off_t(content.size())) == 0 && ::fsync(fd) == 0;
    const int error = errno;
    if (::close(fd) != 0 || !ok)
        return fail(reason, QStringLiteral("not rewritten: ") + systemError(error));
    return true;
}

// The file that is replaced keeps its group: a file shared with the suite's group stays
// writable by it after the service rewrote it. Where this process may not give the
// group, the new file has the process's own. Returns whether the groups match.
bool keepGroupOf(const QString &path, int fd)
{
    struct stat replaced;
    struct stat written;
    if (::lstat(QFile::encodeName(path).constData(), &replaced) != 0 || !S_ISREG(replaced.st_mode)
        || ::fstat(fd, &written) != 0)
        return false;
    return written.st_gid == replaced.st_gid || ::fchown(fd, uid_t(-1), replaced.st_gid) == 0;
}

} // namespace

bool write(const QString &path, const QByteArray &content, int mode, QString *reason)
{
    const QFileInfo target(path);
    QTemporaryFile temporary(target.absolutePath() + QLatin1Char('/') + temporaryPrefix(target)
                             + QStringLiteral("XXXXXX"));
    if (!temporary.open()) {
        if (folderRefusesNewFiles(target))
            return writeExistingInPlace(path, content, reason);
        return fail(reason, QStringLiteral("no temporary file: ") + temporary.errorString());
    }

    const int fd = temporary.handle();
    if (temporary.write(content) != content.size() || !temporary.flush())
        return fail(reason, QStringLiteral("temporary file not written: ") + temporary.errorString());
    keepGroupOf(path, fd);
    if (::fchmod(fd, mode_t(mode)) != 0 || ::fsync(fd) != 0)
        return fail(reason, QStringLiteral("temporary file not synced: ") + systemError(errno));
    if (::rename(QFile::encodeName(temporary.fileName()).constData(), QFile::encodeName(path).constData()) != 0)
        return fail(reason, QStringLiteral("not renamed: ") + systemError(errno));
    temporary.setAutoRemove(false);
    return true;
}

int removeStaleTemporaries(const QString &path, std::chrono::seconds staleAfter)
{
    const QFileInfo target(path);
    const QDir folder = target.absoluteDir();
    const QString prefix = temporaryPrefix(target);
    const std::time_t staleBefore = std::time(nullptr) - std::time_t(staleAfter.count());
    int removed = 0;
    const QStringList candidates = folder.entryList({prefix + QStringLiteral("??????")},
                                                    QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
    for (const QString &name : candidates) {
        const QByteArray file = QFile::encodeName(folder.filePath(name));
        struct stat info;
        if (::lstat(file.constData(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_mtime > staleBefore)
            continue;
        if (::unlink(file.constData()) == 0)
            ++removed;
    }
    return removed;
}

} // namespace atomicfilewriter
