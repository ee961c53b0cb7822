/*
 * Wraps one call into the simulated device. The constructor takes the start time and opens the
 * session, latching any watchdog expiry as of that time. arg and output collect name=value fields,
 * and finish saves the state and appends one log line. When the session failed, the error goes to
 * stderr and finish only returns the result.
 */
#include "simcall.h"

#include <cstdio>
#include <ctime>
#include <unistd.h>

namespace vesksim {

namespace {

std::string utcNow()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tm parts{};
    gmtime_r(&now.tv_sec, &parts);
    char text[40];
    const std::size_t length = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &parts);
    std::snprintf(text + length, sizeof text - length, ".%06ldZ", now.tv_nsec / 1000);
    return text;
}

// The leading space lets each field string follow the function name directly in the log line.
void appendField(std::string &fields, const char *name, const std::string &value)
{
    fields += ' ';
    fields += name;
    fields += '=';
    fields += value;
}

} // namespace

SimCall::SimCall(const char *function) : startNs_(monotonicNs()), function_(function)
{
    if (!session_.ok()) {
        std::fprintf(stderr, "vesk simulator: %s\n", session_.error().c_str());
        return;
    }
    observeWatchdogExpiry(session_.state(), startNs_);
}

// A positive remaining counts down and drops the entry at zero; a negative one forces until
// cleared. With remaining 2, this call and the next are forced, and then the entry is gone.
std::optional<int> SimCall::forced()
{
    auto &forced = state().forced;
    const auto entry = forced.find(function_);
    if (entry == forced.end())
        return std::nullopt;
    const int code = entry->second.code;
    if (entry->second.remaining > 0 && --entry->second.remaining == 0)
        forced.erase(entry);
    output("forced", "1");
    return code;
}

SimCall &SimCall::arg(const char *name, long long value)
{
    return arg(name, std::to_string(value));
}

SimCall &SimCall::arg(const char *name, const std::string &value)
{
    appendField(arguments_, name, value);
    return *this;
}

SimCall &SimCall::output(const char *name, const std::string &value)
{
    appendField(outputs_, name, value);
    return *this;
}

long long SimCall::finish(long long result)
{
    if (!session_.ok())
        return result;
    // The state is saved before the log line is appended.
    session_.save();
    session_.logCall(std::to_string(startNs_) + ' ' + utcNow() + ' ' + std::to_string(::getpid()) + ' ' + function_
                     + arguments_ + " => " + std::to_string(result) + outputs_);
    return result;
}

} // namespace vesksim
