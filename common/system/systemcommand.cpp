/*
 * Wrappers around QProcess. run waits for the start and then for the finish, each up to timeoutMs,
 * kills a program that overruns, and collects its exit code and both outputs. startDetached and
 * scheduleReboot return as soon as the program is launched.
 */
#include "systemcommand.h"

#include <QProcess>

namespace systemcommand {

Result run(const QString &program, const QStringList &arguments, int timeoutMs)
{
    Result result;
    QProcess process;
    process.start(program, arguments, QIODevice::ReadOnly);
    // Start and finish each get the full timeoutMs, so one call can wait nearly twice that.
    result.started = process.waitForStarted(timeoutMs);
    if (!result.started)
        return result;
    process.closeWriteChannel();
    result.finished = process.waitForFinished(timeoutMs);
    if (!result.finished) {
        process.kill();
        // The short wait lets the killed child end so its exit status and output can be read.
        process.waitForFinished(1000);
    }
    // A crash or kill gives -1, so a killed program never reads as a clean exit 0.
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.standardOutput = process.readAllStandardOutput();
    result.standardError = process.readAllStandardError();
    return result;
}

bool startDetached(const QString &program, const QStringList &arguments)
{
    return QProcess::startDetached(program, arguments);
}

bool scheduleReboot()
{
    return startDetached(QStringLiteral("shutdown"), {QStringLiteral("-r"), QStringLiteral("+1")});
}

} // namespace systemcommand
