#pragma once

#include "iwatchdogtimermgr.h"

#include <QObject>

// The watchdog behind the maker's watchdog library: every hardware operation acquires
// the watchdog, makes one library call and releases it again.
class WatchdogTimerMgrLinux : public QObject, public iWatchdogTimerMgr
{
public:
    // The library takes the time-out as 16 bits; 0 cannot be programmed.
    static constexpr int minimumTimeout = 1;
    static constexpr int maximumTimeout = 65535;

    explicit WatchdogTimerMgrLinux(QObject *parent);

    int GetHwWDTTimeOutValue() override;
    bool GetHwWdtEnabled() override;
    bool GetRestartEnabled() override;
    bool GetHwSettingsSavedSuccessfully() override;
    bool SetAdvancedSettings(bool showAtStartUp, bool enabled, int timeoutSeconds,
                             const char *applicationPath) override;
    bool IsWdtDriverDeviceOpen() override;
    bool IsWdtDeviceKeyAcquired() override;
    void CloseWdtDriverDevice() override;
    void StopWdtDriverDevice() override;
    bool ConfigureWatchDogTimer() override;
    void releaseWatchDog() override;

private:
    // 0 on success, 1 on failure.
    int AcquireWDT();
    int AcquireAndRelease();
    int ReloadAndStart();

    int m_timeout = 300;
    bool m_enabled = true;
    bool m_showAtStartUp = true;
    void *m_handle = nullptr;
    unsigned short m_reloadValue = 0;
};
