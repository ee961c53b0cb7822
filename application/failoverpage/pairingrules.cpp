/*
 * Pure functions over the pairing table that return new lists or values. Keys compare as trimmed
 * text, device lists give the own device and each pairing's address, heartbeat records overwrite
 * entries by SelfVyxKey, and the own entry's status can be forced.
 */
#include "pairingrules.h"

#include <cstring>

namespace failoverpage {

QString keyText(const char *field, std::size_t fieldSize)
{
    // For a four-byte field holding A, B, zero, C the text is AB; with no zero byte the whole
    // field counts.
    const void *end = std::memchr(field, '\0', fieldSize);
    const std::size_t length = end ? std::size_t(static_cast<const char *>(end) - field) : fieldSize;
    return QString::fromUtf8(field, qsizetype(length)).trimmed();
}

std::optional<VYXDetail> findOwnDevice(const QList<VYXDetail> &devices, quint32 ownAddress)
{
    std::optional<VYXDetail> own;
    for (const VYXDetail &device : devices) {
        // There is no break, so of two devices at the address the later one is kept.
        if (quint32(device.ipv4) == ownAddress)
            own = device;
    }
    return own;
}

QList<PairedInfoStruct> updatePairedVYXInfo(const QList<PairedInfoStruct> &paired, const QList<VYXDetail> &devices,
                                            const VYXDetail &ownDevice)
{
    QList<PairedInfoStruct> fresh;
    fresh.reserve(paired.size());
    for (const PairedInfoStruct &entry : paired) {
        PairedInfoStruct next;
        std::memcpy(next.PairedVYXKey, entry.PairedVYXKey, VYX_KEY_LENGTH);
        std::memcpy(next.SelfVyxKey, entry.SelfVyxKey, VYX_KEY_LENGTH);
        for (const VYXDetail &device : devices) {
            // Here too the last device carrying the key gives the address.
            if (sameKey(device.uniqueId, entry.SelfVyxKey))
                next.ip = quint32(device.ipv4);
        }
        next.status = sameKey(ownDevice.uniqueId, entry.SelfVyxKey) ? HEARTBEAT_ALIVE : entry.status;
        fresh.append(next);
    }
    return fresh;
}

QList<PairedInfoStruct> mergeHeartBeatRecords(QList<PairedInfoStruct> paired, const QList<PairedInfoStruct> &records)
{
    for (const PairedInfoStruct &record : records) {
        for (PairedInfoStruct &entry : paired) {
            // Each matching entry takes the whole record, address included; of several records
            // with one key, the later one is what remains.
            if (sameKey(entry.SelfVyxKey, record.SelfVyxKey))
                entry = record;
        }
    }
    return paired;
}

QList<PairedInfoStruct> setOwnPairingStatus(QList<PairedInfoStruct> paired, const VYXDetail &ownDevice,
                                            HeartBeatState status)
{
    for (PairedInfoStruct &entry : paired) {
        if (sameKey(ownDevice.uniqueId, entry.SelfVyxKey))
            entry.status = status;
    }
    return paired;
}

int getSelfVYXKeyStatus(const QList<PairedInfoStruct> &paired, int index, const VYXDetail &ownDevice)
{
    if (index < 0 || index >= paired.size())
        return 0;
    for (const PairedInfoStruct &entry : paired) {
        // The status returned is the one at index, whichever entry matched the own key.
        if (sameKey(ownDevice.uniqueId, entry.SelfVyxKey))
            return paired.at(index).status;
    }
    return 0;
}

} // namespace failoverpage
