#pragma once

#include "ivyxwmiinterface.h"

#include <QByteArray>
#include <QString>

#include <memory>

// The one caller of the maker's WMI library: one library call per method, and the
// platform identified by its BIOS version.
class VyxWmiMethods : public iVyxWmiInterface
{
public:
    // The exit code of a method the firmware does not offer.
    static constexpr unsigned char notSupported = 22;

    static std::shared_ptr<iVyxWmiInterface> Instance();
    static void ResetInstance();

    unsigned char PlatformCapabilityReport(g_wmi_args_t *args, wmi_output_t *output) override;
    unsigned char GetAddressOnHdmiViaCec(g_wmi_args_t *args, wmi_output_t *output) override;
    unsigned char GetEdidOnHdmi(g_wmi_args_t *args, wmi_output_t *output) override;
    unsigned char GetHpdStatusOnHdmi(g_wmi_args_t *args, wmi_output_t *output) override;
    unsigned char SystemHdmiProperty(g_wmi_args_t *args, wmi_output_t *output) override;
    unsigned char SetDisplayDevicePower(g_wmi_args_t *args, wmi_output_t *output) override;
    unsigned char QueryDisplayDevicePowerStatus(g_wmi_args_t *args, wmi_output_t *output) override;
    unsigned char SwitchDisplayDeviceHdmiTo(g_wmi_args_t *args, wmi_output_t *output) override;
    unsigned char DisplayDeviceAudioVolume(g_wmi_args_t *args, wmi_output_t *output) override;
    unsigned char CecMessagePassingThrough(g_wmi_args_t *args, wmi_output_t *output) override;
    unsigned char GetDisplayEmulationMode(g_wmi_args_t *args, wmi_output_t *output) override;
    unsigned char GetDisplayEmulationFor_SWCTRL(g_wmi_args_t *args, wmi_output_t *output) override;
    unsigned char SetDisplayEmulationFor_SWCTRL(g_wmi_args_t *args, wmi_output_t *output) override;
    unsigned char SetMavoSwControlMode(g_wmi_args_t *args, wmi_output_t *output) override;
    int CheckPlatformCapabilityWithBoardID(int check) override;
    unsigned char QueryLedGroupAttribute(g_wmi_args_t *args, wmi_output_t *output) override;
    unsigned char UpdateLedGroupAttribute(g_wmi_args_t *args, wmi_output_t *output) override;
    QStringList GetEdidfromSystem() override;
    int GetPlatformWdtDriverTypeWithBoardID() override;
    void closeWMI() override;
    void initializeCOMLib() override;

    // Hands a whole LED group buffer to the firmware. The maker's library cannot write
    // the LED group; a library that offers the write under the project's own name is
    // used, otherwise the result is notSupported and the output stays untouched.
    unsigned char WriteLedGroup(const QByteArray &ledGroup, wmi_output_t *output);

    bool IsPlatformSupported(const QString &code);
    bool IsPlayerFailoverSupported(const QString &code);
    bool IsHardwareLEDSupported(const QString &code);
    bool IsServerMonitorSupported(const QString &code);
    bool IsAdvanceSettingSupported(const QString &code);
    bool IsAlwaysWatchdogEnableSupported(const QString &code);

    static std::shared_ptr<iVyxWmiInterface> m_pInstance;

private:
    VyxWmiMethods();
};
