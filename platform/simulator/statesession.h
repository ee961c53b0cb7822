#pragma once

#include "simstate.h"

#include <string>

namespace vesksim {

// The state directory: $VESK_SIM_DIR, or ${TMPDIR:-/tmp}/vesk-sim-<uid> when that is
// unset. It is created when missing. Returns false with a reason when it cannot be used
// (the default one must be a real directory of this user that others cannot write).
bool stateDirectory(std::string &directory, std::string &error);

// Exclusive use of the simulated device for one operation, across threads and
// processes: holds an flock on the directory's lock file from construction to
// destruction and loads the state (defaults when there is none yet).
class StateSession
{
public:
    StateSession();
    ~StateSession();
    StateSession(const StateSession &) = delete;
    StateSession &operator=(const StateSession &) = delete;

    bool ok() const { return lockFd_ >= 0; }
    const std::string &error() const { return error_; }
    const std::string &directory() const { return directory_; }
    std::string path(const char *name) const { return directory_ + '/' + name; }

    SimState &state() { return state_; }
    // Writes the state when it changed (a temporary file renamed over the old one).
    bool save();
    // Appends one line to calls.log; see CallLogLine.
    void logCall(const std::string &line);

private:
    std::string directory_;
    std::string error_;
    int lockFd_ = -1;
    SimState state_;
    std::string savedText_; // the state file as it is on disk
};

// Reads a whole file without following a symbolic link; false when it cannot be read.
bool readFile(const std::string &path, std::string &content);
// Replaces a file's content through a temporary file in the same folder.
bool writeFile(const std::string &path, const std::string &content);

} // namespace vesksim
