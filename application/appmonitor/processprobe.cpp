/*
 * Finds and judges processes through /proc. A table maps each process's program name, the last
 * path part of its first command-line argument, to its pids; a program's pids are then split by
 * real user into this account's own and a count of other accounts' processes. Own pids are judged
 * alive, hung or gone by reading every pid's stat, sleeping one window, reading it again and
 * turning the tick difference into a CPU percentage. A running or sleeping process counts as hung
 * when it is near idle in a futex wait, or when it uses over 90 percent.
 */
#include "processprobe.h"

#include "settings/nofollowfile.h"

#include <QByteArrayView>

#include <charconv>
#include <cstdio>
#include <thread>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace appMonitor {

namespace {

std::optional<QByteArray> readProcFile(qint64 pid, const char *entry)
{
    return nofollowfile::readAll(QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(entry)));
}

bool allDigits(const char *text)
{
    // Without this check an empty name would pass the loop below as all digits.
    if (*text == '\0')
        return false;
    for (; *text != '\0'; ++text) {
        if (*text < '0' || *text > '9')
            return false;
    }
    return true;
}

// The first value of the "Uid:" line of /proc/<pid>/status. The process name above it
// cannot hold a line end (the kernel escapes it), so no process can forge that line.
std::optional<uid_t> realUser(const QByteArray &status)
{
    static constexpr char label[] = "\nUid:";
    const qsizetype line = status.indexOf(label);
    if (line < 0)
        return std::nullopt;
    // sizeof label includes the terminating null, so subtracting 1 puts begin just past "Uid:".
    const char *begin = status.constData() + line + sizeof label - 1;
    const char *const end = status.constData() + status.size();
    while (begin != end && (*begin == '\t' || *begin == ' '))
        ++begin;
    uid_t user = 0;
    // from_chars stops at the first non-digit, so only the first of the line's values is taken.
    const std::errc error = std::from_chars(begin, end, user).ec;
    if (error != std::errc())
        return std::nullopt;
    return user;
}

// /proc, opened once: command lines are opened relative to it, which spares the
// path walk through "/proc" for every process every second.
int procDirectory()
{
    // Opened once and kept open; if the open fails, fd is -1, every openat below fails, and each
    // program name comes back empty.
    static const int fd = ::open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    return fd;
}

} // namespace

QList<qint64> ProcessProbe::listPids()
{
    QList<qint64> pids;
    DIR *proc = ::opendir("/proc");
    if (proc == nullptr)
        return pids;
    // Only the all-digit entries are processes; names such as "self" are skipped.
    while (const dirent *entry = ::readdir(proc)) {
        if (allDigits(entry->d_name))
            pids.append(QByteArray(entry->d_name).toLongLong());
    }
    ::closedir(proc);
    return pids;
}

