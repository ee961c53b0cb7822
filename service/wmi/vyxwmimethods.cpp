/*
 * Implements the WMI interface as one process-wide instance. Most methods pass their arguments
 * straight to the maker's library and return its exit code. The LED group write goes through a
 * function looked up at run time. The capability checks and the driver-type query compare the
 * platform code with fixed lists, and each call reads the code anew by running the BIOS version
 * command.
 */
#include "vyxwmimethods.h"

#include "leddata.h"
#include "platformcode.h"
#include "settings/xmlreadwritecontrollerbase.h"
#include "vesk_ledgroup.h"
#include "zentu_mavo_wmi.h"

#include <QDebug>

#include <dlfcn.h>
#include <mutex>

std::shared_ptr<iVyxWmiInterface> VyxWmiMethods::m_pInstance;

namespace {

// Matched by exact string equality against the code read from the BIOS, so a code carrying a
// trailing line end matches no entry.
const QStringList supportedPlatforms = {QStringLiteral("QOFEX"), QStringLiteral("ZUMIK"), QStringLiteral("TIVOG"),
                                        QStringLiteral("EKUSO"), QStringLiteral("JOPUW"), QStringLiteral("YIDAZ"),
                                        QStringLiteral("GEWIB"), QStringLiteral("FOTIR"), QStringLiteral("KAVEM"),
                                        QStringLiteral("PEXOD"), QStringLiteral("SUBOH"), QStringLiteral("DIGUZ"),
                                        QStringLiteral("HOJAT"), QStringLiteral("NEWUQ"), QStringLiteral("BAZOF"),
                                        QStringLiteral("MIQET"), QStringLiteral("WUPAK")};

// Platforms whose watchdog cannot be switched off, and which offer no advanced settings.
const QStringList alwaysWatchdogPlatforms = {QStringLiteral("PEXOD"), QStringLiteral("SUBOH"), QStringLiteral("DIGUZ"),
                                             QStringLiteral("BAZOF")};

// This one platform offers both hardware LEDs and server monitoring.
const QString ledAndServerMonitorPlatform = QStringLiteral("ZUMIK");
const QString embeddedControllerWatchdogPlatform = QStringLiteral("DIGUZ");

// The code with every byte kept (a line end or a zero byte included), so that it
// compares equal to a listed code only when it is exactly that code.
QString currentPlatformCode()
{
    return QString::fromLatin1(platformcode::read());
}

void logWithCode(const char *text, const QString &code)
{
    qInfo("%s%s", text, qUtf8Printable(code));
}

vesk_set_ledgroup_attribute_fn ledGroupWrite()
{
    // Looked up once: the static initialiser runs a single time even with concurrent callers, and
    // a null result stays null for the life of the process.
    static const vesk_set_ledgroup_attribute_fn function = [] {
        // RTLD_NOLOAD only finds the library if it is already loaded in the process, so nothing
        // new is loaded; if it is absent, the function is null.
        void *library = dlopen("libzentu_mavo_wmi.so.1", RTLD_NOW | RTLD_NOLOAD);
        return library ? reinterpret_cast<vesk_set_ledgroup_attribute_fn>(dlsym(library, VESK_LEDGROUP_WRITE_SYMBOL))
                       : nullptr;
    }();
    return function;
}

} // namespace

std::shared_ptr<iVyxWmiInterface> VyxWmiMethods::Instance()
{
    static std::mutex instanceMutex;
    std::lock_guard<std::mutex> lock(instanceMutex);
    // Created on first use under the mutex; the private constructor opens the WMI device at that
    // point.
    if (!m_pInstance)
        m_pInstance.reset(new VyxWmiMethods);
    return m_pInstance;
}

void VyxWmiMethods::ResetInstance() {}

VyxWmiMethods::VyxWmiMethods()
{
    if (open_wmi_device() != 0)
        qInfo("Wmi Device Open Successfully");
    else
        qInfo("Wmi Device failed to Open Successfully");
}

unsigned char VyxWmiMethods::PlatformCapabilityReport(g_wmi_args_t *args, wmi_output_t *output)
{
    return get_platform_capability_report(args, output);
}

unsigned char VyxWmiMethods::GetAddressOnHdmiViaCec(g_wmi_args_t *args, wmi_output_t *output)
{
    return get_physical_and_logical_address_on_hdmi_port(args, output);
}

unsigned char VyxWmiMethods::GetEdidOnHdmi(g_wmi_args_t *args, wmi_output_t *output)
{
    return get_EDID_info_on_hdmi_port(args, output);
}

unsigned char VyxWmiMethods::GetHpdStatusOnHdmi(g_wmi_args_t *args, wmi_output_t *output)
{
    return get_hpd_in_out_pin_state_on_hdmi_port(args, output);
}

unsigned char VyxWmiMethods::SystemHdmiProperty(g_wmi_args_t *args, wmi_output_t *output)
{
    return get_system_hdmi_port_property(args, output);
}

unsigned char VyxWmiMethods::SetDisplayDevicePower(g_wmi_args_t *args, wmi_output_t *output)
{
    return set_display_device_power_state(args, output);
}

unsigned char VyxWmiMethods::QueryDisplayDevicePowerStatus(g_wmi_args_t *args, wmi_output_t *output)
{
    return get_display_device_power_state(args, output);
}

unsigned char VyxWmiMethods::SwitchDisplayDeviceHdmiTo(g_wmi_args_t *args, wmi_output_t *output)
{
    return switch_hdmi_display_to(args, output);
}

