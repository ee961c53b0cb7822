/*
 * Holds the single LED group buffer. A shared instance is created on first use, and its
 * constructor writes the fixed header and the fixed bytes of each group. Each setter is
 * range-checked and changes one value byte under bufferMutex. getLEDBytes copies all bufferSize
 * bytes for the firmware write.
 */
#include "leddata.h"

#include "protocol/ledrecords.h"

#include <mutex>

namespace {

// One LED group: its group id at +0, two fixed bytes at +3 and +10, the value at +12.
struct LedGroupLayout {
    int start;
    quint16 groupId;
    unsigned char kind;   // at +3
    unsigned char marker; // at +10
};

constexpr LedGroupLayout ledGroups[] = {
    {16, 0x8009, 3, 0xA0},  // power LED A
    {76, 0x800B, 4, 0xA2},  // heartbeat LED C
    {106, 0x800C, 2, 0xA3}, // LAN#1
    {136, 0x800D, 2, 0xA4}, // LAN#2
    {166, 0x800E, 2, 0xA5}, // WireLess#
};

// One upper bound shared by both port setters and the wireless setter.
constexpr unsigned char portLedHighest = LAN_SERVERS_DISAGREE;

} // namespace

std::shared_ptr<LEDData> LEDData::m_pInstance;

std::shared_ptr<LEDData> LEDData::getInst()
{
    static std::mutex instanceMutex;
    std::lock_guard<std::mutex> lock(instanceMutex);
    // The mutex ensures a single instance is created when the main thread and the WMI worker ask
    // for it at the same time.
    if (!m_pInstance)
        m_pInstance = std::make_shared<LEDData>();
    return m_pInstance;
}

LEDData::LEDData()
{
    // The buffer header as the firmware expects it.
    buffer[0] = 0x01;
    buffer[4] = 0x01;
    buffer[5] = 0x05;
    buffer[7] = 0x3D;
    for (const LedGroupLayout &group : ledGroups) {
        // Each group id is stored low byte first; for example, 0x8009 at start 16 puts 0x09 at 16
        // and 0x80 at 17.
        buffer[group.start] = static_cast<unsigned char>(group.groupId & 0xff);
        buffer[group.start + 1] = static_cast<unsigned char>(group.groupId >> 8);
        buffer[group.start + 3] = group.kind;
        buffer[group.start + 10] = group.marker;
    }
}

QByteArray LEDData::getLEDBytes() const
{
    QMutexLocker lock(&bufferMutex);
    // A deep copy is taken under the lock, so the worker sends one consistent snapshot while
    // setters go on changing the buffer.
    return QByteArray(reinterpret_cast<const char *>(buffer.data()), bufferSize);
}

void LEDData::setByte(int offset, unsigned char value, unsigned char lowest, unsigned char highest)
{
    // Checked before locking; an out-of-range value returns without touching the buffer.
    if (value < lowest || value > highest)
        return;
    QMutexLocker lock(&bufferMutex);
    buffer[offset] = value;
}

void LEDData::setPowerLed_A(unsigned char value)
{
    setByte(LedByte::POWER_LED_A, value, PowerLed::ALL_APPLICATIONS_WELL, PowerLed::APPLICATION_HANGS);
}

void LEDData::setHeartbeatLed_C(unsigned char value)
{
    setByte(LedByte::HEARTBEAT_LED_C, value, LED_OFF, LED_RED);
}

void LEDData::setEthernetPortLed_1(unsigned char value)
{
    setByte(LedByte::LAN_PORT_1, value, LAN_NO_LINK, portLedHighest);
}

void LEDData::setEthernetPortLed_2(unsigned char value)
{
    setByte(LedByte::LAN_PORT_2, value, LAN_NO_LINK, portLedHighest);
}

void LEDData::setWireslessLed(unsigned char value)
{
    setByte(LedByte::WIRELESS_PORT, value, LAN_NO_LINK, portLedHighest);
}

unsigned char LEDData::getHeartbeatLedColor() const
{
    QMutexLocker lock(&bufferMutex);
    const unsigned char colour = buffer[LedByte::HEARTBEAT_LED_C];
    // Any stored value outside LED_NORMAL..LED_RED is reported as LED_OFF.
    return colour >= LED_NORMAL && colour <= LED_RED ? colour : static_cast<unsigned char>(LED_OFF);
}