QByteArray ProcessProbe::programName(qint64 pid)
{
    char path[32];
    // The path is relative to the cached /proc descriptor, and 32 bytes hold any long long pid
    // plus "/cmdline".
    std::snprintf(path, sizeof path, "%lld/cmdline", static_cast<long long>(pid));
    const int fd = ::openat(procDirectory(), path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    char buffer[4096];
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    ::close(fd);
    if (got <= 0)
        return {};
    // Only the first 4096 bytes are read, and qstrnlen stops at the first null, so only argv[0] is
    // kept; an empty cmdline gives got 0 and an empty name, which the table skips.
    const QByteArrayView argv0(buffer, qstrnlen(buffer, std::size_t(got)));
    // With no '/', lastIndexOf gives -1 and sliced(0) keeps the whole name; "/usr/bin/app" becomes
    // "app".
    return argv0.sliced(argv0.lastIndexOf('/') + 1).toByteArray();
}

ProcessProbe::ProgramTable ProcessProbe::readProgramTable()
{
    ProgramTable programs;
    for (qint64 pid : listPids()) {
        const QByteArray name = programName(pid);
        if (!name.isEmpty())
            programs.insert(name, pid);
    }
    return programs;
}

ProcessProbe::Owner ProcessProbe::ownerOf(qint64 pid)
{
    const std::optional<QByteArray> status = readProcFile(pid, "status");
    const std::optional<uid_t> user = status ? realUser(*status) : std::nullopt;
    if (!user)
        return Owner::Gone;
    // A status that cannot be read or parsed makes the pid neither own nor counted as left out.
    return *user == ::getuid() ? Owner::Own : Owner::Other;
}

ProcessProbe::ProgramProcesses ProcessProbe::processesOf(const QByteArray &name, const ProgramTable &programs)
{
    ProgramProcesses processes;
    if (name.isEmpty())
        return processes;
    for (qint64 pid : programs.values(name)) {
        switch (ownerOf(pid)) {
        case Owner::Own: processes.own.append(pid); break;
        case Owner::Other: ++processes.othersLeftOut; break;
        case Owner::Gone: break;
        }
    }
    return processes;
}

QList<qint64> ProcessProbe::GetProcessID(const QByteArray &name)
{
    // Reads a fresh table instead of one passed in, so the pids are current when this is called.
    return processesOf(name, readProgramTable()).own;
}

ProcessProbe::Verdict ProcessProbe::GetProcessHangStatus(qint64 pid, std::chrono::milliseconds window)
{
    return GetProcessHangStatuses({pid}, window).value(pid, Verdict::Gone);
}

QHash<qint64, ProcessProbe::Verdict> ProcessProbe::GetProcessHangStatuses(const QList<qint64> &pids,
                                                                          std::chrono::milliseconds window)
{
    struct FirstReading {
        ProcessStat stat;
        PROCESS_STAT state;
        std::chrono::steady_clock::time_point taken;
    };
    QHash<qint64, Verdict> verdicts;
    QHash<qint64, FirstReading> sampled;
    for (qint64 pid : pids) {
        // Each pid's start time is taken just before its own first read, so its elapsed time
        // covers only its own interval.
        const auto taken = std::chrono::steady_clock::now();
        const std::optional<ProcessStat> first = readStat(pid);
        PROCESS_STAT state;
        // No stat means gone; an unknown state letter is taken as alive without sampling; zombie
        // and dead are gone.
        if (!first)
            verdicts.insert(pid, Verdict::Gone);
        else if (!GetProcessState(first->state, state))
            verdicts.insert(pid, Verdict::Alive);
        else if (state == ZOMBIE_STAT || state == DEAD_STAT)
            verdicts.insert(pid, Verdict::Gone);
        else
            sampled.insert(pid, FirstReading{*first, state, taken});
    }
    if (sampled.isEmpty())
        return verdicts;
    // One sleep serves every sampled pid, so fifty processes cost one window rather than fifty.
    std::this_thread::sleep_for(window);
    for (auto reading = sampled.cbegin(); reading != sampled.cend(); ++reading) {
        const qint64 pid = reading.key();
        const std::optional<ProcessStat> second = readStat(pid);
        if (!second || second->state == 'Z' || second->state == 'X') {
            verdicts.insert(pid, Verdict::Gone);
            continue;
        }
        const auto cpu = static_cast<float>(
            GetCPUUtilization(reading->stat, *second, std::chrono::steady_clock::now() - reading->taken));
        bool futexWait = false;
        // The wait channel matters only for near-idle running or sleeping processes, since isHung
        // ignores it otherwise; an unreadable channel is treated as a process that ended.
        if (cpu < 1.0f && (reading->state == RUNNING_STAT || reading->state == SLEEPING_STAT)) {
            const std::optional<QByteArray> channel = waitChannel(pid);
            if (!channel) {
                verdicts.insert(pid, Verdict::Gone);
                continue;
            }
            futexWait = HaveFutexWait(*channel);
        }
        verdicts.insert(pid, isHung(reading->state, cpu, futexWait) ? Verdict::Hung : Verdict::Alive);
    }
    return verdicts;
}

bool ProcessProbe::isHung(PROCESS_STAT state, float cpuPercent, bool futexWait)
{
    // Example: sleeping at 0.4 percent in a futex wait is hung, without one alive; 95 percent is
    // hung, 50 percent alive.
    if (state != RUNNING_STAT && state != SLEEPING_STAT)
        return false;
    if (cpuPercent < 1.0f)
        return futexWait;
    return cpuPercent > 90.0f;
}

std::optional<ProcessProbe::ProcessStat> ProcessProbe::readStat(qint64 pid)
{
    const std::optional<QByteArray> content = readProcFile(pid, "stat");
    return content ? parseStat(*content) : std::nullopt;
}

std::optional<ProcessProbe::ProcessStat> ProcessProbe::parseStat(const QByteArray &content)
{
    // "pid (name) state ppid ..." - the name ends at the last ')'. utime and stime are
    // the 14th and 15th fields of the whole line, the 11th and 12th after the state.
    const qsizetype close = content.lastIndexOf(')');
    if (close < 0)
        return std::nullopt;
    // After the last ')', field 0 is the state letter and fields 11 and 12 are utime and stime, so
    // at least 13 fields are needed.
    const QList<QByteArray> fields = content.mid(close + 1).simplified().split(' ');
    if (fields.size() < 13 || fields[0].size() != 1)
        return std::nullopt;
    quint64 ticks[2] = {0, 0};
    for (int i = 0; i < 2; ++i) {
        const QByteArray &field = fields[11 + i];
        const auto [end, error] = std::from_chars(field.constData(), field.constData() + field.size(), ticks[i]);
        // Each tick field must parse completely; trailing characters reject the whole line.
        if (error != std::errc() || end != field.constData() + field.size())
            return std::nullopt;
    }
    return ProcessStat{fields[0][0], ticks[0] + ticks[1]};
}

bool ProcessProbe::GetProcessState(char letter, PROCESS_STAT &state)
{
    static constexpr char letters[] = "DRSTtWXZ";
    for (int i = 0; letters[i] != '\0'; ++i) {
        if (letters[i] == letter) {
            // The letter's position in the string is its enum value, D as 0 through Z as 7.
            state = static_cast<PROCESS_STAT>(i);
            return true;
        }
    }
    return false;
}

double ProcessProbe::GetCPUUtilization(const ProcessStat &first, const ProcessStat &second,
                                       std::chrono::steady_clock::duration elapsed)
{
    static const long ticksPerSecond = ::sysconf(_SC_CLK_TCK);
    const double seconds = std::chrono::duration<double>(elapsed).count();
    const quint64 used = second.cpuTicks >= first.cpuTicks ? second.cpuTicks - first.cpuTicks : 0;
    // Example: 45 ticks over 0.5 seconds at 100 ticks per second gives 100 * 45 / 100 / 0.5 = 90
    // percent, not above 90 so not hung; a second count below the first, or zero elapsed time,
    // gives 0.
    return seconds > 0 ? 100.0 * static_cast<double>(used) / static_cast<double>(ticksPerSecond) / seconds : 0.0;
}

std::optional<QByteArray> ProcessProbe::waitChannel(qint64 pid)
{
    return readProcFile(pid, "wchan");
}

bool ProcessProbe::HaveFutexWait(const QByteArray &waitChannel)
{
    return waitChannel.startsWith("futex_");
}

} // namespace appMonitor
