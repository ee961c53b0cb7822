/*
 * Replaces files atomically and clears the temporaries that interrupted replacements leave behind.
 * write() puts the content into a temporary made by mkostemp beside the target, gives it the
 * replaced file's group and the requested mode, then syncs and closes it. It then renames the
 * temporary over the target and syncs the folder. Every failure before the rename unlinks the
 * temporary and, through fail(), reports the step plus the strerror text of the saved errno.
 * removeStaleTemporaries() deletes regular files that match the same name pattern and are older
 * than a given age.
 */
#include "atomicfilewriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace atomicfilewriter {

namespace {

QString temporaryPrefix(const QFileInfo &target)
{
    // For a target named a.xml the prefix is ".a.xml."; write() appends six X's for mkostemp and
    // removeStaleTemporaries() six '?', so both find the same names.
    return QStringLiteral(".") + target.fileName() + QLatin1Char('.');
}

// Always returns false, so callers can return its result directly; when reason is null only the
// false is returned.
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

bool writeAll(int fd, const QByteArray &content)
{
    const char *data = content.constData();
    qsizetype left = content.size();
    while (left > 0) {
        // write() may take fewer bytes than asked, so the loop advances by what was written until
        // nothing is left; EINTR retries the same chunk.
        const ssize_t written = ::write(fd, data, size_t(left));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        // A zero-byte write with bytes left would loop forever; it is reported as ENOSPC so the
        // caller's message names a cause.
        if (written == 0) {
            errno = ENOSPC;
            return false;
        }
        data += written;
        left -= written;
    }
    return true;
}

// A folder this account may not create files in (an installed program folder is root's) is
// told apart from a full or read-only disk.
QString creationFailure(int error)
{
    if (error == EACCES || error == EPERM)
        return QStringLiteral("no temporary file: this account may not create files in the folder (")
               + systemError(error) + QLatin1Char(')');
    return QStringLiteral("no temporary file: ") + systemError(error);
}

// Makes the rename that just happened in the folder survive a power cut.
bool syncFolder(const QString &folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    // close() may overwrite errno; it is restored so the caller's systemError(errno) reports the
    // fsync failure.
    const int error = errno;
    ::close(fd);
    errno = error;
    return synced;
}

// The file that is replaced keeps its group: a file shared with the suite's group stays
// writable by it after the service rewrote it. Where this process may not give the
// group, the new file has the process's own. Returns whether the groups match.
bool keepGroupOf(const QString &path, int fd)
{
    struct stat replaced;
    struct stat written;
    // lstat, not stat: a missing target or a symbolic link gives no group to copy, and the
    // temporary keeps the process's group.
    if (::lstat(QFile::encodeName(path).constData(), &replaced) != 0 || !S_ISREG(replaced.st_mode)
        || ::fstat(fd, &written) != 0)
        return false;
    // A uid of -1 leaves the owner as it is; fchown is tried only when the groups differ, and
    // write() ignores the result.
    return written.st_gid == replaced.st_gid || ::fchown(fd, uid_t(-1), replaced.st_gid) == 0;
}

} // namespace

bool write(const QString &path, const QByteArray &content, int mode, QString *reason)
{
    const QFileInfo target(path);
    QByteArray temporary = QFile::encodeName(target.absolutePath() + QLatin1Char('/') + temporaryPrefix(target)
                                             + QStringLiteral("XXXXXX"));
    // mkostemp rewrites the XXXXXX inside temporary, so the later unlink and rename use the real
    // name; the file is created 0600, which the fchmod below corrects.
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return fail(reason, creationFailure(errno));
    const auto discard = [&](const QString &why) {
        // errno is saved first because close and unlink can change it before the message is built.
        const int error = errno;
        ::close(fd);
        ::unlink(temporary.constData());
        return fail(reason, why + systemError(error));
    };
    if (!writeAll(fd, content))
        return discard(QStringLiteral("temporary file not written: "));
    keepGroupOf(path, fd);
    // fsync makes the content durable before the rename can expose it to readers.
    if (::fchmod(fd, mode_t(mode)) != 0 || ::fsync(fd) != 0)
        return discard(QStringLiteral("temporary file not synced: "));
    // close can report a write error that surfaced late, so it is checked; discard is not used
    // here because the descriptor is already closed.
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlink(temporary.constData());
        return fail(reason, QStringLiteral("temporary file not written: ") + systemError(error));
    }
    // The rename stays within one folder and replaces whatever entry is at path, including a
    // symbolic link, without following it.
    if (::rename(temporary.constData(), QFile::encodeName(path).constData()) != 0) {
        const int error = errno;
        ::unlink(temporary.constData());
        return fail(reason, QStringLiteral("not renamed: ") + systemError(error));
    }
    // The target already holds the new content here and the temporary no longer exists, so nothing
    // is unlinked.
    if (!syncFolder(target.absolutePath()))
        return fail(reason, QStringLiteral("written, but its folder not synced: ") + systemError(errno));
    return true;
}

int removeStaleTemporaries(const QString &path, std::chrono::seconds staleAfter)
{
    const QFileInfo target(path);
    const QDir folder = target.absoluteDir();
    const QString prefix = temporaryPrefix(target);
    // With staleAfter 10 s at time T, staleBefore is T-10: a temporary modified at T-11 or at
    // exactly T-10 is removed, while one at T-5 is kept.
    const std::time_t staleBefore = std::time(nullptr) - std::time_t(staleAfter.count());
    int removed = 0;
    // Hidden is needed because the names begin with '.'; each '?' matches one of the six
    // characters mkostemp put in place of XXXXXX.
    const QStringList candidates = folder.entryList({prefix + QStringLiteral("??????")},
                                                    QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
    for (const QString &name : candidates) {
        const QByteArray file = QFile::encodeName(folder.filePath(name));
        struct stat info;
        // lstat is repeated per entry because the listing may be out of date; anything but a
        // regular file is skipped.
        if (::lstat(file.constData(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_mtime > staleBefore)
            continue;
        if (::unlink(file.constData()) == 0)
            ++removed;
    }
    return removed;
}

} // namespace atomicfilewriter
