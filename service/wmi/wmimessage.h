#pragma once

#include "protocol/wmirecords.h"

#include <QtGlobal>

namespace WmiC {

// Queue priorities of firmware calls; a smaller value is served first.
enum PriorityConstants : int {
    PRIORITY_URGENT = 1,      // never remapped, never merged with a pending call
    PRIORITY_APPLICATION = 2, // a request of the monitoring application
    PRIORITY_SWITCH_TO_PORT_2 = 3,
    PRIORITY_EDID_PORT_1 = 4,
    PRIORITY_EDID_PORT_2 = 5,
    PRIORITY_SWITCH_TO_PORT_1 = 6,
    PRIORITY_HOT_PLUG_PORT_1 = 7,
    PRIORITY_HOT_PLUG_PORT_2 = 8,
};

// One queued firmware call; the output block starts zero-filled.
struct WMIMessage {
    int priority = PRIORITY_URGENT;
    int serviceCall = 0; // 1: the service's own call, its result is handled here; 0: the result is sent out
    int methodId = 0;
    g_wmi_args_t args{};
    wmi_output_t output{};
    // Place in the queue, set by the queue: the priority, or that of a pending call this
    // one was queued to wait behind.
    int rank = PRIORITY_URGENT;
    quint64 sequence = 0; // arrival order, serves equal ranks first come first
};

// Heap order: the smallest rank on top, equal ranks in arrival order.
struct CompareWmiPriority {
    bool operator()(const WMIMessage &a, const WMIMessage &b) const
    {
        if (a.rank != b.rank)
            return a.rank > b.rank;
        return a.sequence > b.sequence;
    }
};

} // namespace WmiC
