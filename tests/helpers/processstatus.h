#pragma once

#include <QtGlobal>

// What /proc/<pid>/status tells of a process.
namespace processstatus {

// The resident memory (VmRSS) in KiB; -1 when unreadable.
qint64 residentKiB(qint64 pid);
// The most resident memory the process has had (VmHWM) in KiB; -1 when unreadable.
qint64 peakResidentKiB(qint64 pid);

// The real user (the first value of Uid); -1 when unreadable.
qint64 realUser(qint64 pid);

// Whether the process has a handler of its own for the signal (SigCgt): from then on the
// signal reaches the program's own code instead of ending it.
bool catchesSignal(qint64 pid, int signal);

} // namespace processstatus
