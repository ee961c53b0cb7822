#pragma once

// Payloads of the local IPC that carry lists.

#include "failoverrecords.h"

#include <QByteArray>
#include <QList>

#include <optional>

namespace listpayload {

inline constexpr qsizetype EDID_FIELD_SIZE = 256;
inline constexpr qsizetype DEVICE_RECORD_HEADER_SIZE = 41; // ip, EDID count, key
// The most a UDP datagram over IPv4 carries.
inline constexpr qsizetype MAX_DATAGRAM_PAYLOAD = 65507;

// Bytes of a GET_VYX_LIST payload of that many devices with that many EDID strings each.
constexpr qsizetype deviceListSize(qsizetype devices, qsizetype edidsEach)
{
    return 4 + devices * (DEVICE_RECORD_HEADER_SIZE + edidsEach * EDID_FIELD_SIZE);
}

// GET_VYX_LIST: count, then per device ip, EDID count n, key[33], n x char[256].
// An EDID string longer than its field is not copied (the field stays zero).
QByteArray encodeDeviceList(const QList<ConfigVYXDetail> &devices);
// Nothing when the payload is shorter than its count and records say.
std::optional<QList<ConfigVYXDetail>> decodeDeviceList(const QByteArray &payload);
// The devices up to the first record that does not fit the payload or announces a
// negative EDID count; empty when the payload holds no count or the count is below 1.
QList<ConfigVYXDetail> decodeLeadingDeviceRecords(const QByteArray &payload);

// GET_HEARTBEAT_SENDER_LIST: dataSize / 4 IPv4 addresses in host order.
QByteArray encodeAddressList(const QList<int> &addresses);
QList<int> decodeAddressList(const QByteArray &payload);

// GET_HEARTBEAT_MONITOR_LIST and PAIRED_INFO: dataSize / 76 records; a remainder is ignored.
QByteArray encodePairingList(const QList<PairedInfoStruct> &pairs);
QList<PairedInfoStruct> decodePairingList(const QByteArray &payload);

} // namespace listpayload
