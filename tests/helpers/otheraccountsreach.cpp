/*
 * Checks that others may enter every folder from the root down to the file's folder, then that
 * others may read the file. It reports the first barrier found.
 */
#include "otheraccountsreach.h"

#include <QDir>
#include <QFileInfo>

#include <sys/stat.h>

namespace otheraccountsreach {

namespace {

QString barrier(const QString &path, mode_t needed, const char *what)
{
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return QStringLiteral("%1 cannot be read").arg(path);
    if ((status.st_mode & needed) == needed)
        return {};
    // The mode is shown as four octal digits. For example, st_mode 040750 gives 0750.
    return QStringLiteral("other accounts cannot %1 %2 (mode %3): run the tests from a folder others may enter")
        .arg(QLatin1String(what), path, QString::number(status.st_mode & 07777, 8).rightJustified(4, QLatin1Char('0')));
}

} // namespace

QString barrierTo(const QString &path)
{
    const QFileInfo file(path);
    QDir folder = file.absoluteDir();
    QStringList folders;
    // prepend puts the root first, so the topmost folder that bars the way is the one reported.
    do {
        folders.prepend(folder.absolutePath());
    } while (folder.cdUp());
    for (const QString &each : std::as_const(folders)) {
        const QString why = barrier(each, S_IXOTH, "enter");
        if (!why.isEmpty())
            return why;
    }
    return barrier(file.absoluteFilePath(), S_IROTH, "read");
}

} // namespace otheraccountsreach
