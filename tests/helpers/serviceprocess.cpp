/*
 * Runs the real service as a separate process from a temporary program folder. The constructor
 * copies the binary and its two libraries in, seeds the advanced and failover settings from
 * config/, and puts the simulator folder into the environment. `start` or `startThrough` then
 * launch the service with that folder as working directory. The log readers parse every file under
 * logs/ anew on each call, so the waits poll. `runAgain` starts a second instance with the same
 * folder and environment.
 */
#include "serviceprocess.h"

#include "simdevice.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTest>
#include <QThread>

#include <csignal>

namespace {

const QStringList programFiles = {QStringLiteral("VeskMavoService"), QStringLiteral("libzentu_mavo_wdt.so.1"),
                                  QStringLiteral("libzentu_mavo_wmi.so.1")};

} // namespace

ServiceProcess::ServiceProcess(const SimDevice &sim)
{
    for (const QString &name : programFiles) {
        // A failed copy only logs a warning here.
        if (!QFile::copy(QStringLiteral(VESK_BIN_DIR "/") + name, dir_.filePath(name)))
            qWarning("cannot copy %s into the program folder", qPrintable(name));
    }
    for (const QString &name : {QStringLiteral("Advanced.settings.xml"), QStringLiteral("VyxPlayerFailover.xml")})
        QFile::copy(dir_.filePath(QStringLiteral("config/") + name), dir_.filePath(name));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("VESK_SIM_DIR"), sim.path());
    process_.setProcessEnvironment(environment);
    // Standard error is forwarded to the test's own, and standard output is discarded, until
    // `captureStandardError` changes this.
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.setStandardOutputFile(QProcess::nullDevice());
}

ServiceProcess::~ServiceProcess()
{
    killIfRunning();
}

void ServiceProcess::killIfRunning()
{
    // Kill, then wait up to 5 s, so the temporary folder is not removed under a running service.
    if (process_.state() != QProcess::NotRunning) {
        process_.kill();
        process_.waitForFinished(5000);
    }
}

QString ServiceProcess::programPath() const
{
    return dir_.filePath(QStringLiteral("VeskMavoService"));
}

void ServiceProcess::captureStandardError()
{
    QVERIFY(standardError_.open());
    // Switches from forwarding to separate channels, so the error file set next receives the
    // service's standard error.
    process_.setProcessChannelMode(QProcess::SeparateChannels);
    process_.setStandardErrorFile(standardError_.fileName());
}

QStringList ServiceProcess::standardErrorLines() const
{
    QFile file(standardError_.fileName());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

void ServiceProcess::start()
{
    startThrough({});
}

void ServiceProcess::startThrough(const QStringList &launcher)
{
    // An empty launcher starts the program itself. A launcher {"x", "-y"} runs x with "-y" and the
    // service's path as its last argument.
    const QStringList command = launcher + QStringList{programPath()};
    process_.setWorkingDirectory(dir_.path());
    process_.start(command.first(), command.mid(1));
    QVERIFY2(process_.waitForStarted(patience::busyMachineMs), qPrintable(process_.errorString()));
}

QList<LogEntry> ServiceProcess::logEntries() const
{
    QList<LogEntry> entries;
    const QDir logs(dir_.filePath(QStringLiteral("logs")));
    // One file per run and MiB, numbered in the order they were made; the names sort so.
    for (const QString &name : logs.entryList(QDir::Files, QDir::Name)) {
        QFile file(logs.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        for (const QString &line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            // "[pid::tid][time][Level] file :: function :: line :: message"
            static const QRegularExpression head(QStringLiteral("^\\[[^\\]:]*::([^\\]]*)\\]\\[[^\\]]*\\]\\[(\\w+)\\]"));
            const QRegularExpressionMatch match = head.match(line);
            const QStringList parts = line.split(QStringLiteral(" :: "));
            // Lines without the bracketed header, or with fewer than four " :: " parts, are
            // skipped.
            if (!match.hasMatch() || parts.size() < 4)
                continue;
            // Group 2 is the level and group 1 the thread id after "::". The message is everything
            // from the fourth part on, rejoined, so a message that itself holds " :: " stays
            // whole.
            entries.append({match.captured(2), parts.mid(3).join(QStringLiteral(" :: ")), match.captured(1)});
        }
    }
    return entries;
}

QStringList ServiceProcess::logMessages() const
{
    QStringList messages;
    for (const LogEntry &entry : logEntries())
        messages.append(entry.message);
    return messages;
}

QStringList ServiceProcess::mainThreadMessages() const
{
    const QList<LogEntry> entries = logEntries();
    QStringList messages;
    for (const LogEntry &entry : entries)
        if (entry.thread == entries.first().thread)
            messages.append(entry.message);
    return messages;
}

bool ServiceProcess::waitForLogMessage(const QString &message, int timeoutMs, int count) const
{
    QDeadlineTimer deadline(timeoutMs);
    // Polls every 20 ms until the message appears `count` times or the deadline passes. For
    // example, a count of 2 needs two identical lines.
    while (logMessages().count(message) < count) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(20);
    }
    return true;
}

bool ServiceProcess::waitForExit(int timeoutMs)
{
    // A process that has already ended returns true without waiting.
    return process_.state() == QProcess::NotRunning || process_.waitForFinished(timeoutMs);
}

void ServiceProcess::sendSignal(int signalNumber) const
{
    // No signal is sent while the process has no pid, either before it starts or after it ends.
    if (process_.processId() > 0)
        ::kill(pid_t(process_.processId()), signalNumber);
}

ServiceProcess::Run ServiceProcess::runAgain(const QStringList &arguments, int timeoutMs) const
{
    QProcess again;
    again.setProcessEnvironment(process_.processEnvironment());
    again.setWorkingDirectory(dir_.path());
    again.setStandardOutputFile(QProcess::nullDevice());
    again.start(programPath(), arguments);
    Run run;
    // If the program never starts, the result keeps pid 0, exit code -1 and empty standard error.
    if (!again.waitForStarted(timeoutMs))
        return run;
    run.pid = again.processId();
    // A run past the deadline is killed and keeps exit code -1. A crash also keeps -1, since only
    // a normal exit sets the code.
    if (!again.waitForFinished(timeoutMs)) {
        again.kill();
        again.waitForFinished(timeoutMs);
    } else if (again.exitStatus() == QProcess::NormalExit) {
        run.exitCode = again.exitCode();
    }
    run.standardError = QString::fromUtf8(again.readAllStandardError());
    return run;
}

int ServiceProcess::control(const QString &option) const
{
    // Allows 30 s; a timeout or a crash gives -1.
    return runAgain({option}, 30000).exitCode;
}