unsigned char VyxWmiMethods::DisplayDeviceAudioVolume(g_wmi_args_t *args, wmi_output_t *output)
{
    return set_display_device_audio_volume_state(args, output);
}

unsigned char VyxWmiMethods::CecMessagePassingThrough(g_wmi_args_t *args, wmi_output_t *output)
{
    return set_cec_message_passing_through_buffer(args, output);
}

// The arguments are not passed on; this library call takes only the output.
unsigned char VyxWmiMethods::GetDisplayEmulationMode(g_wmi_args_t *, wmi_output_t *output)
{
    return get_display_emulation_mode(output);
}

unsigned char VyxWmiMethods::GetDisplayEmulationFor_SWCTRL(g_wmi_args_t *args, wmi_output_t *output)
{
    return get_display_emulation_for_swctrl(args, output);
}

unsigned char VyxWmiMethods::SetDisplayEmulationFor_SWCTRL(g_wmi_args_t *args, wmi_output_t *output)
{
    return set_display_emulation_for_swctrl(args, output);
}

unsigned char VyxWmiMethods::SetMavoSwControlMode(g_wmi_args_t *args, wmi_output_t *output)
{
    return set_mavo_sw_control_mode(args, output);
}

unsigned char VyxWmiMethods::QueryLedGroupAttribute(g_wmi_args_t *args, wmi_output_t *output)
{
    return query_ledgroup_attribute(args, output);
}

// The request's arguments are ignored: the whole current LEDData buffer is written instead, so
// every LED gets its latest value.
unsigned char VyxWmiMethods::UpdateLedGroupAttribute(g_wmi_args_t *, wmi_output_t *output)
{
    return WriteLedGroup(LEDData::getInst()->getLEDBytes(), output);
}

unsigned char VyxWmiMethods::WriteLedGroup(const QByteArray &ledGroup, wmi_output_t *output)
{
    const vesk_set_ledgroup_attribute_fn write = ledGroupWrite();
    // Without the function the output is left untouched and the caller gets notSupported (22).
    if (!write)
        return notSupported;
    // The buffer's own size is passed with it, which is bufferSize bytes for the LEDData copy.
    return write(reinterpret_cast<const unsigned char *>(ledGroup.constData()), unsigned(ledGroup.size()), output);
}

QStringList VyxWmiMethods::GetEdidfromSystem()
{
    // Always returns an empty list.
    return {};
}

void VyxWmiMethods::closeWMI()
{
    close_wmi_device();
    qInfo("Wmi Device Closed Successfully");
}

void VyxWmiMethods::initializeCOMLib() {}

bool VyxWmiMethods::IsPlatformSupported(const QString &code)
{
    if (!supportedPlatforms.contains(code))
        return false;
    logWithCode("Platfrom is supported. Current Platform - ", code);
    return true;
}

bool VyxWmiMethods::IsPlayerFailoverSupported(const QString &code)
{
    // Unlike the other checks, this list comes from the settings store rather than from this file,
    // and both outcomes are logged.
    const bool supported = dataB::XMLReadWriteControllerbase::Inst()->getPlayerFailoverCapableList().contains(code);
    logWithCode(supported ? "PlayerFailover is supported. Current Platform - "
                          : "PlayerFailover is not supported. Current Platform - ",
                code);
    return supported;
}

bool VyxWmiMethods::IsHardwareLEDSupported(const QString &code)
{
    if (code != ledAndServerMonitorPlatform)
        return false;
    logWithCode("Hardware LED is supported. Current Platform - ", code);
    return true;
}

bool VyxWmiMethods::IsServerMonitorSupported(const QString &code)
{
    if (code != ledAndServerMonitorPlatform)
        return false;
    logWithCode("Server Monitor is supported. Current Platform - ", code);
    return true;
}

bool VyxWmiMethods::IsAdvanceSettingSupported(const QString &code)
{
    // Uses the always-watchdog list in reverse: listed platforms return false, and every other
    // code, an unknown one included, returns true.
    if (!alwaysWatchdogPlatforms.contains(code))
        return true;
    logWithCode("AdvanceSetting is NOT supported. Current Platform - ", code);
    return false;
}

bool VyxWmiMethods::IsAlwaysWatchdogEnableSupported(const QString &code)
{
    if (!alwaysWatchdogPlatforms.contains(code))
        return false;
    logWithCode("ALWAYS ENABLE WDT is Enable. Current Platform - ", code);
    return true;
}

int VyxWmiMethods::CheckPlatformCapabilityWithBoardID(int check)
{
    // Reads the code once per call and hands it to the check the number selects; the bool becomes
    // 1 or 0, and a number outside 0-5 returns 0 without logging.
    const QString code = currentPlatformCode();
    switch (check) {
    case 0: return IsPlatformSupported(code);
    case 1: return IsPlayerFailoverSupported(code);
    case 2: return IsHardwareLEDSupported(code);
    case 3: return IsServerMonitorSupported(code);
    case 4: return IsAdvanceSettingSupported(code);
    case 5: return IsAlwaysWatchdogEnableSupported(code);
    default: return 0;
    }
}

int VyxWmiMethods::GetPlatformWdtDriverTypeWithBoardID()
{
    const QString code = currentPlatformCode();
    // Only this listed code selects the embedded controller's watchdog (1); every other code,
    // including one from a failed read, selects the maker's library (0).
    if (code == embeddedControllerWatchdogPlatform) {
        logWithCode("Hardware Watchdodg is Vesk EC. Current Platform - ", code);
        return 1;
    }
    logWithCode("Hardware Watchdodg is VYXWDT. Current Platform - ", code);
    return 0;
}
