#include "atomicfilewriter.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace atomicfilewriter {

namespace {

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

bool writeInPlace(const QString &path, const QByteArray &content, int mode)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC,
                          mode_t(mode));
    if (fd < 0)
        return false;
    ::fchmod(fd, mode_t(mode)); // fails harmlessly when another user owns the file
    const bool ok = writeAll(fd, content);
    return ::close(fd) == 0 && ok;
}

} // namespace

bool write(const QString &path, const QByteArray &content, int mode)
{
    const QFileInfo target(path);
    QTemporaryFile temporary(target.absolutePath() + QStringLiteral("/.") + target.fileName()
                             + QStringLiteral(".XXXXXX"));
    if (!temporary.open())
        return writeInPlace(path, content, mode);

    const int fd = temporary.handle();
    const bool written = temporary.write(content) == content.size() && temporary.flush()
                         && ::fchmod(fd, mode_t(mode)) == 0 && ::fsync(fd) == 0;
    if (!written)
        return false;
    if (::rename(QFile::encodeName(temporary.fileName()).constData(), QFile::encodeName(path).constData()) != 0)
        return false;
    temporary.setAutoRemove(false);
    return true;
}

} // namespace atomicfilewriter
