#pragma once

#include <QtGlobal>

namespace processmemory {

// The resident memory of a process (VmRSS of /proc/<pid>/status) in KiB; -1 when unreadable.
qint64 residentKiB(qint64 pid);

} // namespace processmemory
