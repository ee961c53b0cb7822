#pragma once

#include "iwatchdogtimermgr.h"
#include "veskeclinux.h"

#include <QObject>

#include <memory>

// The embedded controller's watchdog, reached through the Linux watchdog device.
class VeskEcMgrLinux : public QObject, public iWatchdogTimerMgr
{
public:
    static constexpr int minimumTimeout = 1;

    explicit VeskEcMgrLinux(QObject *parent);
    ~VeskEcMgrLinux() override;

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
    int m_timeout = 255;
    bool m_enabled = true; // the setting: a failed re-arm leaves it, and the next one tries again
    bool m_armed = false;  // the last configuration armed the device
    bool m_showAtStartUp = true;
    bool m_settingsSaved = false;
    int m_maximumTimeout = 255;
    std::unique_ptr<EcLinux::VeskEcLinux> m_device;
};
