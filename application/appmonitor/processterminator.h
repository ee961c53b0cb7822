#pragma once

#include <QByteArray>
#include <QList>
#include <QtGlobal>

#include <chrono>

namespace appMonitor {

// Ends the processes of a program that is about to be started again: SIGTERM first,
// SIGKILL for those still there after the grace. Each process is held by a pidfd from
// the moment its program name and its owner (the application's own user) are confirmed,
// so a process id reused in the meantime, or another account's process, is never signalled.
class ProcessTerminator
{
public:
    // Returns how many processes were sent SIGTERM.
    static int terminate(const QByteArray &name, const QList<qint64> &pids, std::chrono::milliseconds grace);
};

} // namespace appMonitor
