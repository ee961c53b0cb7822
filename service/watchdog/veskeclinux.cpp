/*
 * Turns the watchdog functions into the status codes of VeskEcLinux. The sysfs directory is looked
 * up once, at construction, and used for the status and time-left reads. Setting and stopping open
 * the device node anew on each call.
 */
#include "veskeclinux.h"

#include "watchdogdevice.h"

namespace EcLinux {

namespace {

int statusOf(bool succeeded)
{
    return succeeded ? VeskEcLinux::success : VeskEcLinux::failure;
}

} // namespace

VeskEcLinux::VeskEcLinux()
{
    char buffer[4096] = {};
    if (GetWDTDeviceSysNode(buffer, sizeof buffer))
        m_sysfsDirectory = buffer;
}

int VeskEcLinux::WatchDogTimerDisableTimer()
{
    return statusOf(StopWDT());
}

int VeskEcLinux::WatchDogTimerGetTimerValue(unsigned int *seconds)
{
    return statusOf(GetWDTTimeleft(m_sysfsDirectory.c_str(), seconds));
}

int VeskEcLinux::WatchDogTimerSetTimerValue(unsigned int seconds)
{
    // A time-out of 0 answers rejected without touching the device.
    if (seconds == 0)
        return rejected;
    return statusOf(SetWDTTimeout(seconds));
}

int VeskEcLinux::WatchDogTimerGetStatus(bool *active)
{
    return statusOf(GetWDTStatus(m_sysfsDirectory.c_str(), active));
}

} // namespace EcLinux
