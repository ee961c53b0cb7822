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
    return pid > 0 && (::kill(pid_t(pid), 0) == 0 || errno == EPERM);
}

bool holds(const SimState &state, WdtHandle handle)
{
    return handle == ownHandle() && state.wdtAcquiredBy == ::getpid();
}

bool finish(SimCall &call, bool result)
{
    return call.finish(result ? 1 : 0) != 0;
}

} // namespace

extern "C" {

bool OpenWdtDevice(void)
{
    SimCall call("OpenWdtDevice");
    if (!call.ok())
        return false;
    if (const auto code = call.forced())
        return finish(call, *code != 0);
    call.state().wdtOpen = true;
    return finish(call, true);
}

bool CloseWdtDevice(void)
{
    SimCall call("CloseWdtDevice");
    if (!call.ok())
        return false;
    if (const auto code = call.forced())
        return finish(call, *code != 0);
    call.state().wdtOpen = false;
    return finish(call, true);
}

bool AcquireWdt(WdtHandle *handle)
{
    SimCall call("AcquireWdt");
    if (!call.ok() || !handle)
        return false;
    if (const auto code = call.forced())
        return finish(call, *code != 0);
    SimState &state = call.state();
    const long holder = state.wdtAcquiredBy;
    if (!state.wdtOpen || (holder != 0 && holder != ::getpid() && processAlive(holder)))
        return finish(call, false);
    state.wdtAcquiredBy = ::getpid();
    *handle = ownHandle();
    call.output("handle", handleText(*handle));
    return finish(call, true);
}

bool ReleaseWdt(WdtHandle handle)
{
    SimCall call("ReleaseWdt");
    call.arg("handle", handleText(handle));
    if (!call.ok())
        return false;
    if (const auto code = call.forced())
        return finish(call, *code != 0);
    if (!holds(call.state(), handle))
        return finish(call, false);
    call.state().wdtAcquiredBy = 0;
    return finish(call, true);
}

bool GetWdtStatus(WdtHandle handle, unsigned char *status)
{
    SimCall call("GetWdtStatus");
    call.arg("handle", handleText(handle));
    if (!call.ok() || !status)
        return false;
    if (const auto code = call.forced())
        return finish(call, *code != 0);
    if (!holds(call.state(), handle))
        return finish(call, false);
    *status = call.state().wdtArmed ? 1 : 0;
    call.output("status", std::to_string(*status));
    return finish(call, true);
}

bool ReloadAndStartWdt(WdtHandle handle, unsigned short seconds)
{
    SimCall call("ReloadAndStartWdt");
    call.arg("handle", handleText(handle)).arg("seconds", seconds);
    if (!call.ok())
        return false;
    if (const auto code = call.forced())
        return finish(call, *code != 0);
    SimState &state = call.state();
    // A time-out of 0 cannot be programmed.
    if (!holds(state, handle) || seconds == 0)
        return finish(call, false);
    state.wdtArmed = true;
    state.wdtStopped = false;
    state.wdtTimeout = seconds;
    state.wdtLastRearmNs = vesksim::monotonicNs();
    return finish(call, true);
}

bool StopWdt(WdtHandle handle)
{
    SimCall call("StopWdt");
    call.arg("handle", handleText(handle));
    if (!call.ok())
        return false;
    if (const auto code = call.forced())
        return finish(call, *code != 0);
    SimState &state = call.state();
    if (!holds(state, handle))
        return finish(call, false);
    state.wdtArmed = false;
    state.wdtStopped = true;
    return finish(call, true);
}

} // extern "C"
