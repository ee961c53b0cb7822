#pragma once

// Which announcements a receiver takes. Announcements are not authenticated, and the
// address a player announces is where commands for it go; so an announcement is taken
// only when it arrived over IPv4 from that very address and names its player by a
// VyxUid. Both programs read the groups through these rules, so they cannot drift apart.

#include "configtoolrecord.h"
#include "failoverrecords.h"

#include <QHostAddress>

class RateLimitedLog;

namespace announcement {

// A player has two HDMI ports and announces one display string for each; more are not kept
// (so the service's whole device list always fits one local IPC datagram).
inline constexpr int MAX_DISPLAY_STRINGS = 2;

// A type-1 or type-2 announcement: whether to take it. Display strings past
// MAX_DISPLAY_STRINGS are removed from the record. Every refusal and cut is logged;
// with a drop log, refusals and cuts are logged at its bounded rate per sender.
bool acceptDevice(ConfigVYXDetail &device, const QHostAddress &source, RateLimitedLog *dropLog = nullptr);

// A type-3 announcement: whether to take it. Its address is the announcing player's,
// SelfVyxKey must be a VyxUid and PairedVYXKey one or empty (no partner known yet).
bool acceptHeartbeatDetails(const PairedInfoStruct &status, const QHostAddress &source,
                            RateLimitedLog *dropLog = nullptr);

// A type-4 announcement: whether to take it. Its address is the announcing player's and its key
// a VyxUid.
bool acceptToolDetails(const ConfigToolRecord &record, const QHostAddress &source, RateLimitedLog *dropLog = nullptr);

} // namespace announcement
