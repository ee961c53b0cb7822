/*
 * Copies the hang helper into a private temporary folder under the given name, launches it through
 * QProcess in a chosen mode, and finds its processes by scanning /proc for those whose executable
 * is that exact copy. Matching on the copied path keeps pids() and the destructor's kills to this
 * copy. Destruction first kills the QProcess children it owns, then repeatedly sends SIGKILL to
 * any other live process of the copy.
 */
#include "monitoredprogram.h"

#include "patience.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTest>

#include <csignal>

#include <grp.h>
#include <sys/types.h>
#include <unistd.h>

MonitoredProgram::MonitoredProgram(const QString &name) : name_(name)
{
    // A failed copy is not reported here; isValid() later checks that an executable file exists at
    // the path.
    if (dir_.isValid())
        QFile::copy(QStringLiteral(VESK_HANG_HELPER), filePath());
}

MonitoredProgram::~MonitoredProgram()
{
    for (const std::unique_ptr<QProcess> &process : started_) {
        process->kill();
        process->waitForFinished(3000);
    }
    // Copies the monitor started detached.
    for (int attempt = 0; attempt < 50; ++attempt) {
        const QList<qint64> left = pids();
        if (left.isEmpty())
            break;
        for (qint64 pid : left)
            ::kill(pid_t(pid), SIGKILL);
        QThread::msleep(20);
    }
}

QString MonitoredProgram::unique(const QString &stem)
{
    // Up to six base-36 digits from a value below 10^9; for example, the stem "vh" with 1000 gives
    // "vhrs". Being random, a clash is unlikely but not excluded.
    return stem + QString::number(QRandomGenerator::global()->generate() % 1000000000u, 36);
}

bool MonitoredProgram::isValid() const
{
    return dir_.isValid() && QFileInfo(filePath()).isExecutable();
}

QString MonitoredProgram::filePath() const
{
    return dir_.path() + QLatin1Char('/') + name_;
}

qint64 MonitoredProgram::start(const QString &mode, int delayMs)
{
    return launch(std::make_unique<QProcess>(), mode, delayMs);
}

qint64 MonitoredProgram::startAs(uid_t account, const QString &mode)
{
    // The other account reaches the copy through this folder.
    if (!QFile::setPermissions(dir_.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ExeGroup
                                                | QFile::ExeOther))
        return 0;
    auto process = std::make_unique<QProcess>();
    process->setChildProcessModifier([account] {
        // Runs in the child between fork and exec: supplementary groups go first, then the group,
        // then the user, because after setresuid the child could no longer change the others. Any
        // failure exits with 126 before the helper runs.
        if (::setgroups(0, nullptr) != 0 || ::setresgid(account, account, account) != 0
            || ::setresuid(account, account, account) != 0)
            ::_exit(126);
    });
    return launch(std::move(process), mode, 0);
}

qint64 MonitoredProgram::launch(std::unique_ptr<QProcess> process, const QString &mode, int delayMs)
{
    process->setProgram(filePath());
    // The helper always gets two arguments, such as "sleep" and "0".
    process->setArguments({mode, QString::number(delayMs)});
    process->setStandardOutputFile(QProcess::nullDevice());
    process->start();
    if (!process->waitForStarted(patience::busyMachineMs))
        return 0;
    const qint64 pid = process->processId();
    started_.push_back(std::move(process));
    // "Started" can be reported while the kernel is still finishing the exec, before the
    // process has its command line; callers look the program up by that name at once.
    // A copy that has already ended (mode exit) has an empty command line for good.
    QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
    const QDeadlineTimer deadline(patience::busyMachineMs);
    // Polls every millisecond until the command line is non-empty, the process is gone or a
    // zombie, the file cannot be opened, or the deadline passes; the pid is returned in each of
    // these cases.
    while (isAlive(pid) && cmdline.open(QIODevice::ReadOnly) && cmdline.readAll().isEmpty() && !deadline.hasExpired()) {
        cmdline.close();
        QThread::msleep(1);
    }
    return pid;
}

void MonitoredProgram::setRestartMode(const QString &mode, int delayMs)
{
    QFile file(filePath() + QStringLiteral(".mode"));
    // QVERIFY in a void function records a failure and returns, so nothing is written when the
    // file cannot be opened; otherwise the file holds a line such as "spin 500".
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(QStringLiteral("%1 %2\n").arg(mode).arg(delayMs).toUtf8());
}

QList<qint64> MonitoredProgram::pids() const
{
    QList<qint64> found;
    const QString target = filePath();
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool isPid = false;
        const qint64 pid = entry.toLongLong(&isPid);
        // Compares the resolved exe link with the exact path, so another program with the same
        // name never matches; an exe link that cannot be read gives an empty target and is
        // skipped.
        if (isPid && QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget() == target && isAlive(pid))
            found.append(pid);
    }
    return found;
}

bool MonitoredProgram::isAlive(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray content = stat.readAll();
    // The command name in the second field sits in parentheses and may itself hold ')' or spaces,
    // so the state letter is taken two characters after the last ')'. In "123 (vh x) Z ..." that
    // letter is Z, so the process counts as dead.
    const qsizetype close = content.lastIndexOf(')');
    return close >= 0 && content.size() > close + 2 && content.at(close + 2) != 'Z';
}
