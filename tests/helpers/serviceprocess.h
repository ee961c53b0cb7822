#pragma once

#include "patience.h"
#include "programdirectory.h"

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryFile>

class SimDevice;

// One line of a program's log file.
struct LogEntry {
    QString level; // "Info", "Warning", "Critical", ...
    QString message;
    QString thread; // the id of the thread that logged it
};

// The real VeskMavoService started as its own process from a temporary program
// folder: the binary and the simulated libraries are copied in (so the program
// folder, its logs and settings files are the temporary ones), the settings files
// start as their factory copies, and the simulator state is the given device's.
class ServiceProcess
{
public:
    explicit ServiceProcess(const SimDevice &sim);
    ~ServiceProcess(); // kills the service if it still runs

    ProgramDirectory &programDirectory() { return dir_; }
    const ProgramDirectory &programDirectory() const { return dir_; }
    QString programPath() const;

    // Before start(): the service's standard error goes to a file the test reads instead of
    // the test's own standard error.
    void captureStandardError();
    // The lines the service wrote to standard error so far (with captureStandardError()).
    QStringList standardErrorLines() const;

    void start();
    // Starts the service through a launcher that execs it: the launcher's command line,
    // the service's path follows it.
    void startThrough(const QStringList &launcher);
    qint64 pid() const { return process_.processId(); }
    bool isRunning() const { return process_.state() != QProcess::NotRunning; }

    QList<LogEntry> logEntries() const;
    QStringList logMessages() const;
    // The messages of the service's main thread (the one that logged first), without
    // those of the threads that run beside it.
    QStringList mainThreadMessages() const;
    // Waits until the log holds the message (count times).
    bool waitForLogMessage(const QString &message, int timeoutMs = patience::busyMachineMs, int count = 1) const;

    bool waitForExit(int timeoutMs = patience::busyMachineMs);
    int exitCode() const { return process_.exitCode(); }
    QProcess::ExitStatus exitStatus() const { return process_.exitStatus(); }

    void sendSignal(int signalNumber) const;
    // Kills the service if it still runs, and waits for its end: before what it runs from goes.
    void killIfRunning();
    // The service program run once more from the same folder with the same environment.
    struct Run {
        qint64 pid = 0;
        int exitCode = -1; // -1: it crashed, or was still running at the deadline and was killed
        QString standardError;
    };
    Run runAgain(const QStringList &arguments, int timeoutMs = patience::busyMachineMs) const;
    // Runs the service program with a framework control option (-t, -p, -r) as a
    // second process; returns its exit code.
    int control(const QString &option) const;

private:
    ProgramDirectory dir_;
    QProcess process_;
    QTemporaryFile standardError_;
};
