/*
 * Stands in for the WMI method table. Each named method passes its own method id to call(). call()
 * logs the call as the id and the first argument, then runs the responder registered for that id
 * with answer(), returning the responder's result, or 0 when there is none. Without a responder,
 * HPD status queries on ports 1 and 2 are answered from the states set by setDisplay, and LED
 * updates also keep a copy of the LEDData bytes as they are at that moment. A single mutex guards
 * the call log, responders, display states and LED copies, which are read through calls(),
 * callCount() and ledWrites().
 */
#include "fakewmimethods.h"

#include "protocol/wmirecords.h"
#include "wmi/leddata.h"

// The list answers CheckPlatformCapabilityWithBoardID by index.
FakeWmiMethods::FakeWmiMethods(QList<int> checks) : checks(std::move(checks)) {}

// When a responder is registered again for the same id, call() uses the later one.
void FakeWmiMethods::answer(int methodId, Responder responder)
{
    QMutexLocker lock(&mutex);
    responders.insert(methodId, std::move(responder));
}

void FakeWmiMethods::setDisplay(int port, bool connected)
{
    QMutexLocker lock(&mutex);
    // Ports count from 1, so port 1 is entry 0 and port 2 is entry 1.
    displays[port - 1] = connected;
}

QStringList FakeWmiMethods::calls() const
{
    QMutexLocker lock(&mutex);
    // Returns a copy taken under the lock, in the order the calls came.
    return recorded;
}

int FakeWmiMethods::callCount(const QString &call) const
{
    // Counts exact entries, so the argument must give both parts: the method id and the first
    // argument, joined by a colon.
    return calls().count(call);
}

void FakeWmiMethods::clearCalls()
{
    // Clears the LED copies along with the call log; responders and display states are kept.
    QMutexLocker lock(&mutex);
    recorded.clear();
    leds.clear();
}

QList<QByteArray> FakeWmiMethods::ledWrites() const
{
    QMutexLocker lock(&mutex);
    return leds;
}

unsigned char FakeWmiMethods::call(int methodId, g_wmi_args_t *args, wmi_output_t *output)
{
    // The responder is copied out under the lock and run after the lock is released, so a
    // responder may itself call the fake's locked methods.
    Responder responder;
    {
        QMutexLocker lock(&mutex);
        recorded.append(QStringLiteral("%1:%2").arg(methodId).arg(args->arg0));
        responder = responders.value(methodId);
        // The display state fills byte 1 only when no responder is set and the port is 1 or 2. In
        // any other case the output is left to the responder or left untouched.
        if (!responder && methodId == GET_HPD_STATUS_ON_HDMI_PORT_ID && (args->arg0 == 1 || args->arg0 == 2))
            output->bytes[1] = displays[args->arg0 - 1] ? 0x10 : 0x01;
    }
    // With no responder the call answers 0.
    return responder ? responder(*args, *output) : 0;
}

unsigned char FakeWmiMethods::PlatformCapabilityReport(g_wmi_args_t *a, wmi_output_t *o)
{
    return call(PLATFORM_CAPABILITY_REPORT, a, o);
}
unsigned char FakeWmiMethods::GetAddressOnHdmiViaCec(g_wmi_args_t *a, wmi_output_t *o)
{
    return call(GET_ADDRESS_ON_HDMI_PORT_ID, a, o);
}
unsigned char FakeWmiMethods::GetEdidOnHdmi(g_wmi_args_t *a, wmi_output_t *o)
{
    return call(GET_EDID_INFO_ON_HDMI_PORT_ID, a, o);
}
unsigned char FakeWmiMethods::GetHpdStatusOnHdmi(g_wmi_args_t *a, wmi_output_t *o)
{
    return call(GET_HPD_STATUS_ON_HDMI_PORT_ID, a, o);
}
unsigned char FakeWmiMethods::SystemHdmiProperty(g_wmi_args_t *a, wmi_output_t *o)
{
    return call(GET_SYSTEM_HDMI_PORT_PROPERTY_ID, a, o);
}
unsigned char FakeWmiMethods::SetDisplayDevicePower(g_wmi_args_t *a, wmi_output_t *o)
{
    return call(SET_DISPLAY_DEVICE_POWER_STATE_ID, a, o);
}
unsigned char FakeWmiMethods::QueryDisplayDevicePowerStatus(g_wmi_args_t *a, wmi_output_t *o)
{
    return call(GET_DISPLAY_DEVICE_POWER_STATE_ID, a, o);
}
unsigned char FakeWmiMethods::SwitchDisplayDeviceHdmiTo(g_wmi_args_t *a, wmi_output_t *o)
{
    return call(SWITCH_HDMI_DISPLAY_DEVICE_TO_ID, a, o);
}
unsigned char FakeWmiMethods::DisplayDeviceAudioVolume(g_wmi_args_t *a, wmi_output_t *o)
{
    return call(SET_DISPLAY_DEVICE_AUDIO_VOLUME_STATE_ID, a, o);
}
unsigned char FakeWmiMethods::CecMessagePassingThrough(g_wmi_args_t *a, wmi_output_t *o)
{
    return call(CEC_MESSAGE_PASSING_THROUGH, a, o);
}
unsigned char FakeWmiMethods::GetDisplayEmulationMode(g_wmi_args_t *a, wmi_output_t *o)
{
    return call(GET_DISPLAY_EMULATION_MODE_ID, a, o);
}
unsigned char FakeWmiMethods::GetDisplayEmulationFor_SWCTRL(g_wmi_args_t *a, wmi_output_t *o)
{
    return call(GET_DISPLAY_EMULATION_FOR_SWCTRL, a, o);
}
unsigned char FakeWmiMethods::SetDisplayEmulationFor_SWCTRL(g_wmi_args_t *a, wmi_output_t *o)
{
    return call(SET_DISPLAY_EMULATION_FOR_SWCTRL, a, o);
}
unsigned char FakeWmiMethods::SetMavoSwControlMode(g_wmi_args_t *a, wmi_output_t *o)
{
    return call(SET_MAVO_CONTROLLER_MODE_SW, a, o);
}
unsigned char FakeWmiMethods::QueryLedGroupAttribute(g_wmi_args_t *a, wmi_output_t *o)
{
    return call(GET_QUERY_LED_GROUP_ATTRIBUTE, a, o);
}

unsigned char FakeWmiMethods::UpdateLedGroupAttribute(g_wmi_args_t *a, wmi_output_t *o)
{
    {
        QMutexLocker lock(&mutex);
        // Copied before call() runs, so the list holds the bytes handed over with each update, in
        // order.
        leds.append(LEDData::getInst()->getLEDBytes());
    }
    return call(SET_UPDATE_LED_GROUP_ATTRIBUTE, a, o);
}

int FakeWmiMethods::CheckPlatformCapabilityWithBoardID(int check)
{
    // An index outside the list answers 0. For example, with checks {1, 1}, check 2 gives 0.
    return check >= 0 && check < checks.size() ? checks.at(check) : 0;
}

QStringList FakeWmiMethods::GetEdidfromSystem()
{
    // Always empty: no EDID is read from the system here.
    return {};
}

int FakeWmiMethods::GetPlatformWdtDriverTypeWithBoardID()
{
    return 0;
}
