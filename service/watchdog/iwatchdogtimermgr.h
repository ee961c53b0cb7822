#pragma once

// A hardware watchdog as the watchdog controller drives it. Settings are stored first
// and reach the hardware only with ConfigureWatchDogTimer().
class iWatchdogTimerMgr
{
public:
    // Seconds from which the controller derives its re-arm period.
    virtual int GetHwWDTTimeOutValue() = 0;
    virtual bool GetHwWdtEnabled() = 0;
    virtual bool GetRestartEnabled() = 0;
    virtual bool GetHwSettingsSavedSuccessfully() = 0;
    virtual bool SetAdvancedSettings(bool showAtStartUp, bool enabled, int timeoutSeconds,
                                     const char *applicationPath) = 0;
    virtual bool IsWdtDriverDeviceOpen() = 0;
    virtual bool IsWdtDeviceKeyAcquired() = 0;
    virtual void CloseWdtDriverDevice() = 0;
    virtual void StopWdtDriverDevice() = 0;
    // Re-arms with the stored time-out when enabled, stops the watchdog otherwise; true
    // when that reached the watchdog.
    virtual bool ConfigureWatchDogTimer() = 0;
    virtual void releaseWatchDog() = 0;
    virtual ~iWatchdogTimerMgr() = default;
};
