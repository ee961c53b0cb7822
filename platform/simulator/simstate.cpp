/*
 * Holds the simulated device state in plain form. defaultState builds the starting device,
 * serialize writes it as key=value lines, and parse reads such lines back on top of the defaults.
 * observeWatchdogExpiry and boot apply the watchdog timing and restart rules that SimCall and
 * vesk-simctl rely on. The hex helpers encode the byte fields both in the state file and for
 * display. functionNames lists the names vesk-simctl force accepts.
 */
#include "simstate.h"

#include "edidblock.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <sstream>

namespace vesksim {

namespace {

std::string cecText(const uint8_t physical[2])
{
    char text[16];
    std::snprintf(text, sizeof text, "%d.%d.%d.%d", physical[0] >> 4, physical[0] & 15, physical[1] >> 4,
                  physical[1] & 15);
    return text;
}

void parseCec(const std::string &text, uint8_t physical[2])
{
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (std::sscanf(text.c_str(), "%u.%u.%u.%u", &a, &b, &c, &d) == 4 && a < 16 && b < 16 && c < 16 && d < 16) {
        physical[0] = uint8_t(a << 4 | b);
        physical[1] = uint8_t(c << 4 | d);
    }
}

// Base 10 with no error check: "abc" gives 0 and "12x" gives 12.
long long number(const std::string &text)
{
    return std::strtoll(text.c_str(), nullptr, 10);
}

// The hex must decode to exactly N bytes; a wrong length or bad digit leaves target as it was.
template <std::size_t N>
void parseBytes(const std::string &text, std::array<uint8_t, N> &target)
{
    const std::vector<uint8_t> bytes = fromHex(text);
    if (bytes.size() == N)
        std::copy(bytes.begin(), bytes.end(), target.begin());
}

} // namespace

// Port 1 starts connected and port 2 unplugged. Each port has its own generated EDID and CEC
// addresses.
SimState defaultState()
{
    SimState state;
    state.ports[0].connected = true;
    state.ports[0].edid = makeEdid("VSK", 0x2401, 0x00010001, "VeskView 24", "VV24-0001");
    state.ports[0].cecPhysical[0] = 0x10;
    state.ports[0].cecLogical = 4;
    state.ports[0].volume = 20;
    state.ports[1].connected = false;
    state.ports[1].edid = makeEdid("SGN", 0x3201, 0x00020002, "SignBoard 32", "SB32-0002");
    state.ports[1].cecPhysical[0] = 0x20;
    state.ports[1].cecLogical = 8;
    state.ports[1].volume = 20;
    // Ports, CEC-capable ports, LED groups, watchdog, display emulation.
    state.capabilityReport = {0x00, 0x02, 0x03, 0x05, 0x01, 0x01};
    return state;
}

// Booleans stream as 0 or 1, which parse reads back with number != 0. Forced results are written
// as force.<function>=code:remaining, for example force.StopWdt=5:-1.
std::string serialize(const SimState &s)
{
    std::ostringstream out;
    out << "# Vesk simulated device; change it with vesk-simctl\n"
        << "boot_count=" << s.bootCount << '\n'
        << "wdt.open=" << s.wdtOpen << '\n'
        << "wdt.acquired_by=" << s.wdtAcquiredBy << '\n'
        << "wdt.armed=" << s.wdtArmed << '\n'
        << "wdt.timeout=" << s.wdtTimeout << '\n'
        << "wdt.last_rearm_ns=" << s.wdtLastRearmNs << '\n'
        << "wdt.stopped=" << s.wdtStopped << '\n'
        << "wdt.expired=" << s.wdtExpired << '\n'
        << "wdt.expired_at_ns=" << s.wdtExpiredAtNs << '\n'
        << "wmi.open=" << s.wmiOpen << '\n'
        << "leds=" << toHex(s.leds.data(), s.leds.size()) << '\n';
    for (int i = 0; i < hdmiPortCount; ++i) {
        const HdmiPort &port = s.ports[i];
        const std::string key = "hdmi" + std::to_string(i + 1) + '.';
        out << key << "connected=" << port.connected << '\n'
            << key << "edid=" << toHex(port.edid.data(), port.edid.size()) << '\n'
            << key << "cec_physical=" << cecText(port.cecPhysical) << '\n'
            << key << "cec_logical=" << port.cecLogical << '\n'
            << key << "power=" << port.power << '\n'
            << key << "volume=" << port.volume << '\n';
    }
    out << "display.port=" << s.displayPort << '\n'
        << "emulation.mode=" << s.emulationMode << '\n'
        << "emulation.bios=" << s.emulationBios << '\n'
        << "emulation.sw_control=" << s.emulationSwControl << '\n'
        << "controller.sw_mode=" << s.controllerSwMode << '\n'
        << "cec.last=" << toHex(s.lastCecMessage.data(), s.lastCecMessage.size()) << '\n'
        << "capability=" << toHex(s.capabilityReport.data(), s.capabilityReport.size()) << '\n';
    for (const auto &[function, result] : s.forced)
        out << "force." << function << '=' << result.code << ':' << result.remaining << '\n';
    return out.str();
}

SimState parse(const std::string &text)
{
    // Keys missing from the text keep their defaults. The capability report is cleared first, so
    // text without a capability line gives an empty report instead of the default bytes.
    SimState s = defaultState();
    s.capabilityReport.clear();
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        const std::size_t equals = line.find('=');
        // Blank lines, # comments and lines without '=' are skipped. The key ends at the first
        // '=', so a value may itself contain '='.
        if (line.empty() || line[0] == '#' || equals == std::string::npos)
            continue;
        const std::string key = line.substr(0, equals);
        const std::string value = line.substr(equals + 1);
        if (key == "boot_count")
            s.bootCount = int(number(value));
        else if (key == "wdt.open")
            s.wdtOpen = number(value) != 0;
        else if (key == "wdt.acquired_by")
            s.wdtAcquiredBy = long(number(value));
        else if (key == "wdt.armed")
            s.wdtArmed = number(value) != 0;
        else if (key == "wdt.timeout")
            s.wdtTimeout = int(number(value));
        else if (key == "wdt.last_rearm_ns")
            s.wdtLastRearmNs = number(value);
        else if (key == "wdt.stopped")
            s.wdtStopped = number(value) != 0;
        else if (key == "wdt.expired")
            s.wdtExpired = number(value) != 0;
        else if (key == "wdt.expired_at_ns")
            s.wdtExpiredAtNs = number(value);
        else if (key == "wmi.open")
            s.wmiOpen = number(value) != 0;
        else if (key == "leds")
            parseBytes(value, s.leds);
        else if (key == "display.port")
            s.displayPort = int(number(value));
        else if (key == "emulation.mode")
            s.emulationMode = int(number(value));
        else if (key == "emulation.bios")
            s.emulationBios = int(number(value));
        else if (key == "emulation.sw_control")
            s.emulationSwControl = int(number(value));
        else if (key == "controller.sw_mode")
            s.controllerSwMode = int(number(value));
        else if (key == "cec.last")
            s.lastCecMessage = fromHex(value);
        else if (key == "capability")
            s.capabilityReport = fromHex(value);
        else if (key.compare(0, 6, "force.") == 0) {
            // number stops at the colon, so "5:2" gives code 5 and remaining 2. Without a colon,
            // remaining is -1, which means forced until cleared.
            ForcedResult forced;
            forced.code = int(number(value));
            const std::size_t colon = value.find(':');
            forced.remaining = colon == std::string::npos ? -1 : int(number(value.substr(colon + 1)));
            s.forced[key.substr(6)] = forced;
        } else if (key.size() > 6 && key.compare(0, 4, "hdmi") == 0 && key[5] == '.') {
            // Port 1 maps to index 0. A digit outside the known ports skips the line.
            const int index = key[4] - '1';
            if (index < 0 || index >= hdmiPortCount)
                continue;
            HdmiPort &port = s.ports[index];
            const std::string field = key.substr(6);
            if (field == "connected")
                port.connected = number(value) != 0;
            else if (field == "edid")
                parseBytes(value, port.edid);
            else if (field == "cec_physical")
                parseCec(value, port.cecPhysical);
            else if (field == "cec_logical")
                port.cecLogical = int(number(value));
            else if (field == "power")
                port.power = int(number(value));
            else if (field == "volume")
                port.volume = int(number(value));
        }
    }
    return s;
}

