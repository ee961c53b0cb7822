#include "atomicfilewriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <sys/stat.h>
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

} // namespace

bool write(const QString &path, const QByteArray &content, int mode, QString *reason)
{
    const QFileInfo target(path);
    QTemporaryFile temporary(target.absolutePath() + QLatin1Char('/') + temporaryPrefix(target)
                             + QStringLiteral("XXXXXX"));
    if (!temporary.open())
        return fail(reason, QStringLiteral("no temporary file: ") + temporary.errorString());

    const int fd = temporary.handle();
    if (temporary.write(content) != content.size() || !temporary.flush())
        return fail(reason, QStringLiteral("temporary file not written: ") + temporary.errorString());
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
