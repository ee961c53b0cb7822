#pragma once

// A project-only export of the simulated WMI library: the maker's library can read
// the LED group attribute but offers no way to write it. The service looks the
// function up at run time and treats its absence as "not supported".

#ifdef __cplusplus
extern "C" {
#endif

struct wmi_output_t;

#define VESK_LEDGROUP_WRITE_SYMBOL "vesk_set_ledgroup_attribute"
#define VESK_LEDGROUP_SIZE 256

// Hands the whole LED group buffer (length must be VESK_LEDGROUP_SIZE) to the
// firmware. Returns the exit code (0 = success), also written to output byte 0.
typedef unsigned char (*vesk_set_ledgroup_attribute_fn)(const unsigned char *ledGroup, unsigned int length,
                                                        struct wmi_output_t *output);

#ifdef __cplusplus
}
#endif
