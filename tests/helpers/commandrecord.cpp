/*
 * Reads the log that the fake command scripts write, at the path named by VESK_FAKEBIN_LOG. Before
 * reading, settle waits until no process whose command line has /fakebin/ and whose environment
 * names this same log still runs, so that later writes do not race with clearing or checking.
 */
#include "commandrecord.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTest>
#include <QThread>

QString CommandRecord::path()
{
    return qEnvironmentVariable("VESK_FAKEBIN_LOG");
}

namespace {

// A process that runs a script of platform/fakebin with this record in its environment.
bool isFakeOfThisRecord(const QString &pid, const QByteArray &recordSetting)
{
    QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
    if (!cmdline.open(QIODevice::ReadOnly) || !cmdline.readAll().contains("/fakebin/"))
        return false;
    QFile environment(QStringLiteral("/proc/%1/environ").arg(pid));
    if (!environment.open(QIODevice::ReadOnly))
        return false;
    // Environment entries are NUL-separated, and only an exact match of the whole entry counts.
    return environment.readAll().split('\0').contains(recordSetting);
}

bool fakesRunning()
{
    const QByteArray recordSetting = "VESK_FAKEBIN_LOG=" + CommandRecord::path().toLocal8Bit();
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool isPid = false;
        // Only numeric entries of /proc are processes.
        entry.toLongLong(&isPid);
        if (isPid && isFakeOfThisRecord(entry, recordSetting))
            return true;
    }
    return false;
}

} // namespace

void CommandRecord::clear()
{
    settle();
    // Settling first keeps a fake that is still running from writing into the log after it is
    // removed.
    QFile::remove(path());
}

bool CommandRecord::settle(int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (fakesRunning()) {
        // Gives up with the fakes still running; a caller can tell that from the false result.
        if (deadline.hasExpired())
            return false;
        QThread::msleep(10);
    }
    return true;
}

QStringList CommandRecord::lines()
{
    QFile file(path());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // A missing log reads as no lines, and empty lines are dropped.
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

bool CommandRecord::waitFor(const QString &line, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    // Re-reads the whole file on every poll, every 20 ms until the deadline.
    while (!lines().contains(line)) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(20);
    }
    return true;
}

bool CommandRecord::recordedOnceDone(const QString &line)
{
    // Checks the log even when settling timed out, after only a warning.
    if (!settle())
        qWarning("Fakes of %s still run after 20 s", qPrintable(path()));
    return lines().contains(line);
}
