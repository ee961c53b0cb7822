#include "processterminator.h"

#include "appmonitor/processprobe.h"

#include <QDeadlineTimer>

#include <vector>

#include <cerrno>
#include <csignal>

#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace appMonitor {

namespace {

// Through syscall(): this C library's <sys/pidfd.h> declares them without C linkage for C++.
int pidfdOpen(pid_t pid)
{
    return int(::syscall(SYS_pidfd_open, pid, 0));
}

bool pidfdSendSignal(int fd, int number)
{
    return ::syscall(SYS_pidfd_send_signal, fd, number, nullptr, 0) == 0;
}

// A process held by its pidfd; closed with the object.
class HeldProcess
{
public:
    HeldProcess(qint64 pid, int fd) : pid_(pid), fd_(fd) {}
    HeldProcess(HeldProcess &&other) noexcept : pid_(other.pid_), fd_(other.fd_) { other.fd_ = -1; }
    HeldProcess(const HeldProcess &) = delete;
    HeldProcess &operator=(const HeldProcess &) = delete;
    HeldProcess &operator=(HeldProcess &&) = delete;
    ~HeldProcess()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }

    qint64 pid() const { return pid_; }
    bool signal(int number) const { return pidfdSendSignal(fd_, number); }
    // Readable once the process has ended (a zombie has ended too).
    bool waitForEnd(const QDeadlineTimer &deadline) const
    {
        pollfd entry{fd_, POLLIN, 0};
        for (;;) {
            const int ready = ::poll(&entry, 1, int(deadline.remainingTime()));
            if (ready > 0)
                return true;
            if ((ready < 0 && errno != EINTR) || deadline.hasExpired())
                return false;
        }
    }

private:
    qint64 pid_;
    int fd_;
};

std::vector<HeldProcess> hold(const QByteArray &name, const QList<qint64> &pids)
{
    std::vector<HeldProcess> held;
    for (qint64 pid : pids) {
        const int fd = pidfdOpen(pid_t(pid));
        if (fd < 0)
            continue;
        HeldProcess process(pid, fd);
        // The id may have passed to another program, or to another account's process, between
        // the look-up and the pidfd.
        if (ProcessProbe::programName(pid) == name && ProcessProbe::ownerOf(pid) == ProcessProbe::Owner::Own)
            held.push_back(std::move(process));
    }
    return held;
}

} // namespace

int ProcessTerminator::terminate(const QByteArray &name, const QList<qint64> &pids, std::chrono::milliseconds grace)
{
    const std::vector<HeldProcess> processes = hold(name, pids);
    std::vector<const HeldProcess *> signalled;
    for (const HeldProcess &process : processes) {
        if (process.signal(SIGTERM))
            signalled.push_back(&process);
    }
    const QDeadlineTimer graceEnds(grace);
    for (const HeldProcess *process : signalled) {
        if (process->waitForEnd(graceEnds))
            continue;
        qWarning("Application [%s] process %lld ignored SIGTERM for %lld ms: killed", name.constData(), process->pid(),
                 qint64(grace.count()));
        // SIGKILL cannot be ignored; the wait only lets the old copy be gone before the new one starts.
        if (process->signal(SIGKILL))
            process->waitForEnd(QDeadlineTimer(grace));
    }
    return int(signalled.size());
}

} // namespace appMonitor
