// The simulated maker's WMI library (libzentu_mavo_wmi.so.1), plus the project-only
// LED group write. Exit codes of the simulated firmware: 0 success, 1 invalid
// argument, 2 no display on the port, 3 WMI device not open; a forced code replaces
// the call. Byte 0 of the result block always carries the exit code.

#define ZENTU_MAVO_API __attribute__((visibility("default")))
#include "vesk_ledgroup.h"
#include "zentu_mavo_wmi.h"

#include "simcall.h"

#include <cstdint>
#include <cstring>
#include <type_traits>

using vesksim::HdmiPort;
using vesksim::SimCall;
using vesksim::SimState;

namespace {

// Values that are put into byte 0 of the output and returned; Unreachable is returned without
// touching the output.
enum ExitCode : uint8_t {
    Success = 0,
    InvalidArgument = 1,
    NoDisplay = 2,
    DeviceNotOpen = 3,
    Unreachable = 0xff, // the state directory cannot be used
};

// What a method body gets: the state loaded by the current SimCall, the four argument bytes and
// the caller's output block.
struct Call {
    SimState &state;
    const uint8_t *args;
    uint8_t *out;
};

// The port named by arg0, or null when arg0 is not 1 or 2.
HdmiPort *port(Call &call)
{
    // arg0 1 selects ports[0] and 2 selects ports[1]; 0, which methods without arguments always
    // see, and 3 both give null.
    const int number = call.args[0];
    return number >= 1 && number <= vesksim::hdmiPortCount ? &call.state.ports[number - 1] : nullptr;
}

// Runs one method on the device: logs it, honours a forced result, refuses calls
// before the device was opened, and puts the exit code into byte 0.
template <typename Body>
unsigned char method(const char *name, g_wmi_args_t *args, wmi_output_t *output, Body body)
{
    // Methods called without an argument block read four zero bytes, so a port lookup on them
    // gives InvalidArgument.
    static const uint8_t noArguments[4] = {0, 0, 0, 0};
    const uint8_t *a = args ? reinterpret_cast<const uint8_t *>(args) : noArguments;
    uint8_t *out = reinterpret_cast<uint8_t *>(output);
    SimCall call(name);
    if (args)
        call.arg("arg0", a[0]).arg("arg1", a[1]).arg("arg2", a[2]).arg("arg3", a[3]);
    if (!call.ok())
        return Unreachable;
    // Without an output block nothing can carry the code, so the call is finished with
    // InvalidArgument and that code is returned.
    if (!out)
        return uint8_t(call.finish(InvalidArgument));
    uint8_t code;
    // A forced code takes precedence over the open check: it is returned even while the device is
    // closed, and the body is skipped.
    if (const auto forced = call.forced()) {
        code = uint8_t(*forced);
    } else if (!call.state().wmiOpen) {
        code = DeviceNotOpen;
    } else {
        Call context{call.state(), a, out};
        code = body(context);
    }
    // Written after the body, so anything a body put into byte 0 is replaced; only the first four
    // output bytes are logged.
    out[0] = code;
    call.output("out", vesksim::toHex(out, 4));
    return uint8_t(call.finish(code));
}

// Methods that need a display on the port named by arg0.
template <typename Body>
unsigned char portMethod(const char *name, g_wmi_args_t *args, wmi_output_t *output, Body body)
{
    // The port check comes before the connection check: arg0 3 gives InvalidArgument, while a
    // valid but disconnected port gives NoDisplay.
    return method(name, args, output, [&](Call &call) -> uint8_t {
        HdmiPort *p = port(call);
        if (!p)
            return InvalidArgument;
        if (!p->connected)
            return NoDisplay;
        return body(call, *p);
    });
}

} // namespace