// Expiry is judged only while armed and not yet expired. It is latched with the deadline as its
// time, not the time it was noticed. A re-arm at 1e9 ns with a 30 s time-out has a deadline of
// 31e9 ns, so an observation at 31.5e9 ns records 31e9. At exactly the deadline it has not expired
// yet.
void observeWatchdogExpiry(SimState &state, int64_t nowNs)
{
    if (!state.wdtArmed || state.wdtExpired)
        return;
    const int64_t deadline = state.wdtLastRearmNs + int64_t(state.wdtTimeout) * 1000000000;
    if (nowNs > deadline) {
        state.wdtExpired = true;
        state.wdtExpiredAtNs = deadline;
    }
}

// Clears watchdog, WMI, LEDs and the display switch, and counts the boot. Ports, EDIDs, forced
// results, software control settings, the last CEC message and the capability report carry over.
void boot(SimState &state)
{
    ++state.bootCount;
    state.wdtOpen = false;
    state.wdtAcquiredBy = 0;
    state.wdtArmed = false;
    state.wdtTimeout = 0;
    state.wdtLastRearmNs = 0;
    state.wdtStopped = false;
    state.wdtExpired = false;
    state.wdtExpiredAtNs = 0;
    state.wmiOpen = false;
    state.leds.fill(0);
    state.displayPort = 1;
    // The mode stored for the BIOS, such as vesk-simctl emulation sets, becomes the active mode
    // only here.
    state.emulationMode = state.emulationBios;
}

