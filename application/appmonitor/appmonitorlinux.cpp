#include "appmonitorlinux.h"

#include "appmonitor/processterminator.h"
#include "appmonitor/wdtapplicationmanager.h"
#include "protocol/fixedfield.h"
#include "system/systemcommand.h"

#include <QCoreApplication>

#include <algorithm>

namespace appMonitor {

namespace {

constexpr int applicationLimit = 5;

QByteArray nameOf(const Wdt_Application &application)
{
    return fixedfield::text(application.Name);
}

} // namespace

AppMonitorLinux::AppMonitorLinux(Wdt_Application *records, int count, void (*)(MsgType, const char *, ...), void (*)(),
                                 const MonitorTiming &timing)
    : timing_(timing)
{
    // The manager receives the state changes; it must come to life here, in the GUI
    // thread, never lazily in the probe thread.
    WDTApplicationManager::Inst();
    for (int i = 0; i < count; ++i) {
        Wdt_Application application = records[i];
        application.FailureCount = 0;
        applications_.append(application);
    }
    connect(this, &AppMonitorLinux::notifyRestartApp, this, &AppMonitorLinux::RestartApplication,
            Qt::BlockingQueuedConnection);
    createThreads();
}

AppMonitorLinux::~AppMonitorLinux()
{
    {
        const std::lock_guard<std::mutex> lock(wakeMutex_);
        probeRunning_ = false;
        restartRunning_ = false;
    }
    wakeUp_.notify_all();
    probeThread_.join();
    deliverHandOversUntilRestartThreadEnds();
    restartThread_.join();
}

void AppMonitorLinux::createThreads()
{
    probeThread_ = std::thread(&AppMonitorLinux::RunProcessMonitor, this);
    restartThread_ = std::thread(&AppMonitorLinux::CheckForApplicationRestartLoop, this);
}

bool AppMonitorLinux::pauseUntil(std::chrono::steady_clock::time_point deadline, const std::atomic<bool> &running)
{
    std::unique_lock<std::mutex> lock(wakeMutex_);
    wakeUp_.wait_until(lock, deadline, [&running] { return !running; });
    return running;
}

// ---- probes ---------------------------------------------------------------------

void AppMonitorLinux::RunProcessMonitor()
{
    // The pause follows each cycle, so the GUI thread always gets the list lock in
    // between, however long a cycle takes.
    do
        runProbeCycle();
    while (pauseUntil(std::chrono::steady_clock::now() + timing_.probePace, probeRunning_));
}

void AppMonitorLinux::runProbeCycle()
{
    const std::lock_guard<std::mutex> apps(appsMutex_);
    const bool anyMonitored = std::any_of(
        applications_.cbegin(), applications_.cend(),
        [](const Wdt_Application &application) { return application.MonitoringEnabled; });
    // One look at the processes and one sampling window serve every application of the cycle.
    const ProcessProbe::ProgramTable programs = anyMonitored ? programNames_.refresh() : ProcessProbe::ProgramTable();
    QList<QList<qint64>> ownPids(applications_.size());
    QHash<QByteArray, int> leftOut;
    QList<qint64> pids;
    for (qsizetype i = 0; i < applications_.size(); ++i) {
        if (!applications_[i].MonitoringEnabled)
            continue;
        const QByteArray name = nameOf(applications_[i]);
        const ProcessProbe::ProgramProcesses processes = ProcessProbe::processesOf(name, programs);
        ownPids[i] = processes.own;
        pids += processes.own;
        leftOut.insert(name, processes.othersLeftOut);
    }
    otherAccounts_.report(leftOut);
    const QHash<qint64, ProcessProbe::Verdict> verdicts = ProcessProbe::GetProcessHangStatuses(pids);
    for (qsizetype i = 0; i < applications_.size(); ++i) {
        const APPLICATION_STATE state = CheckStatusOfApplication(applications_[i], ownPids[i], verdicts);
        updateState(state, i);
        judgeRestart(state, i);
    }
}

void AppMonitorLinux::judgeRestart(APPLICATION_STATE state, qsizetype index)
{
    if (state == NOT_RESPONDING) {
        AddApplicationForRestart(applications_[index]);
        return;
    }
    const QString name = QString::fromUtf8(nameOf(applications_[index]));
    const std::lock_guard<std::mutex> restarts(restartMutex_);
    // Right after a restart no process may be seen for a while (the shell is still starting
    // the program, or its name is not read again yet): the program is judged once its new
    // copy shows, so a hang that survives the restart is neither restarted nor counted again.
    const bool awaitingCopy = state == NOT_RUNNING
                              && std::any_of(restartList_.cbegin(), restartList_.cend(),
                                             [&name](const std::unique_ptr<RestartApp> &restart) {
                                                 return restart->getName() == name && restart->awaitsNewCopy();
                                             });
    if (!awaitingCopy)
        RemoveApplicationFromRestartList(name);
}

APPLICATION_STATE AppMonitorLinux::CheckStatusOfApplication(const Wdt_Application &application,
                                                            const QList<qint64> &pids,
                                                            const QHash<qint64, ProcessProbe::Verdict> &verdicts)
{
    if (!application.MonitoringEnabled)
        return NOT_MONITORING;
    bool alive = false;
    bool hung = false;
    for (qint64 pid : pids) {
        switch (verdicts.value(pid, ProcessProbe::Verdict::Gone)) {
        case ProcessProbe::Verdict::Alive: alive = true; break;
        case ProcessProbe::Verdict::Hung: hung = true; break;
        case ProcessProbe::Verdict::Gone:
            // Ended while it was looked at: neither alive nor hung.
            break;
        }
    }
    if (alive)
        return RUNNING;
    return hung ? NOT_RESPONDING : NOT_RUNNING;
}

void AppMonitorLinux::updateState(APPLICATION_STATE state, qsizetype index)
{
    Wdt_Application &application = applications_[index];
    if (state == application.PreviousState)
        return;
    qInfo("Application [%s] state %s -> %s", nameOf(application).constData(),
          applicationStateWord(application.PreviousState), applicationStateWord(state));
    application.State = state;
    application.PreviousState = state;
    // Queued to the GUI thread; the probe thread never waits for it.
    WDTApplicationManager::StateChange();
}

qint32 AppMonitorLinux::updateFailureCount(const Wdt_Application &application)
{
    const QByteArray name = nameOf(application);
    const std::lock_guard<std::mutex> apps(appsMutex_);
    for (Wdt_Application &record : applications_) {
        if (nameOf(record) == name)
            return record.FailureCount++;
    }
    // Removed while its restart was on the way.
    return application.FailureCount;
}

void AppMonitorLinux::AddApplicationForRestart(const Wdt_Application &application)
{
    auto restart = std::make_unique<RestartApp>(application);
    const std::lock_guard<std::mutex> lock(restartMutex_);
    const bool pending = std::any_of(
        restartList_.cbegin(), restartList_.cend(),
        [&restart](const std::unique_ptr<RestartApp> &other) { return *other == *restart; });
    if (!pending)
        restartList_.push_back(std::move(restart));
}

void AppMonitorLinux::RemoveApplicationFromRestartList(const QString &name)
{
    const auto found = std::find_if(
        restartList_.begin(), restartList_.end(),
        [&name](const std::unique_ptr<RestartApp> &restart) { return restart->getName() == name; });
    if (found != restartList_.end())
        restartList_.erase(found);
}

// ---- list of applications (GUI thread) ------------------------------------------

Wdt_Application *AppMonitorLinux::getAppsList()
{
    const std::lock_guard<std::mutex> lock(appsMutex_);
    snapshot_.assign(applications_.cbegin(), applications_.cend());
    return snapshot_.data();
}

int AppMonitorLinux::getApplicationLimit()
{
    return applicationLimit;
}

void AppMonitorLinux::addOrOverrideApplication(std::string name, std::string path, int timeout, int failureMax,
                                               bool monitoring, bool ledMonitoring)
{
    Wdt_Application record;
    fixedfield::copyTruncated(record.Name, QByteArray::fromStdString(name));
    fixedfield::copyTruncated(record.Path, QByteArray::fromStdString(path));
    record.TimeOutValue = timeout;
    record.FailureMax = failureMax;
    record.MonitoringEnabled = monitoring;
    record.LedMonitoringEnabled = ledMonitoring;
    record.FirstFailure = true;
    const QByteArray storedName = nameOf(record);

    const std::lock_guard<std::mutex> apps(appsMutex_);
    const bool hadRecords = !applications_.isEmpty();
    bool replaced = false;
    for (Wdt_Application &existing : applications_) {
        if (nameOf(existing) != storedName)
            continue;
        Wdt_Application replacement = record;
        replacement.State = existing.State;
        replacement.PreviousState = existing.PreviousState;
        replacement.FailureCount = existing.FailureMax == failureMax ? existing.FailureCount : 0;
        existing = replacement;
        replaced = true;
    }
    if (!replaced)
        applications_.append(record);
    if (hadRecords) {
        // An edit cancels a pending restart; a hang still there is found and counted afresh.
        const std::lock_guard<std::mutex> restarts(restartMutex_);
        RemoveApplicationFromRestartList(QString::fromUtf8(storedName));
    }
}

void AppMonitorLinux::removeApplication(std::string name)
{
    const QByteArray nameBytes = QByteArray::fromStdString(name);
    {
        const std::lock_guard<std::mutex> apps(appsMutex_);
        applications_.removeIf(
            [&nameBytes](const Wdt_Application &application) { return nameOf(application) == nameBytes; });
    }
    const std::lock_guard<std::mutex> restarts(restartMutex_);
    RemoveApplicationFromRestartList(QString::fromUtf8(nameBytes));
}

bool AppMonitorLinux::containsApplication(std::string)
{
    return false;
}

int AppMonitorLinux::getCurrentNumApps()
{
    const std::lock_guard<std::mutex> lock(appsMutex_);
    return int(applications_.size());
}

void AppMonitorLinux::stopMonitorAll(int mode)
{
    {
        const std::lock_guard<std::mutex> apps(appsMutex_);
        switch (mode) {
        case 0:
            for (Wdt_Application &application : applications_) {
                application.MonitoringEnabled = false;
                application.State = NOT_MONITORING;
                application.PreviousState = NOT_MONITORING;
            }
            {
                const std::lock_guard<std::mutex> restarts(restartMutex_);
                restartList_.clear();
            }
            break;
        case 1:
            for (Wdt_Application &application : applications_)
                application.MonitoringEnabled = true;
            break;
        case 2:
            // Nothing of a cycle outlives it: the cycle holds the list lock until its verdicts are in.
            return;
        default: break;
        }
    }
    // After the lock is released: the manager's slot runs at once and reads the list.
    WDTApplicationManager::StateChange();
}

// ---- restarts -------------------------------------------------------------------

void AppMonitorLinux::CheckForApplicationRestartLoop()
{
    while (pauseUntil(std::chrono::steady_clock::now() + timing_.restartCheck, restartRunning_)) {
        // Handed over outside restartMutex_: the GUI thread takes that lock itself.
        for (const Wdt_Application &application : takeDueRestarts()) {
            if (!restartRunning_)
                break;
            Q_EMIT notifyRestartApp(application);
        }
    }
    restartThreadEnded_ = true;
}

QList<Wdt_Application> AppMonitorLinux::takeDueRestarts()
{
    QList<Wdt_Application> due;
    const std::lock_guard<std::mutex> lock(restartMutex_);
    for (const std::unique_ptr<RestartApp> &restart : restartList_) {
        if (!restart->GetTimeDifference() && !restart->getRestartCompleted()) {
            due.append(restart->getWdtApp());
            restart->setRestartCompleted(true);
        }
    }
    return due;
}

void AppMonitorLinux::deliverHandOversUntilRestartThreadEnds()
{
    // The restart thread may be blocked in a hand-over to this thread, which is busy
    // right here: deliver it (RestartApplication drops it now that the monitor stops).
    while (!restartThreadEnded_) {
        QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

void AppMonitorLinux::RestartApplication(WdtApplication application)
{
    const QByteArray name = nameOf(application);
    if (!restartRunning_) {
        qInfo("Restart of %s dropped: the monitor is stopping", name.constData());
        return;
    }
    application.FailureCount = updateFailureCount(application);
    checkMaxFailure(application);

    // Exactly the processes of that program and of this user, never a pattern: pkill's
    // match would also hit other programs whose names contain this one. A hung copy that
    // outlives SIGTERM is killed, so it never runs beside the new one.
    const int signalled = ProcessTerminator::terminate(name, ProcessProbe::GetProcessID(name), timing_.killGrace);
    // The wait status pkill gave: 0 when a process was signalled, exit status 1 otherwise.
    const int status = signalled > 0 ? 0 : 1 << 8;
    qInfo("Restart %s Application name [%d] - ", name.constData(), status);

    // The shell only runs "$0": the path reaches it as data and is never parsed as code.
    const QString program = QString::fromUtf8(fixedfield::text(application.Path) + '/' + name);
    systemcommand::startDetached(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("exec \"$0\""), program});
}

void AppMonitorLinux::checkMaxFailure(const WdtApplication &application)
{
    if (application.FailureMax == 0 || qint64(application.FailureCount) < qint64(application.FailureMax) - 1)
        return;
    qInfo("Application Failure Count =%d and Max count = %d\n", application.FailureCount, application.FailureMax);
    systemcommand::startDetached(QStringLiteral("reboot"), {});
}

} // namespace appMonitor
