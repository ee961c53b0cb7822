/*
 * Copies the X server's cookies for the current display into a file as entries for any host, by
 * piping the output of xauth nlist into xauth nmerge.
 */
#include "anyhostcookie.h"

#include <QByteArray>
#include <QProcess>

namespace anyhostcookie {

bool write(const QString &file)
{
    QProcess list;
    list.start(QStringLiteral("xauth"), {QStringLiteral("nlist"), qEnvironmentVariable("DISPLAY")});
    if (!list.waitForFinished(10000) || list.exitCode() != 0)
        return false;
    QByteArray cookies;
    // Keeps everything after the first four characters of each listed line and puts ffff in their
    // place; shorter lines, such as the empty one after the last newline, are dropped.
    for (const QByteArray &line : list.readAllStandardOutput().split('\n')) {
        if (line.size() > 4)
            cookies += "ffff" + line.mid(4) + '\n';
    }
    QProcess merge;
    merge.start(QStringLiteral("xauth"), {QStringLiteral("-f"), file, QStringLiteral("nmerge"), QStringLiteral("-")});
    merge.write(cookies);
    merge.closeWriteChannel();
    // The merge runs even with no cookies, but an empty list still gives false.
    return !cookies.isEmpty() && merge.waitForFinished(10000) && merge.exitCode() == 0;
}

} // namespace anyhostcookie
