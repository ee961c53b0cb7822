/*
 * Converts the list-carrying IPC payloads to bytes and back: the device list of count-prefixed
 * variable-length records, a bare run of 32-bit addresses, and back-to-back fixed-size pairing
 * records. Encoders append host-order fields through a wire::Writer. Decoders walk a wire::Reader
 * that refuses reads past the payload. decodeDeviceList rejects the whole payload on any bad
 * record, while decodeLeadingDeviceRecords keeps the records read before one.
 */
#include "listpayloads.h"

#include "fixedfield.h"
#include "ipcpayloads.h"
#include "wirecodec.h"

namespace listpayload {

QByteArray encodeDeviceList(const QList<ConfigVYXDetail> &devices)
{
    wire::Writer writer;
    writer.put(qint32(devices.size()));
    for (const ConfigVYXDetail &device : devices) {
        writer.put(qint32(device.ip));
        // The count is the list's size even for a string too long for its field, so the receiver
        // still finds one field per entry.
        writer.put(qint32(device.edidList.size()));
        writer.putBytes(device.key, VYX_KEY_FIELD_SIZE);
        for (const QByteArray &edid : device.edidList) {
            char field[EDID_FIELD_SIZE];
            fixedfield::copyIfFits(field, sizeof(field), edid, sizeof(field));
            writer.putBytes(field, sizeof(field));
        }
    }
    return writer.take();
}

namespace {

// One device record: ip, EDID count n, key[33], n x char[256]. False when the
// record does not fit the rest of the payload or n is negative.
bool readDeviceRecord(wire::Reader &reader, ConfigVYXDetail &device)
{
    qint32 ip = 0;
    qint32 edidCount = 0;
    if (!reader.read(ip) || !reader.read(edidCount) || !reader.readInto(device.key, VYX_KEY_FIELD_SIZE))
        return false;
    // The key's last byte is forced to zero, so at most VYX_KEY_FIELD_SIZE - 1 bytes of it are
    // text.
    device.key[VYX_KEY_FIELD_SIZE - 1] = 0;
    // The product is taken in 64 bits so a large count cannot overflow. A count of 2 needs 512
    // unread bytes; with fewer, the record is refused before any field is read.
    if (edidCount < 0 || qint64(edidCount) * EDID_FIELD_SIZE > reader.remaining())
        return false;
    device.ip = quint32(ip);
    for (qint32 e = 0; e < edidCount; ++e) {
        char field[EDID_FIELD_SIZE];
        // This read cannot fail, because the check above proved that every field is present.
        reader.readInto(field, sizeof(field));
        device.edidList.append(fixedfield::text(field));
    }
    return true;
}

} // namespace

std::optional<QList<ConfigVYXDetail>> decodeDeviceList(const QByteArray &payload)
{
    wire::Reader reader(payload);
    qint32 count = 0;
    if (!reader.read(count) || count < 0)
        return std::nullopt;
    // Every record needs at least its header, so a count the payload cannot hold is malformed.
    if (qint64(count) * DEVICE_RECORD_HEADER_SIZE > reader.remaining())
        return std::nullopt;

    QList<ConfigVYXDetail> devices;
    // The header check bounds count by the payload size, so this reserves at most payload size /
    // 41 entries.
    devices.reserve(count);
    for (qint32 i = 0; i < count; ++i) {
        ConfigVYXDetail device;
        if (!readDeviceRecord(reader, device))
            return std::nullopt;
        devices.append(device);
    }
    return devices;
}

QList<ConfigVYXDetail> decodeLeadingDeviceRecords(const QByteArray &payload)
{
    wire::Reader reader(payload);
    qint32 count = 0;
    QList<ConfigVYXDetail> devices;
    if (!reader.read(count))
        return devices;
    // A count of zero or below runs no iteration and yields an empty list.
    for (qint32 i = 0; i < count; ++i) {
        ConfigVYXDetail device;
        if (!readDeviceRecord(reader, device))
            break;
        devices.append(device);
    }
    return devices;
}

QByteArray encodeAddressList(const QList<int> &addresses)
{
    wire::Writer writer(addresses.size() * 4);
    for (int address : addresses)
        writer.put(qint32(address));
    return writer.take();
}

QList<int> decodeAddressList(const QByteArray &payload)
{
    wire::Reader reader(payload);
    QList<int> addresses;
    qint32 address = 0;
    // Reads stop once fewer than 4 bytes remain: a 10-byte payload gives two addresses and drops 2
    // bytes.
    while (reader.read(address))
        addresses.append(address);
    return addresses;
}

QByteArray encodePairingList(const QList<PairedInfoStruct> &pairs)
{
    QByteArray bytes;
    bytes.reserve(pairs.size() * qsizetype(sizeof(PairedInfoStruct)));
    for (const PairedInfoStruct &pair : pairs)
        bytes.append(wire::toBytes(pair));
    return bytes;
}

QList<PairedInfoStruct> decodePairingList(const QByteArray &payload)
{
    constexpr qsizetype recordSize = sizeof(PairedInfoStruct);
    QList<PairedInfoStruct> pairs;
    for (qsizetype offset = 0; offset + recordSize <= payload.size(); offset += recordSize) {
        // mid yields exactly recordSize bytes here, so fromBytes always returns a value. A
        // 160-byte payload of 76-byte records gives two records and ignores 8 bytes.
        PairedInfoStruct pair = *wire::fromBytes<PairedInfoStruct>(payload.mid(offset, recordSize));
        // A key read from outside is always terminated inside its field.
        pair.PairedVYXKey[VYX_KEY_FIELD_SIZE - 1] = 0;
        pair.SelfVyxKey[VYX_KEY_FIELD_SIZE - 1] = 0;
        pairs.append(pair);
    }
    return pairs;
}

} // namespace listpayload
