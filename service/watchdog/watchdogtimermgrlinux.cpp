/*
 * Drives the watchdog through the maker's library with a short-lived handle: each hardware
 * operation acquires a handle when none is held, makes one library call, then calls
 * AcquireAndRelease to give it back. SetAdvancedSettings only stores the setting;
 * ConfigureWatchDogTimer applies it, either re-arming with the stored time-out or stopping the
 * watchdog and reading its status back.
 */
#include "watchdogtimermgrlinux.h"

#include "zentu_mavo_wdt.h"

#include <QDebug>

#include <algorithm>

WatchdogTimerMgrLinux::WatchdogTimerMgrLinux(QObject *parent) : QObject(parent)
{
    // Opens the device at construction; a failure is only logged, and the object is built anyway.
    IsWdtDriverDeviceOpen();
}

int WatchdogTimerMgrLinux::AcquireWDT()
{
    m_handle = nullptr;
    // Cleared first so that a handle left from an earlier acquire is never reused.
    return AcquireWdt(&m_handle) ? 0 : 1;
}

int WatchdogTimerMgrLinux::AcquireAndRelease()
{
    // With no handle held, one is acquired just to be released; an acquire that succeeds but
    // yields no handle counts as success with nothing to release.
    if (!m_handle) {
        if (AcquireWDT() != 0)
            return 1;
        if (!m_handle)
            return 0;
    }
    if (!ReleaseWdt(m_handle))
        return 1;
    m_handle = nullptr;
    return 0;
}

int WatchdogTimerMgrLinux::ReloadAndStart()
{
    // SetAdvancedSettings clamps m_timeout to 1-65535, so this cast keeps the value; for example,
    // 300 stays 300.
    m_reloadValue = static_cast<unsigned short>(m_timeout);
    // Acquired without a handle, nothing could be re-armed.
    if (AcquireWDT() != 0 || !m_handle)
        return 1;
    const bool reloaded = ReloadAndStartWdt(m_handle, m_reloadValue);
    // The release result is ignored; only the reload result decides the return value.
    AcquireAndRelease();
    return reloaded ? 0 : 1;
}

bool WatchdogTimerMgrLinux::IsWdtDriverDeviceOpen()
{
    const bool opened = OpenWdtDevice();
    if (!opened)
        qInfo("Unable to open WDT device");
    return opened;
}

bool WatchdogTimerMgrLinux::SetAdvancedSettings(bool showAtStartUp, bool enabled, int timeoutSeconds, const char *)
{
    m_showAtStartUp = showAtStartUp;
    m_enabled = enabled;
    // Out-of-range values would reach the library cut to 16 bits (70000 s became 4464 s).
    m_timeout = std::clamp(timeoutSeconds, minimumTimeout, maximumTimeout);
    return true;
}

bool WatchdogTimerMgrLinux::ConfigureWatchDogTimer()
{
    if (m_enabled)
        return ReloadAndStart() == 0;
    StopWdtDriverDevice();
    // Success means the watchdog reads back as not running after the stop; a failed acquire in
    // GetHwWdtEnabled also reads as not running.
    return !GetHwWdtEnabled();
}

bool WatchdogTimerMgrLinux::GetHwWdtEnabled()
{
    unsigned char status = 0;
    if (!m_handle && AcquireWDT() != 0)
        return false;
    // Running only when the status call succeeds and reports 1.
    const bool running = GetWdtStatus(m_handle, &status) && status == 1;
    AcquireAndRelease();
    return running;
}

void WatchdogTimerMgrLinux::StopWdtDriverDevice()
{
    if (!m_handle && AcquireWDT() != 0)
        return;
    StopWdt(m_handle);
    AcquireAndRelease();
}

void WatchdogTimerMgrLinux::CloseWdtDriverDevice()
{
    CloseWdtDevice();
}

void WatchdogTimerMgrLinux::releaseWatchDog()
{
    qInfo("Destructor called. Destroying the WDT Object");
    CloseWdtDriverDevice();
}

int WatchdogTimerMgrLinux::GetHwWDTTimeOutValue()
{
    return m_timeout;
}

bool WatchdogTimerMgrLinux::GetRestartEnabled()
{
    return m_showAtStartUp;
}

bool WatchdogTimerMgrLinux::IsWdtDeviceKeyAcquired()
{
    return true;
}

bool WatchdogTimerMgrLinux::GetHwSettingsSavedSuccessfully()
{
    return true;
}
