/*
 * Keeps the advanced setting in memory and applies it to the embedded controller's watchdog in
 * ConfigureWatchDogTimer, which either sets the time-out (restarting the countdown) or stops the
 * device. m_enabled keeps the requested setting, while m_armed follows what the last configuration
 * achieved, so GetHwWdtEnabled reports the device rather than the request.
 */
#include "veskecmgrlinux.h"

#include <QDebug>

#include <algorithm>
#include <limits>

using EcLinux::VeskEcLinux;

VeskEcMgrLinux::VeskEcMgrLinux(QObject *parent) : QObject(parent), m_device(std::make_unique<VeskEcLinux>()) {}

VeskEcMgrLinux::~VeskEcMgrLinux() = default;

bool VeskEcMgrLinux::IsWdtDriverDeviceOpen()
{
    bool active = false;
    if (m_device->WatchDogTimerGetStatus(&active) == VeskEcLinux::success)
        return true;
    qCritical("WDT Driver Error");
    return false;
}

bool VeskEcMgrLinux::SetAdvancedSettings(bool showAtStartUp, bool enabled, int timeoutSeconds, const char *)
{
    m_showAtStartUp = showAtStartUp;
    m_enabled = enabled;
    // The device takes 8 bits and rejects 0.
    m_timeout = std::clamp(timeoutSeconds, minimumTimeout, m_maximumTimeout);
    // After the clamp, a request of 0 s keeps 1 s and one of 300 s keeps 255 s, so the unsigned
    // char cast in ConfigureWatchDogTimer never changes the value.
    return true;
}

bool VeskEcMgrLinux::ConfigureWatchDogTimer()
{
    bool result;
    if (m_enabled) {
        qInfo("Start the WDT");
        result = m_device->WatchDogTimerSetTimerValue(static_cast<unsigned char>(m_timeout)) == VeskEcLinux::success;
        m_armed = result;
    } else {
        qInfo("Stopping the WDT");
        result = m_device->WatchDogTimerDisableTimer() == VeskEcLinux::success;
        // A failed stop leaves m_armed as it was, since the device may still be counting down.
        if (result) {
            qInfo("WDT Stopped successful.");
            m_armed = false;
        }
    }
    m_settingsSaved = result;
    return result;
}

bool VeskEcMgrLinux::GetHwWdtEnabled()
{
    return m_armed;
}

int VeskEcMgrLinux::GetHwWDTTimeOutValue()
{
    bool active = false;
    // 0 for an inactive or unreadable device; the controller then re-arms at its shortest
    // interval.
    if (m_device->WatchDogTimerGetStatus(&active) != VeskEcLinux::success || !active)
        return 0;
    unsigned int seconds = 0;
    // A driver without "timeleft" (or one that reads 0) would give a re-arm period of 0.
    if (m_device->WatchDogTimerGetTimerValue(&seconds) != VeskEcLinux::success || seconds == 0)
        return m_timeout;
    // Read right after a re-arm, the seconds left are close to the time-out just set.
    return int(std::min<unsigned int>(seconds, std::numeric_limits<int>::max()));
}

void VeskEcMgrLinux::StopWdtDriverDevice()
{
    if (m_device->WatchDogTimerDisableTimer() != VeskEcLinux::failure)
        qInfo("Successfully stopped the WDT");
    else
        qInfo("Failure - Unable to stop the WDT");
}

bool VeskEcMgrLinux::GetRestartEnabled()
{
    return m_showAtStartUp;
}

bool VeskEcMgrLinux::GetHwSettingsSavedSuccessfully()
{
    return m_settingsSaved;
}

bool VeskEcMgrLinux::IsWdtDeviceKeyAcquired()
{
    return true;
}

void VeskEcMgrLinux::CloseWdtDriverDevice() {}

void VeskEcMgrLinux::releaseWatchDog() {}
