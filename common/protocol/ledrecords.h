#pragma once

#include <QMetaType>

// Offsets of the LED value bytes in the LED buffer; requests carry them as byteNumber.
namespace LedByte {
inline constexpr int POWER_LED_A = 28;
inline constexpr int HEARTBEAT_LED_C = 88;
inline constexpr int LAN_PORT_1 = 118;
inline constexpr int LAN_PORT_2 = 148;
inline constexpr int WIRELESS_PORT = 178;
} // namespace LedByte

// Values of the power LED A.
namespace PowerLed {
inline constexpr int ALL_APPLICATIONS_WELL = 1;
inline constexpr int APPLICATION_HANGS = 2;
} // namespace PowerLed

// Colour of the heartbeat LED C.
enum LED_COLOR : int {
    LED_OFF = 0,
    LED_NORMAL = 1,
    LED_AMBER = 2,
    LED_RED = 3,
};

// Value sent for a network-port LED.
enum LAN_LED_COLOR : qint32 {
    LAN_NO_LINK = 0,
    LAN_SERVER_NOT_CONFIRMED = 1,
    LAN_ALL_REACHABLE = 2,
    LAN_SERVERS_DISAGREE = 3,
};

// A network port's LED.
enum CORRESPONDING_LED : int {
    LAN_PORT_1_LED = 0,
    LAN_PORT_2_LED = 1,
    WIFI_PORT_LED = 2,
};

inline constexpr char LANPORT_1[] = "LAN#1";
inline constexpr char LANPORT_2[] = "LAN#2";
inline constexpr char WIFIPORT[] = "WireLess#";

Q_DECLARE_METATYPE(LED_COLOR)
