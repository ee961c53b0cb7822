#pragma once

#include "failover/vyxdetail.h"
#include "protocol/failoverrecords.h"

#include <QList>
#include <QString>

#include <cstddef>
#include <optional>

// The rules behind the Player Failover page, as pure functions over small records:
// which device is this player, what the pairing table says about each pairing, and
// how heartbeat records and network ticks change it.
namespace failoverpage {

// A key field as text: its bytes up to the first zero byte, decoded from UTF-8 and trimmed.
QString keyText(const char *field, std::size_t fieldSize);

template <std::size_t N>
QString keyText(const char (&field)[N])
{
    return keyText(field, N);
}

// Two key fields name the same player: equal texts (case-sensitive), neither empty.
template <std::size_t N, std::size_t M>
bool sameKey(const char (&left)[N], const char (&right)[M])
{
    const QString leftText = keyText(left);
    return !leftText.isEmpty() && leftText == keyText(right);
}

// The entry of the device list at this device's address; of several, the last one.
std::optional<VYXDetail> findOwnDevice(const QList<VYXDetail> &devices, quint32 ownAddress);

// A fresh pairing table, one entry per paired entry in the same order: both keys, the
// address of the (last) device whose unique id is the entry's SelfVyxKey (0 when none),
// status 1 for this player's own pairing, and for every other pairing the status it had,
// so that a redraw does not show a partner as lost until the next heartbeat records.
QList<PairedInfoStruct> updatePairedVYXInfo(const QList<PairedInfoStruct> &paired, const QList<VYXDetail> &devices,
                                            const VYXDetail &ownDevice);

// Every entry whose SelfVyxKey matches a record's is replaced by the whole record.
// Records that match nothing change nothing.
QList<PairedInfoStruct> mergeHeartBeatRecords(QList<PairedInfoStruct> paired, const QList<PairedInfoStruct> &records);

// This player's own pairing marked up or down; addresses and keys stay.
QList<PairedInfoStruct> setOwnPairingStatus(QList<PairedInfoStruct> paired, const VYXDetail &ownDevice,
                                            HeartBeatState status);

// The status of the entry at index when the list holds this player's own pairing, else 0
// (also for an index outside the list).
int getSelfVYXKeyStatus(const QList<PairedInfoStruct> &paired, int index, const VYXDetail &ownDevice);

} // namespace failoverpage
