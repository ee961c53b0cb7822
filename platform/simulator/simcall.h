#pragma once

#include "statesession.h"

#include <optional>
#include <string>

namespace vesksim {

// One call into the simulated device: exclusive access to its state for the call's
// duration and one line in calls.log when it finishes:
//
//   <monotonic ns> <UTC wall time> <pid> <function> [name=value ...] => <result> [name=value ...]
//
// The monotonic time (CLOCK_MONOTONIC, taken when the call starts) is comparable
// across processes on one machine.
class SimCall
{
public:
    explicit SimCall(const char *function);

    bool ok() const { return session_.ok(); }
    SimState &state() { return session_.state(); }
    StateSession &session() { return session_; }

    // The forced result of this function, if any; counts one use of it.
    std::optional<int> forced();

    SimCall &arg(const char *name, long long value);
    SimCall &arg(const char *name, const std::string &value);
    SimCall &output(const char *name, const std::string &value);

    // Saves the state and writes the log line; returns the result for convenience.
    long long finish(long long result);

private:
    int64_t startNs_;
    std::string function_;
    std::string arguments_;
    std::string outputs_;
    StateSession session_;
};

} // namespace vesksim
