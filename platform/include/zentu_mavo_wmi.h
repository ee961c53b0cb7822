#pragma once

// The maker's WMI library (libzentu_mavo_wmi.so.1) as the service calls it. Every
// method takes the four argument bytes and a 256-byte result block (byte 0 is the
// method's exit code) and returns its own exit code; the record layouts are those of
// common/protocol/wmirecords.h.

#ifndef ZENTU_MAVO_API
#define ZENTU_MAVO_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

struct g_wmi_args_t;
struct wmi_output_t;

// Non-zero when the WMI device could be opened.
ZENTU_MAVO_API int open_wmi_device(void);
ZENTU_MAVO_API void close_wmi_device(void);

ZENTU_MAVO_API unsigned char query_ledgroup_attribute(struct g_wmi_args_t *args, struct wmi_output_t *output);
ZENTU_MAVO_API unsigned char get_physical_and_logical_address_on_hdmi_port(struct g_wmi_args_t *args,
                                                                           struct wmi_output_t *output);
ZENTU_MAVO_API unsigned char get_EDID_info_on_hdmi_port(struct g_wmi_args_t *args, struct wmi_output_t *output);
ZENTU_MAVO_API unsigned char get_hpd_in_out_pin_state_on_hdmi_port(struct g_wmi_args_t *args,
                                                                   struct wmi_output_t *output);
ZENTU_MAVO_API unsigned char get_system_hdmi_port_property(struct g_wmi_args_t *args, struct wmi_output_t *output);
ZENTU_MAVO_API unsigned char set_display_device_power_state(struct g_wmi_args_t *args, struct wmi_output_t *output);
ZENTU_MAVO_API unsigned char get_display_device_power_state(struct g_wmi_args_t *args, struct wmi_output_t *output);
ZENTU_MAVO_API unsigned char switch_hdmi_display_to(struct g_wmi_args_t *args, struct wmi_output_t *output);
ZENTU_MAVO_API unsigned char set_display_device_audio_volume_state(struct g_wmi_args_t *args,
                                                                   struct wmi_output_t *output);
ZENTU_MAVO_API unsigned char set_cec_message_passing_through_buffer(struct g_wmi_args_t *args,
                                                                    struct wmi_output_t *output);
ZENTU_MAVO_API unsigned char get_display_emulation_mode(struct wmi_output_t *output);
ZENTU_MAVO_API unsigned char get_display_emulation_for_swctrl(struct g_wmi_args_t *args, struct wmi_output_t *output);
ZENTU_MAVO_API unsigned char set_display_emulation_for_swctrl(struct g_wmi_args_t *args, struct wmi_output_t *output);
ZENTU_MAVO_API unsigned char get_platform_capability_report(struct g_wmi_args_t *args, struct wmi_output_t *output);
ZENTU_MAVO_API unsigned char set_mavo_sw_control_mode(struct g_wmi_args_t *args, struct wmi_output_t *output);

#ifdef __cplusplus
}
#endif
