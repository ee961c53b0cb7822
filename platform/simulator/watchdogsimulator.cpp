// The simulated maker's watchdog library (libzentu_mavo_wdt.so.1). The watchdog is
// exclusive between processes: a process acquires it (again and again, always with
// the same handle) while no other living process holds it.

#define ZENTU_MAVO_API __attribute__((visibility("default")))
#include "zentu_mavo_wdt.h"

#include "simcall.h"

#include <cerrno>
#include <cstdio>
#include <signal.h>
#include <unistd.h>

using vesksim::SimCall;
using vesksim::SimState;

namespace {

// Its address is the handle: one per process, the same value on every acquisition, and never
// dereferenced in this file.
char processHandle;

WdtHandle ownHandle()
{
    return &processHandle;
}

std::string handleText(WdtHandle handle)
{
    if (!handle)
        return "null";
    char text[32];
    std::snprintf(text, sizeof text, "%p", handle);
    return text;
}

bool processAlive(long pid)
{
    // Signal 0 only tests for existence; EPERM means the process exists but belongs to another
    // user, so it still counts as alive.
    return pid > 0 && (::kill(pid_t(pid), 0) == 0 || errno == EPERM);
}

bool holds(const SimState &state, WdtHandle handle)
{
    // Both conditions are needed: this process's handle and a record naming this process as
    // holder, so a handle kept after ReleaseWdt or a takeover is refused.
    return handle == ownHandle() && state.wdtAcquiredBy == ::getpid();
}

bool finish(SimCall &call, bool result)
{
    return call.finish(result ? 1 : 0) != 0;
}

// One call: a forced result replaces it, otherwise the body decides the result.
template <typename Body>
bool run(SimCall &call, Body body)
{
    // When the state cannot be reached the call fails without finishing. A nonzero forced code
    // counts as success and zero as failure, and in both cases the body never runs.
    if (!call.ok())
        return false;
    if (const auto code = call.forced())
        return finish(call, *code != 0);
    return finish(call, body(call.state()));
}

// A call on the watchdog that the calling process must hold through its handle.
template <typename Body>
bool runHeld(SimCall &call, WdtHandle handle, Body body)
{
    // The && runs the body only for the holder; any other caller fails and leaves the state as it
    // was.
    return run(call, [&](SimState &state) { return holds(state, handle) && body(state); });
}

} // namespace

extern "C" {

bool OpenWdtDevice(void)
{
    SimCall call("OpenWdtDevice");
    return run(call, [](SimState &state) {
        state.wdtOpen = true;
        return true;
    });
}

bool CloseWdtDevice(void)
{
    SimCall call("CloseWdtDevice");
    return run(call, [](SimState &state) {
        state.wdtOpen = false;
        return true;
    });
}

bool AcquireWdt(WdtHandle *handle)
{
    SimCall call("AcquireWdt");
    // A null out pointer fails before the state or a forced result is looked at.
    if (!handle)
        return false;
    return run(call, [&](SimState &state) {
        const long holder = state.wdtAcquiredBy;
        // The device must be open. A holder that is this process re-acquires, and a holder whose
        // process has died is taken over: wdtAcquiredBy 4242 with no process 4242 lets any caller
        // acquire.
        if (!state.wdtOpen || (holder != 0 && holder != ::getpid() && processAlive(holder)))
            return false;
        state.wdtAcquiredBy = ::getpid();
        *handle = ownHandle();
        call.output("handle", handleText(*handle));
        return true;
    });
}

bool ReleaseWdt(WdtHandle handle)
{
    SimCall call("ReleaseWdt");
    call.arg("handle", handleText(handle));
    return runHeld(call, handle, [](SimState &state) {
        state.wdtAcquiredBy = 0;
        return true;
    });
}

bool GetWdtStatus(WdtHandle handle, unsigned char *status)
{
    SimCall call("GetWdtStatus");
    call.arg("handle", handleText(handle));
    if (!status)
        return false;
    return runHeld(call, handle, [&](SimState &state) {
        *status = state.wdtArmed ? 1 : 0;
        call.output("status", std::to_string(*status));
        return true;
    });
}

bool ReloadAndStartWdt(WdtHandle handle, unsigned short seconds)
{
    SimCall call("ReloadAndStartWdt");
    call.arg("handle", handleText(handle)).arg("seconds", seconds);
    return runHeld(call, handle, [seconds](SimState &state) {
        if (seconds == 0) // a time-out of 0 cannot be programmed
            return false;
        state.wdtArmed = true;
        state.wdtStopped = false;
        state.wdtTimeout = seconds;
        // The rearm time and the timeout are what observeWatchdogExpiry compares with the clock to
        // latch an expiry.
        state.wdtLastRearmNs = vesksim::monotonicNs();
        return true;
    });
}

bool StopWdt(WdtHandle handle)
{
    SimCall call("StopWdt");
    call.arg("handle", handleText(handle));
    return runHeld(call, handle, [](SimState &state) {
        state.wdtArmed = false;
        // Marks the stop as requested, as opposed to a watchdog that was never armed.
        state.wdtStopped = true;
        return true;
    });
}

} // extern "C"