int64_t monotonicNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// Lower-case hexadecimal, two characters per byte.
std::string toHex(const uint8_t *bytes, std::size_t size)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(size * 2);
    for (std::size_t i = 0; i < size; ++i) {
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 15];
    }
    return text;
}

// Accepts both letter cases. Odd length or any non-hex character returns an empty vector, and so
// does empty input. Callers such as loadEdidFile and parseBytes therefore treat an empty result as
// unusable.
std::vector<uint8_t> fromHex(const std::string &text)
{
    const auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    };
    std::vector<uint8_t> bytes;
    if (text.size() % 2)
        return {};
    for (std::size_t i = 0; i < text.size(); i += 2) {
        const int high = digit(text[i]);
        const int low = digit(text[i + 1]);
        if (high < 0 || low < 0)
            return {};
        bytes.push_back(uint8_t(high << 4 | low));
    }
    return bytes;
}

// Built once on first use; vesk-simctl force checks each name against this list.
const std::vector<std::string> &functionNames()
{
    static const std::vector<std::string> names = {"OpenWdtDevice",
                                                   "CloseWdtDevice",
                                                   "AcquireWdt",
                                                   "ReleaseWdt",
                                                   "GetWdtStatus",
                                                   "ReloadAndStartWdt",
                                                   "StopWdt",
                                                   "open_wmi_device",
                                                   "query_ledgroup_attribute",
                                                   "get_physical_and_logical_address_on_hdmi_port",
                                                   "get_EDID_info_on_hdmi_port",
                                                   "get_hpd_in_out_pin_state_on_hdmi_port",
                                                   "get_system_hdmi_port_property",
                                                   "set_display_device_power_state",
                                                   "get_display_device_power_state",
                                                   "switch_hdmi_display_to",
                                                   "set_display_device_audio_volume_state",
                                                   "set_cec_message_passing_through_buffer",
                                                   "get_display_emulation_mode",
                                                   "get_display_emulation_for_swctrl",
                                                   "set_display_emulation_for_swctrl",
                                                   "get_platform_capability_report",
                                                   "set_mavo_sw_control_mode",
                                                   "vesk_set_ledgroup_attribute"};
    return names;
}

} // namespace vesksim
