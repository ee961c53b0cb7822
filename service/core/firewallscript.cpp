#include "firewallscript.h"

#include "system/systemcommand.h"

#include <QFile>

#include <sys/stat.h>

namespace firewallscript {

// Runs firewall.sh from the program directory once checks on the file pass, and returns a report
// that starts with "Firewall ". The report holds either the reason the script was not run or the
// script's standard output followed by its standard error.
QString run(const QString &programDirectory, int timeoutMs)
{
    const QString path = programDirectory + QStringLiteral("/firewall.sh");
    const QString prefix = QStringLiteral("Firewall ");
    struct stat info = {};
    // lstat does not follow links, so a symbolic link fails the regular-file test below.
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return prefix + path + QStringLiteral(": No such file");
    if (!S_ISREG(info.st_mode) || info.st_uid != 0 || (info.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return prefix + path
               + QStringLiteral(
                   ": not run, it must be a regular file owned by root that group and others cannot write");
    // Runs the script with no arguments, bounded by the given timeout.
    const systemcommand::Result result = systemcommand::run(path, {}, timeoutMs);
    if (!result.started)
        return prefix + path + QStringLiteral(": could not be started");
    return prefix + QString::fromLocal8Bit(result.standardOutput) + QString::fromLocal8Bit(result.standardError);
}

} // namespace firewallscript
