#pragma once

#include "protocol/wmirecords.h"

#include <QStringList>

// The firmware's WMI methods and the platform identification. Each method operation
// makes one library call with (arguments, output) and returns the library's exit code.
class iVyxWmiInterface
{
public:
    virtual unsigned char PlatformCapabilityReport(g_wmi_args_t *args, wmi_output_t *output) = 0;
    virtual unsigned char GetAddressOnHdmiViaCec(g_wmi_args_t *args, wmi_output_t *output) = 0;
    virtual unsigned char GetEdidOnHdmi(g_wmi_args_t *args, wmi_output_t *output) = 0;
    virtual unsigned char GetHpdStatusOnHdmi(g_wmi_args_t *args, wmi_output_t *output) = 0;
    virtual unsigned char SystemHdmiProperty(g_wmi_args_t *args, wmi_output_t *output) = 0;
    virtual unsigned char SetDisplayDevicePower(g_wmi_args_t *args, wmi_output_t *output) = 0;
    virtual unsigned char QueryDisplayDevicePowerStatus(g_wmi_args_t *args, wmi_output_t *output) = 0;
    virtual unsigned char SwitchDisplayDeviceHdmiTo(g_wmi_args_t *args, wmi_output_t *output) = 0;
    virtual unsigned char DisplayDeviceAudioVolume(g_wmi_args_t *args, wmi_output_t *output) = 0;
    virtual unsigned char CecMessagePassingThrough(g_wmi_args_t *args, wmi_output_t *output) = 0;
    virtual unsigned char GetDisplayEmulationMode(g_wmi_args_t *args, wmi_output_t *output) = 0;
    virtual unsigned char GetDisplayEmulationFor_SWCTRL(g_wmi_args_t *args, wmi_output_t *output) = 0;
    virtual unsigned char SetDisplayEmulationFor_SWCTRL(g_wmi_args_t *args, wmi_output_t *output) = 0;
    virtual unsigned char SetMavoSwControlMode(g_wmi_args_t *args, wmi_output_t *output) = 0;
    // 1 when the platform passes the check (0 supported ... 5 watchdog always enabled), else 0.
    virtual int CheckPlatformCapabilityWithBoardID(int check) = 0;
    virtual unsigned char QueryLedGroupAttribute(g_wmi_args_t *args, wmi_output_t *output) = 0;
    virtual unsigned char UpdateLedGroupAttribute(g_wmi_args_t *args, wmi_output_t *output) = 0;
    virtual QStringList GetEdidfromSystem() = 0;
    // 1: the embedded controller's watchdog; 0: the maker's watchdog library.
    virtual int GetPlatformWdtDriverTypeWithBoardID() = 0;
    virtual void closeWMI() = 0;
    virtual void initializeCOMLib() = 0;
    virtual ~iVyxWmiInterface() = default;
};
