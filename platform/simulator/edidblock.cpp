/*
 * Builds and reads 128-byte EDID base blocks for the simulated HDMI ports. makeEdid fills the
 * fixed fields and packs the maker letters. It then writes four 18-byte descriptors (timing,
 * serial text, monitor name, range limits) and closes with a checksum byte. describeEdid checks
 * the header and checksum, undoes the maker packing and pulls the two text descriptors back out
 * through textDescriptor. Both sides share the header and tag constants, so a block from makeEdid
 * reads back with a valid header and checksum.
 */
#include "edidblock.h"

#include <algorithm>
#include <cstring>

namespace vesksim {

namespace {

constexpr uint8_t header[8] = {0x00, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x00};
constexpr uint8_t monitorNameTag = 0xfc;
constexpr uint8_t serialTextTag = 0xff;
// The four 18-byte descriptor slots. The last one ends at byte 125, just before the checksum byte
// 127.
constexpr std::size_t descriptorOffsets[4] = {54, 72, 90, 108};

// Puts at most 13 characters from byte 5. A shorter text ends in 0x0a and is padded with spaces to
// byte 17. A text of 13 or more characters fills the field with no terminator. For "VeskView 24"
// (11 characters), bytes 5-15 hold the text, byte 16 is 0x0a and byte 17 is a space.
void putTextDescriptor(uint8_t *descriptor, uint8_t tag, const std::string &text)
{
    std::memset(descriptor, 0, 18);
    descriptor[3] = tag;
    const std::size_t length = std::min<std::size_t>(text.size(), 13);
    std::memcpy(descriptor + 5, text.data(), length);
    if (length < 13) {
        descriptor[5 + length] = 0x0a;
        std::fill(descriptor + 6 + length, descriptor + 18, 0x20);
    }
}

// Uses the first slot whose bytes 0-2 and 4 are zero and whose byte 3 is the tag. It returns the
// text up to the first 0x0a, or the whole 13-byte field. It returns empty when no slot matches.
std::string textDescriptor(const uint8_t *block, uint8_t tag)
{
    for (std::size_t offset : descriptorOffsets) {
        const uint8_t *d = block + offset;
        if (d[0] == 0 && d[1] == 0 && d[2] == 0 && d[3] == tag && d[4] == 0) {
            const uint8_t *end = std::find(d + 5, d + 18, 0x0a);
            return std::string(reinterpret_cast<const char *>(d + 5), end - (d + 5));
        }
    }
    return {};
}

} // namespace

std::array<uint8_t, 128> makeEdid(const std::string &maker, uint16_t productCode, uint32_t serialNumber,
                                  const std::string &name, const std::string &serialText)
{
    std::array<uint8_t, 128> e{};
    std::memcpy(e.data(), header, sizeof header);
    // Each letter becomes its offset from '@', kept to five bits and shifted in from the right;
    // missing letters count as 'A'. "VSK" gives 22, 19 and 11, so id is 0x5A6B, stored high byte
    // first.
    uint16_t id = 0;
    for (std::size_t i = 0; i < 3; ++i) {
        const char letter = i < maker.size() ? maker[i] : 'A';
        id = uint16_t(id << 5 | ((letter - '@') & 31));
    }
    e[8] = uint8_t(id >> 8);
    e[9] = uint8_t(id);
    // The product code and the numeric serial are stored low byte first.
    e[10] = uint8_t(productCode);
    e[11] = uint8_t(productCode >> 8);
    for (int i = 0; i < 4; ++i)
        e[12 + i] = uint8_t(serialNumber >> (8 * i));
    e[16] = 12; // week
    e[17] = 2024 - 1990;
    e[18] = 1;
    e[19] = 4;
    e[20] = 0xa2; // digital input, 8 bits per colour, HDMI-a
    e[21] = 53;   // 53 x 30 cm
    e[22] = 30;
    e[23] = 120; // gamma 2.2
    e[24] = 0x0a;
    const uint8_t chromaticity[10] = {0xee, 0x91, 0xa3, 0x54, 0x4c, 0x99, 0x26, 0x0f, 0x50, 0x54};
    std::memcpy(e.data() + 25, chromaticity, sizeof chromaticity);
    e[35] = 0x21;
    e[36] = 0x08;
    for (int i = 38; i < 54; ++i)
        e[i] = 0x01;
    // 1920x1080 at 60 Hz.
    const uint8_t timing[18] = {0x02, 0x3a, 0x80, 0x18, 0x71, 0x38, 0x2d, 0x40, 0x58,
                                0x2c, 0x45, 0x00, 0x13, 0x2b, 0x21, 0x00, 0x00, 0x1e};
    std::memcpy(e.data() + 54, timing, sizeof timing);
    putTextDescriptor(e.data() + 72, serialTextTag, serialText);
    putTextDescriptor(e.data() + 90, monitorNameTag, name);
    const uint8_t rangeLimits[18] = {0x00, 0x00, 0x00, 0xfd, 0x00, 0x38, 0x4c, 0x1e, 0x53,
                                     0x11, 0x00, 0x0a, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20};
    std::memcpy(e.data() + 108, rangeLimits, sizeof rangeLimits);
    // Byte 127 makes all 128 bytes sum to 0 modulo 256. If the first 127 sum to 0x37 it is 0xC9;
    // if they sum to 0, uint8_t(0x100) gives 0.
    uint8_t sum = 0;
    for (int i = 0; i < 127; ++i)
        sum = uint8_t(sum + e[i]);
    e[127] = uint8_t(0x100 - sum);
    return e;
}

// Reads 128 bytes from block, so the caller must pass a full block. The summary is filled even
// when the header or checksum is invalid.
EdidSummary describeEdid(const uint8_t *block)
{
    EdidSummary summary;
    summary.headerValid = std::memcmp(block, header, sizeof header) == 0;
    uint8_t sum = 0;
    for (int i = 0; i < 128; ++i)
        sum = uint8_t(sum + block[i]);
    summary.checksumValid = sum == 0;
    const uint16_t id = uint16_t(block[8] << 8 | block[9]);
    // Reverses the packing in makeEdid: 0x5A6B splits into 22, 19 and 11 and reads "VSK". A zero
    // field shows as '@'.
    summary.maker = {char('@' + ((id >> 10) & 31)), char('@' + ((id >> 5) & 31)), char('@' + (id & 31))};
    summary.name = textDescriptor(block, monitorNameTag);
    summary.serialText = textDescriptor(block, serialTextTag);
    summary.serialNumber = uint32_t(block[12]) | uint32_t(block[13]) << 8 | uint32_t(block[14]) << 16
                           | uint32_t(block[15]) << 24;
    return summary;
}

} // namespace vesksim
