/*
 * Names, checks and moves topology pictures in the app's local data folder. locate accepts a saved
 * entry only when its name has no separator, leading dot or control character. Its stored path
 * must also name that same file in that same folder once links are resolved. The file there must
 * then be a regular file or absent. renameNoReplace moves a file without overwriting one at the
 * target and returns an empty string on success.
 */
#include "picturefiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace picturefiles {

namespace {

QString canonicalFolder(const QString &path)
{
    return QFileInfo(path).canonicalFilePath();
}

QString lastError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

} // namespace

QString folder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
}

QString stamp(const QDateTime &moment)
{
    return moment.date().toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char('_')
           + moment.time().toString(QStringLiteral("hh-mm-ss"));
}

QString newPictureName(const QDateTime &moment, bool storedByEveryPlayer)
{
    return QStringLiteral("MAVO_TOPOLOGY_") + stamp(moment)
           + (storedByEveryPlayer ? QString() : QStringLiteral("_NOT_STORED")) + QStringLiteral(".png");
}

bool isSafeFileName(const QString &name)
{
    if (name.isEmpty() || name.startsWith(QLatin1Char('.')))
        return false;
    for (const QChar c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.category() == QChar::Other_Control)
            return false;
    }
    return true;
}

Location locate(const QString &folder, const ImageData &entry)
{
    const QString name = QString::fromStdString(entry.Imgname);
    if (!isSafeFileName(name))
        return {};
    const QFileInfo stored(QString::fromStdString(entry.imgpath));
    const QString home = canonicalFolder(folder);
    // canonicalFilePath is empty for a folder that does not exist, so then every entry is refused.
    if (home.isEmpty() || stored.fileName() != name || canonicalFolder(stored.path()) != home)
        return {};

    const QString path = folder + QLatin1Char('/') + name;
    struct stat info;
    // lstat does not follow links, so a link at the path is not regular and is refused. A missing
    // file is reported with its path, and any other failure counts as refused.
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return errno == ENOENT ? Location{Location::Missing, path} : Location{};
    if (!S_ISREG(info.st_mode))
        return {};
    return {Location::Found, path};
}

QString refusedText()
{
    return QStringLiteral("Picture not in the saved topologies folder");
}

bool occupied(const QString &path)
{
    struct stat info;
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0;
}

QString renameNoReplace(const QString &from, const QString &to)
{
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
        return QString();
    // EINVAL or ENOSYS means the flag or the call is unsupported; any other failure, such as an
    // existing target, is reported as is.
    if (errno != EINVAL && errno != ENOSYS)
        return lastError();
    // A file system without the no-replace flag: a hard link never replaces either.
    if (::link(source.constData(), target.constData()) != 0)
        return lastError();
    // If the source cannot be removed, the new link is undone, so the file stays under its old
    // name only, and the unlink's reason is returned.
    if (::unlink(source.constData()) != 0) {
        const QString reason = lastError();
        ::unlink(target.constData());
        return reason;
    }
    return QString();
}

} // namespace picturefiles
