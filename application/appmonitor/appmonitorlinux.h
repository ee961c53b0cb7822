#pragma once

#include "appmonitor/iappmonitor.h"
#include "appmonitor/monitortypes.h"
#include "appmonitor/otheraccountslog.h"
#include "appmonitor/processprobe.h"
#include "appmonitor/programnamecache.h"
#include "appmonitor/restartapp.h"

#include <QHash>
#include <QList>
#include <QObject>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace appMonitor {

// How often the monitor looks; tests shorten both.
struct MonitorTiming {
    // The pause after each probe cycle: nothing needs faster cycles, since time-outs
    // are tens of seconds and restarts are checked every few seconds.
    std::chrono::milliseconds probePace{1000};
    std::chrono::milliseconds restartCheck{5000};
    // How long a hung process may take to end on SIGTERM before it gets SIGKILL.
    std::chrono::milliseconds killGrace{2000};
};

// Watches the monitored applications: a probe thread judges every application each
// cycle (all their processes sampled in one window) and records its state; a hung
// application gets a pending restart, which the restart thread hands to the GUI thread
// once the application's time-out has passed. A failure is counted when a restart is
// carried out, so a program that flips between hung and alive only starts its wait
// again. Built and destroyed in the GUI thread.
class AppMonitorLinux : public QObject, public iAppMonitor
{
    Q_OBJECT
    Q_INTERFACES(appMonitor::iAppMonitor)

public:
    // The two callbacks are accepted for the window's sake and not used: the monitor
    // logs through Qt and reports state changes to the application manager itself.
    AppMonitorLinux(Wdt_Application *records, int count, void (*logCallback)(MsgType, const char *, ...),
                    void (*stateCallback)(), const MonitorTiming &timing = MonitorTiming());
    ~AppMonitorLinux() override;

    Wdt_Application *getAppsList() override;
    int getApplicationLimit() override;
    void addOrOverrideApplication(std::string name, std::string path, int timeout, int failureMax, bool monitoring,
                                  bool ledMonitoring) override;
    void removeApplication(std::string name) override;
    // Always false; nothing relies on it.
    bool containsApplication(std::string name) override;
    int getCurrentNumApps() override;
    void stopMonitorAll(int mode) override;

    // The verdict on one application from the verdicts on its processes (its own user's).
    static APPLICATION_STATE CheckStatusOfApplication(const Wdt_Application &application, const QList<qint64> &pids,
                                                      const QHash<qint64, ProcessProbe::Verdict> &verdicts);

Q_SIGNALS:
    // The hand-over of a due restart from the restart thread; it waits until the GUI thread ran it.
    void notifyRestartApp(WdtApplication application);

public Q_SLOTS:
    // Reboots at the failure threshold, ends the application's processes and starts it again.
    void RestartApplication(WdtApplication application);

private:
    void createThreads();
    void RunProcessMonitor();
    void runProbeCycle();
    void CheckForApplicationRestartLoop();
    QList<Wdt_Application> takeDueRestarts();
    // Waits until the deadline unless `running` is cleared first; returns whether it still is set.
    bool pauseUntil(std::chrono::steady_clock::time_point deadline, const std::atomic<bool> &running);

    void updateState(APPLICATION_STATE state, qsizetype index);
    // Creates, keeps or drops the pending restart of record `index` after its verdict.
    void judgeRestart(APPLICATION_STATE state, qsizetype index);
    // Counts a restart carried out; returns the restarts counted before it.
    qint32 updateFailureCount(const Wdt_Application &application);
    // One pending restart per name: a hang lasting many cycles keeps the wait it began.
    void AddApplicationForRestart(const Wdt_Application &application);
    void RemoveApplicationFromRestartList(const QString &name);
    void checkMaxFailure(const WdtApplication &application);
    // Shutdown must not wait for the restart thread while it waits for this thread.
    void deliverHandOversUntilRestartThreadEnds();

    const MonitorTiming timing_;

    // Lock order: appsMutex_ before restartMutex_.
    std::mutex appsMutex_;
    QList<Wdt_Application> applications_; // guarded by appsMutex_
    std::mutex restartMutex_;
    std::vector<std::unique_ptr<RestartApp>> restartList_; // guarded by restartMutex_

    ProgramNameCache programNames_;  // probe thread only
    OtherAccountsLog otherAccounts_; // probe thread only

    // GUI thread only: what getAppsList() last handed out.
    std::vector<Wdt_Application> snapshot_;

    std::atomic<bool> probeRunning_{true};
    std::atomic<bool> restartRunning_{true};
    std::atomic<bool> restartThreadEnded_{false};
    // Only for waking the two threads early when the monitor shuts down.
    std::mutex wakeMutex_;
    std::condition_variable wakeUp_;

    std::thread probeThread_;
    std::thread restartThread_;
};

} // namespace appMonitor
