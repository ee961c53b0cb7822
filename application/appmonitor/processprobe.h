#pragma once

#include "appmonitor/monitortypes.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMultiHash>
#include <QtGlobal>

#include <chrono>
#include <optional>

#include <sys/types.h>

namespace appMonitor {

// What the processes of a program are doing, read straight from /proc: no shell,
// no command output, no locale. A process that ends while it is looked at counts
// as gone, never as hung.
class ProcessProbe
{
public:
    enum class Verdict { Gone, Alive, Hung };

    // The live processes by program name: the base name of argv[0], as pidof compares it.
    // Processes without a command line (kernel threads, zombies) are left out.
    using ProgramTable = QMultiHash<QByteArray, qint64>;

    struct ProcessStat {
        char state = '?';     // the scheduler state letter
        quint64 cpuTicks = 0; // user + system time in clock ticks
    };

    // How long the CPU use of a process is sampled (two readings this far apart).
    static constexpr std::chrono::milliseconds cpuSampleWindow{200};

    // One pass over /proc.
    static ProgramTable readProgramTable();
    static QList<qint64> listPids();
    // The base name of argv[0]; empty for a process without a command line or one that is gone.
    static QByteArray programName(qint64 pid);
    // Who a process belongs to, by its real user. Only the application's own user's processes
    // are judged and signalled: that is the account the application restarts them as, and the
    // only one whose processes it can read fully (another's wait channel reads "0") and signal.
    enum class Owner { Own, Other, Gone };
    static Owner ownerOf(qint64 pid);

    // The processes of one program: the application's own user's, and how many of other
    // accounts were left out.
    struct ProgramProcesses {
        QList<qint64> own;
        int othersLeftOut = 0;
    };
    // The processes whose program name equals the name exactly, each owner read afresh;
    // an empty name matches nothing.
    static ProgramProcesses processesOf(const QByteArray &name, const ProgramTable &programs);
    // The application's own user's processes of that name, from a fresh look at /proc.
    static QList<qint64> GetProcessID(const QByteArray &name);

    // Hung when running or sleeping and either idle (below 1 % CPU) in a futex wait or
    // spinning (above 90 %); gone when it ended or became a zombie before the verdict.
    static Verdict GetProcessHangStatus(qint64 pid, std::chrono::milliseconds window = cpuSampleWindow);
    // The verdicts on many processes from one sampling window: each is read, the window
    // passes once, and each is read again. Every pid gets a verdict.
    static QHash<qint64, Verdict> GetProcessHangStatuses(const QList<qint64> &pids,
                                                         std::chrono::milliseconds window = cpuSampleWindow);

    // The rule alone: exactly 1 % and exactly 90 % count as alive.
    static bool isHung(PROCESS_STAT state, float cpuPercent, bool futexWait);

    static std::optional<ProcessStat> readStat(qint64 pid);
    // Content of /proc/<pid>/stat; the process name may hold blanks and parentheses.
    static std::optional<ProcessStat> parseStat(const QByteArray &content);
    // "D", "R", "S", "T", "t", "W", "X", "Z"; false for any other letter.
    static bool GetProcessState(char letter, PROCESS_STAT &state);
    // Percent of one core used between two readings taken `elapsed` apart.
    static double GetCPUUtilization(const ProcessStat &first, const ProcessStat &second,
                                    std::chrono::steady_clock::duration elapsed);
    // The kernel function the process sleeps in ("0" while it runs); nothing when it is gone.
    static std::optional<QByteArray> waitChannel(qint64 pid);
    static bool HaveFutexWait(const QByteArray &waitChannel);
};

} // namespace appMonitor