extern "C" {

int open_wmi_device(void)
{
    SimCall call("open_wmi_device");
    if (!call.ok())
        return 0;
    // A forced code is returned as the result without opening the device; success here is 1,
    // unlike the 0 of the WMI methods.
    if (const auto code = call.forced())
        return int(call.finish(*code));
    call.state().wmiOpen = true;
    return int(call.finish(1));
}

void close_wmi_device(void)
{
    SimCall call("close_wmi_device");
    if (!call.ok())
        return;
    // Closing consults no forced result and cannot fail once the state is reachable.
    call.state().wmiOpen = false;
    call.finish(0);
}

unsigned char query_ledgroup_attribute(g_wmi_args_t *args, wmi_output_t *output)
{
    return method("query_ledgroup_attribute", args, output, [](Call &call) -> uint8_t {
        // Copies LED bytes 1 to 255 to the same offsets; byte 0 of the group is not returned
        // because byte 0 of the output holds the exit code.
        std::memcpy(call.out + 1, call.state.leds.data() + 1, vesksim::ledGroupSize - 1);
        return Success;
    });
}

unsigned char get_physical_and_logical_address_on_hdmi_port(g_wmi_args_t *args, wmi_output_t *output)
{
    return portMethod("get_physical_and_logical_address_on_hdmi_port", args, output,
                      [](Call &call, HdmiPort &p) -> uint8_t {
                          call.out[1] = p.cecPhysical[0];
                          call.out[2] = p.cecPhysical[1];
                          call.out[3] = uint8_t(p.cecLogical);
                          return Success;
                      });
}

unsigned char get_EDID_info_on_hdmi_port(g_wmi_args_t *args, wmi_output_t *output)
{
    return portMethod("get_EDID_info_on_hdmi_port", args, output, [](Call &call, HdmiPort &p) -> uint8_t {
        // Copies the 128 EDID bytes from offset 0. method then overwrites out[0] with the exit
        // code, so the caller sees EDID bytes 1 to 127 at their own offsets.
        std::memcpy(call.out, p.edid.data(), p.edid.size());
        return Success;
    });
}

unsigned char get_hpd_in_out_pin_state_on_hdmi_port(g_wmi_args_t *args, wmi_output_t *output)
{
    // Uses method rather than portMethod, so a disconnected port still answers: connected gives
    // 0x10, disconnected 0x01.
    return method("get_hpd_in_out_pin_state_on_hdmi_port", args, output, [](Call &call) -> uint8_t {
        const HdmiPort *p = port(call);
        if (!p)
            return InvalidArgument;
        // Hot-plug-in state in the high nibble, hot-plug-out state in the low one.
        call.out[1] = p->connected ? 0x10 : 0x01;
        return Success;
    });
}

unsigned char get_system_hdmi_port_property(g_wmi_args_t *args, wmi_output_t *output)
{
    return method("get_system_hdmi_port_property", args, output, [](Call &call) -> uint8_t {
        uint8_t connected = 0;
        for (int i = 0; i < vesksim::hdmiPortCount; ++i)
            connected |= call.state.ports[i].connected ? uint8_t(1 << i) : 0;
        call.out[1] = vesksim::hdmiPortCount;
        call.out[2] = connected;
        call.out[3] = 0x03; // both ports support HDMI-CEC
        return Success;
    });
}

unsigned char set_display_device_power_state(g_wmi_args_t *args, wmi_output_t *output)
{
    return portMethod("set_display_device_power_state", args, output, [](Call &call, HdmiPort &p) -> uint8_t {
        // Only 0 (standby) and 1 (on) are accepted.
        if (call.args[1] > 1)
            return InvalidArgument;
        p.power = call.args[1];
        return Success;
    });
}

unsigned char get_display_device_power_state(g_wmi_args_t *args, wmi_output_t *output)
{
    return portMethod("get_display_device_power_state", args, output, [](Call &call, HdmiPort &p) -> uint8_t {
        call.out[1] = uint8_t(p.power);
        return Success;
    });
}

unsigned char switch_hdmi_display_to(g_wmi_args_t *args, wmi_output_t *output)
{
    return portMethod("switch_hdmi_display_to", args, output, [](Call &call, HdmiPort &) -> uint8_t {
        // portMethod has already checked that arg0 is 1 or 2 with a display connected, so only
        // such a port becomes the displayed one.
        call.state.displayPort = call.args[0];
        return Success;
    });
}

unsigned char set_display_device_audio_volume_state(g_wmi_args_t *args, wmi_output_t *output)
{
    return portMethod("set_display_device_audio_volume_state", args, output, [](Call &call, HdmiPort &p) -> uint8_t {
        // Accepts volumes 0 to 100 inclusive.
        if (call.args[1] > 100)
            return InvalidArgument;
        p.volume = call.args[1];
        return Success;
    });
}

unsigned char set_cec_message_passing_through_buffer(g_wmi_args_t *args, wmi_output_t *output)
{
    return method("set_cec_message_passing_through_buffer", args, output, [](Call &call) -> uint8_t {
        // All four argument bytes are kept as given, arg0 included, with no port check.
        call.state.lastCecMessage.assign(call.args, call.args + 4);
        return Success;
    });
}

unsigned char get_display_emulation_mode(wmi_output_t *output)
{
    // Reports the mode in effect, which boot takes from emulationBios;
    // set_display_emulation_for_swctrl changes only emulationBios until then.
    return method("get_display_emulation_mode", nullptr, output, [](Call &call) -> uint8_t {
        call.out[1] = uint8_t(call.state.emulationMode);
        return Success;
    });
}

unsigned char get_display_emulation_for_swctrl(g_wmi_args_t *args, wmi_output_t *output)
{
    return method("get_display_emulation_for_swctrl", args, output, [](Call &call) -> uint8_t {
        call.out[1] = uint8_t(call.state.emulationSwControl);
        call.out[2] = uint8_t(call.state.emulationBios);
        return Success;
    });
}

unsigned char set_display_emulation_for_swctrl(g_wmi_args_t *args, wmi_output_t *output)
{
    return method("set_display_emulation_for_swctrl", args, output, [](Call &call) -> uint8_t {
        // arg1: display emulation for the next boot (1 normal, 3 persistent); arg2: software-control value.
        if (call.args[1] != 1 && call.args[1] != 3)
            return InvalidArgument;
        call.state.emulationBios = call.args[1];
        // arg2 is stored without a range check.
        call.state.emulationSwControl = call.args[2];
        return Success;
    });
}

unsigned char get_platform_capability_report(g_wmi_args_t *args, wmi_output_t *output)
{
    return method("get_platform_capability_report", args, output, [](Call &call) -> uint8_t {
        const std::vector<uint8_t> &report = call.state.capabilityReport;
        // Report byte 0 is skipped because it holds the exit code, and at most bytes 1 to 255 are
        // copied; output bytes past the report's length are left as the caller had them.
        for (std::size_t i = 1; i < report.size() && i < 256; ++i)
            call.out[i] = report[i];
        return Success;
    });
}

unsigned char set_mavo_sw_control_mode(g_wmi_args_t *args, wmi_output_t *output)
{
    return method("set_mavo_sw_control_mode", args, output, [](Call &call) -> uint8_t {
        // arg1 is stored without a range check.
        call.state.controllerSwMode = call.args[1];
        return Success;
    });
}

} // extern "C"

#ifndef VESK_SIM_WITHOUT_LEDGROUP_WRITE // a build like the maker's, for tests of its absence
extern "C" {
__attribute__((visibility("default"))) unsigned char
vesk_set_ledgroup_attribute(const unsigned char *ledGroup, unsigned int length, wmi_output_t *output)
{
    // There is no argument block, so no arguments are logged and the four argument bytes read as
    // zero.
    return method("vesk_set_ledgroup_attribute", nullptr, output, [&](Call &call) -> uint8_t {
        // The length must be exactly the group size. The whole group is stored, byte 0 included,
        // though query_ledgroup_attribute never returns byte 0.
        if (!ledGroup || length != VESK_LEDGROUP_SIZE)
            return InvalidArgument;
        std::memcpy(call.state.leds.data(), ledGroup, VESK_LEDGROUP_SIZE);
        return Success;
    });
}
} // extern "C"

// The build fails if this definition's type differs from the function pointer type declared in
// vesk_ledgroup.h.
static_assert(std::is_same_v<decltype(&vesk_set_ledgroup_attribute), vesk_set_ledgroup_attribute_fn>,
              "the LED group write matches the type the service looks up");
#endif
