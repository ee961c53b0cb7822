#pragma once

// Records of one firmware (WMI) method call. They are plain C layouts because the
// maker's WMI library takes them by pointer, and they travel unchanged inside
// local IPC messages.

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// The four one-byte arguments of one method call.
typedef struct g_wmi_args_t {
    uint8_t arg0; // for the HDMI-port methods: the port, 1 or 2
    uint8_t arg1;
    uint8_t arg2;
    uint8_t arg3;
} g_wmi_args_t;

#define WMI_OUTPUT_SIZE 256

// The result block of one method call; byte 0 is the method's exit code (0 = success).
typedef struct wmi_output_t {
    uint8_t bytes[WMI_OUTPUT_SIZE];
} wmi_output_t;

#ifdef __cplusplus
}

static_assert(sizeof(g_wmi_args_t) == 4, "g_wmi_args_t is 4 bytes on the wire");
static_assert(sizeof(wmi_output_t) == 256, "wmi_output_t is 256 bytes on the wire");

#include <QMetaType>
#include <QString>

// Firmware method ids.
enum WMI_METHOD_ID : int {
    GET_QUERY_LED_GROUP_ATTRIBUTE = 101,
    SET_UPDATE_LED_GROUP_ATTRIBUTE = 102,
    GET_ADDRESS_ON_HDMI_PORT_ID = 201,
    GET_EDID_INFO_ON_HDMI_PORT_ID = 202,
    GET_HPD_STATUS_ON_HDMI_PORT_ID = 203,
    GET_SYSTEM_HDMI_PORT_PROPERTY_ID = 204,
    SET_DISPLAY_DEVICE_POWER_STATE_ID = 205,
    GET_DISPLAY_DEVICE_POWER_STATE_ID = 206,
    SWITCH_HDMI_DISPLAY_DEVICE_TO_ID = 207,
    SET_DISPLAY_DEVICE_AUDIO_VOLUME_STATE_ID = 208,
    CEC_MESSAGE_PASSING_THROUGH = 209,
    GET_DISPLAY_EMULATION_MODE_ID = 501,
    GET_DISPLAY_EMULATION_FOR_SWCTRL = 505,
    SET_DISPLAY_EMULATION_FOR_SWCTRL = 506,
    PLATFORM_CAPABILITY_REPORT = 601,
    SET_MAVO_CONTROLLER_MODE_SW = 604,
};

// The method's name as log lines print it; empty for an unknown id.
QString wmiMethodName(int methodId);

Q_DECLARE_METATYPE(g_wmi_args_t)
Q_DECLARE_METATYPE(wmi_output_t)
#endif
