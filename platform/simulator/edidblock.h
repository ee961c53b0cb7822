#pragma once

// EDID base blocks (VESA E-EDID 1.4) for the simulated displays.

#include <array>
#include <cstdint>
#include <string>

namespace vesksim {

// A 128-byte base block with the three-letter maker id, product code, numeric
// serial, a monitor-name descriptor and a serial-text descriptor (each at most 13
// characters), and a valid checksum.
std::array<uint8_t, 128> makeEdid(const std::string &maker, uint16_t productCode, uint32_t serialNumber,
                                  const std::string &name, const std::string &serialText);

struct EdidSummary {
    bool headerValid = false;
    bool checksumValid = false;
    std::string maker;      // three letters
    std::string name;       // monitor-name descriptor, empty when absent
    std::string serialText; // serial descriptor, empty when absent
    uint32_t serialNumber = 0;
};

EdidSummary describeEdid(const uint8_t *block);

} // namespace vesksim
