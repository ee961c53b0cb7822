#pragma once

namespace appMonitor {

// A process's scheduler state, by its one-letter code ("D" to "Z"); only RUNNING_STAT
// and SLEEPING_STAT can be a hang.
enum PROCESS_STAT {
    UNINTERRUPTIBLE_STAT = 0, // D
    RUNNING_STAT = 1,         // R
    SLEEPING_STAT = 2,        // S
    STOPPED_STAT = 3,         // T
    TRACED_STAT = 4,          // t
    PAGING_STAT = 5,          // W
    DEAD_STAT = 6,            // X
    ZOMBIE_STAT = 7,          // Z
};

} // namespace appMonitor

// Level of the monitor's printf-style log callback.
enum MsgType {
    MSG_WARNING = 1,
    MSG_CRITICAL = 2,
    MSG_FATAL = 3,
    MSG_INFO = 4,
};
