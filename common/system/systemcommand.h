#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Runs system programs by name with an argument list, never through a shell:
// every argument reaches the program as one piece of data.
namespace systemcommand {

struct Result {
    bool started = false;
    bool finished = false; // false when it was still running at the time-out
    int exitCode = -1;
    QByteArray standardOutput;
    QByteArray standardError;
};

// Runs the program and waits up to timeoutMs for it; a program still running then is killed.
Result run(const QString &program, const QStringList &arguments, int timeoutMs = 30000);

// Starts the program and returns at once.
bool startDetached(const QString &program, const QStringList &arguments);

// "shutdown -r +1": the machine reboots one minute later; the caller keeps running.
bool scheduleReboot();

} // namespace systemcommand
