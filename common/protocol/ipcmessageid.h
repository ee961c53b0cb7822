#pragma once

#include "veskversion.h"

#include <QtGlobal>

// Message ids of the local IPC (service <-> monitoring application) and of the
// configuration-tool channel. The high hexadecimal digit names the group.
enum IPC_MESSAGE_ID : quint32 {
    GET_SERVICE_VERSION = 0x10000004,

    ADVANCED_SETTING_CHANGE = 0x30000002,
    PLAYER_FAILOVER_SETTING_CHANGE = 0x30000005,
    DISABLE_WATCHDOG_TIMER = 0x30000006,

    GET_VYX_LIST = 0x40000001,
    GET_HEARTBEAT_SENDER_LIST = 0x40000002,
    GET_HEARTBEAT_MONITOR_LIST = 0x40000003,

    INVOKE_WMI_CALL = 0x50000001,
    SERVICE_HEARTBEAT = 0x50000002,
    NETWORK_CONNECTION_DOWN = 0x50000003,
    INCORRECT_CONNECTION = 0x50000004,
    INVOKE_LED_WMI_CALL = 0x50000005,

    FETCH_PRIMARY_DISPLAY_DEVICE = 0x60000001,
    SET_PRIMARY_DISPLAY_DEVICE = 0x60000002,

    MANAGE_HDMI_PORT = 0x90000001,
    SECOND_PORT_CONNECTED = 0x90000002,
    PRIMARY_EDID = 0x90000003,
    SECOND_PORT_DISCONNECTED = 0x90000004,
    SECONDARY_EDID = 0x90000005,
    CONFIGURATION_STATE = 0x90000006,
    VYX_STATE = 0x90000007,
    COMPATIBILITY_CHECK = 0x90000008,
    PAIRED_INFO = 0x90000009,
};

// The service's version text as the version reply carries it (no terminator on the wire).
inline constexpr auto &SERVICE_VERSION = VESK_VERSION;
static_assert(sizeof(SERVICE_VERSION) - 1 <= 23, "the version constant holds at most 23 characters");

// Fixed UDP ports of the suite.
namespace vesk::ports {
inline constexpr quint16 serviceIpc = 9080;     // the service listens, the application sends
inline constexpr quint16 applicationIpc = 9081; // the application listens, the service sends
inline constexpr quint16 heartbeat = 9083;
inline constexpr quint16 configToolCommand = 9088;
inline constexpr quint16 configToolReply = 9089;
inline constexpr quint16 multicast = 45454;
} // namespace vesk::ports
