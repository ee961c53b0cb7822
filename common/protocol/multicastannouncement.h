#pragma once

// The multicast announcements players send about themselves (UDP port 45454,
// groups 239.255.43.21 and ff12::2115, TTL 1). No length field: the kind is the
// first int32 and the number of display fields follows from the datagram's length.
// Integers travel in the sender's host order.

#include "configtoolrecord.h"
#include "failoverrecords.h"

#include <QByteArray>

#include <optional>

namespace announcement {

inline constexpr char IPV4_GROUP[] = "239.255.43.21";
inline constexpr char IPV6_GROUP[] = "ff12::2115";
inline constexpr int MULTICAST_TTL = 1;

enum Type : qint32 {
    DEVICE = 1,            // vyx_multicast_message: the device without its host name
    SYSTEM_DETAILS = 2,    // vyx_multicast_systemdetails: the device with its host name
    HEARTBEAT_DETAILS = 3, // vyx_multicast_heartbeatdetails: heartbeat status of the sender's pairing
    TOOL_DETAILS = 4,      // how configuration tools left the sender (ConfigToolRecord)
};

inline constexpr qsizetype DEVICE_FIXED_SIZE = 53;
inline constexpr qsizetype SYSTEM_DETAILS_FIXED_SIZE = 86;
inline constexpr qsizetype HEARTBEAT_DETAILS_SIZE = 78;
inline constexpr qsizetype TOOL_DETAILS_SIZE = 57;
inline constexpr qsizetype DISPLAY_FIELD_SIZE = 256;

// Types 1 and 2: the fixed part, then one 256-byte field per display string (cut to
// 256 bytes, zero-filled). Type 2 adds the 33-byte host-name field.
QByteArray encodeDevice(const ConfigVYXDetail &device);
QByteArray encodeSystemDetails(const ConfigVYXDetail &device);
// Type 3, always 78 bytes: status, address, SelfVyxKey, PairedVYXKey.
QByteArray encodeHeartbeatDetails(const PairedInfoStruct &status);

// Type 4, always 57 bytes: address, running tool, commanding tool, tables' tool, pair table held,
// key. Receivers that know only types 1 to 3 pass it by.
QByteArray encodeToolDetails(const ConfigToolRecord &record);

// The type field; nothing for a datagram shorter than it.
std::optional<qint32> typeOf(const QByteArray &datagram);

// A type-1 or type-2 announcement as the sender's record: keys and host names are
// read up to the first zero byte and at most 32 bytes, display strings up to the
// first zero byte of their field; bytes after the last whole field are ignored.
// Nothing for other types or a datagram shorter than its type's fixed part.
std::optional<ConfigVYXDetail> decodeDevice(const QByteArray &datagram);

// A type-3 announcement as the sender's pairing record; keys read as in decodeDevice.
// Nothing for other types or fewer than 78 bytes; bytes after the 78th are ignored.
std::optional<PairedInfoStruct> decodeHeartbeatDetails(const QByteArray &datagram);

// A type-4 announcement; the key is read as in decodeDevice. Nothing for other types or fewer
// than 57 bytes; bytes after the 57th are ignored.
std::optional<ConfigToolRecord> decodeToolDetails(const QByteArray &datagram);

} // namespace announcement
