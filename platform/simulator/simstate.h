#pragma once

// The simulated device that the watchdog and WMI simulators and vesk-simctl share.
// It lives as text ("key=value" lines) in the file "state" of the state directory.

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace vesksim {

inline constexpr int hdmiPortCount = 2;
inline constexpr std::size_t edidSize = 128;
inline constexpr std::size_t ledGroupSize = 256;

struct HdmiPort {
    bool connected = false;
    std::array<uint8_t, edidSize> edid{};
    uint8_t cecPhysical[2] = {0, 0}; // a.b.c.d as two bytes 0xab, 0xcd
    int cecLogical = 0;
    int power = 1; // 0 standby, 1 on
    int volume = 0;
};

// A result that a function returns instead of doing its work.
struct ForcedResult {
    int code = 0;
    int remaining = -1; // calls still affected; -1 until cleared
};

struct SimState {
    int bootCount = 0;

    bool wdtOpen = false;
    long wdtAcquiredBy = 0; // process holding the watchdog, 0 none
    bool wdtArmed = false;
    int wdtTimeout = 0;         // seconds
    int64_t wdtLastRearmNs = 0; // CLOCK_MONOTONIC
    bool wdtStopped = false;    // stopped on request since it was last armed
    bool wdtExpired = false;    // it ran out while armed: a real machine would have rebooted
    int64_t wdtExpiredAtNs = 0;

    bool wmiOpen = false;
    std::array<uint8_t, ledGroupSize> leds{};
    HdmiPort ports[hdmiPortCount];
    int displayPort = 1;   // the port the display shows
    int emulationMode = 1; // display emulation in effect: 1 normal, 3 persistent
    int emulationBios = 1; // stored by the BIOS, in effect after the next boot
    int emulationSwControl = 0;
    int controllerSwMode = 0;
    std::vector<uint8_t> lastCecMessage;
    std::vector<uint8_t> capabilityReport;

    std::map<std::string, ForcedResult> forced; // by exported function name
};

SimState defaultState();
std::string serialize(const SimState &state);
SimState parse(const std::string &text);

// Latches the expiry of an armed watchdog whose time ran out before nowNs.
void observeWatchdogExpiry(SimState &state, int64_t nowNs);

// Brings the device up again: BIOS display emulation takes effect, the watchdog
// and the LEDs start from scratch.
void boot(SimState &state);

int64_t monotonicNs();

std::string toHex(const uint8_t *bytes, std::size_t size);
// Empty vector when the text is not whole hexadecimal bytes.
std::vector<uint8_t> fromHex(const std::string &text);

// Every function of the two libraries, for forced results.
const std::vector<std::string> &functionNames();

} // namespace vesksim
