/*
 * Builds and parses the multicast announcement datagrams of types 1 to 4. Each encoder writes the
 * type first and then fixed host-order fields through a wire::Writer. Types 1 and 2 share one
 * encoder and one decoder, which differ only in the host-name field and are followed by as many
 * 256-byte display fields as the datagram holds. Each decoder checks the type with typeOf and the
 * length against the type's fixed size. It then reads the fields in the encoder's order and forces
 * a zero into the last byte of every text field.
 */
#include "multicastannouncement.h"

#include "fixedfield.h"
#include "wirecodec.h"

namespace announcement {

namespace {

qsizetype fixedSizeOf(qint32 type)
{
    // Callers pass only DEVICE or SYSTEM_DETAILS; any other value gets the larger size.
    return type == DEVICE ? DEVICE_FIXED_SIZE : SYSTEM_DETAILS_FIXED_SIZE;
}

QByteArray encode(Type type, const ConfigVYXDetail &device)
{
    // This reserves the fixed part plus one field per display string: 53 + 2 x 256 = 565 bytes for
    // a type-1 record with two strings.
    wire::Writer writer(fixedSizeOf(type) + device.edidList.size() * DISPLAY_FIELD_SIZE);
    writer.put(qint32(type));
    writer.put(device.ip);
    writer.put(device.portsConnected);
    writer.put(device.displayMode);
    writer.put(device.configState);
    writer.putBytes(device.key, VYX_KEY_FIELD_SIZE);
    if (type == SYSTEM_DETAILS)
        writer.putBytes(device.hostName, HOST_NAME_FIELD_SIZE);
    for (const QByteArray &display : device.edidList) {
        // A string of 256 bytes or more fills the field without a terminator.
        QByteArray field = display.left(DISPLAY_FIELD_SIZE);
        // Pads the field to 256 bytes; a 10-byte string is followed by 246 zeros.
        field.append(DISPLAY_FIELD_SIZE - field.size(), '\0');
        writer.putBytes(field);
    }
    return writer.take();
}

// Fills a key or host-name field from the datagram; its last byte always ends the text.
template <std::size_t N>
void readTextField(wire::Reader &reader, char (&field)[N])
{
    reader.readInto(field, N);
    // With a 33-byte field, at most 32 bytes are text, even when the sender filled the whole
    // field.
    field[N - 1] = '\0';
}

} // namespace

QByteArray encodeDevice(const ConfigVYXDetail &device)
{
    return encode(DEVICE, device);
}

QByteArray encodeSystemDetails(const ConfigVYXDetail &device)
{
    return encode(SYSTEM_DETAILS, device);
}

QByteArray encodeHeartbeatDetails(const PairedInfoStruct &status)
{
    wire::Writer writer(HEARTBEAT_DETAILS_SIZE);
    writer.put(qint32(HEARTBEAT_DETAILS));
    writer.put(status.status);
    writer.put(status.ip);
    writer.putBytes(status.SelfVyxKey, VYX_KEY_FIELD_SIZE);
    writer.putBytes(status.PairedVYXKey, VYX_KEY_FIELD_SIZE);
    return writer.take();
}

QByteArray encodeToolDetails(const ConfigToolRecord &record)
{
    wire::Writer writer(TOOL_DETAILS_SIZE);
    writer.put(qint32(TOOL_DETAILS));
    writer.put(record.ip);
    writer.put(record.runningTool);
    writer.put(record.commandingTool);
    writer.put(record.tablesTool);
    writer.put(record.pairTableHeld);
    writer.putBytes(record.key, VYX_KEY_FIELD_SIZE);
    return writer.take();
}

std::optional<qint32> typeOf(const QByteArray &datagram)
{
    wire::Reader reader(datagram);
    qint32 type = 0;
    if (!reader.read(type))
        return std::nullopt;
    return type;
}

std::optional<ConfigVYXDetail> decodeDevice(const QByteArray &datagram)
{
    const std::optional<qint32> type = typeOf(datagram);
    // The type is checked first so that fixedSizeOf picks the right fixed part; a type-2 datagram
    // needs 86 bytes.
    if (!type || (*type != DEVICE && *type != SYSTEM_DETAILS) || datagram.size() < fixedSizeOf(*type))
        return std::nullopt;

    wire::Reader reader(datagram);
    qint32 skippedType = 0;
    ConfigVYXDetail device;
    // The size check above guarantees every fixed field is present.
    reader.read(skippedType);
    reader.read(device.ip);
    reader.read(device.portsConnected);
    reader.read(device.displayMode);
    reader.read(device.configState);
    readTextField(reader, device.key);
    if (*type == SYSTEM_DETAILS)
        readTextField(reader, device.hostName);

    char field[DISPLAY_FIELD_SIZE];
    // Each whole 256-byte field after the fixed part becomes one display string. A type-2 datagram
    // of 608 bytes yields two strings and ignores 10 bytes.
    while (reader.readInto(field, DISPLAY_FIELD_SIZE))
        device.edidList.append(fixedfield::text(field));
    return device;
}

std::optional<PairedInfoStruct> decodeHeartbeatDetails(const QByteArray &datagram)
{
    // A datagram too short for a type gives an empty optional, which compares unequal to
    // HEARTBEAT_DETAILS and is refused.
    if (typeOf(datagram) != HEARTBEAT_DETAILS || datagram.size() < HEARTBEAT_DETAILS_SIZE)
        return std::nullopt;

    wire::Reader reader(datagram);
    qint32 skippedType = 0;
    PairedInfoStruct status;
    reader.read(skippedType);
    reader.read(status.status);
    reader.read(status.ip);
    readTextField(reader, status.SelfVyxKey);
    readTextField(reader, status.PairedVYXKey);
    return status;
}

std::optional<ConfigToolRecord> decodeToolDetails(const QByteArray &datagram)
{
    if (typeOf(datagram) != TOOL_DETAILS || datagram.size() < TOOL_DETAILS_SIZE)
        return std::nullopt;

    wire::Reader reader(datagram);
    qint32 skippedType = 0;
    ConfigToolRecord record;
    reader.read(skippedType);
    reader.read(record.ip);
    reader.read(record.runningTool);
    reader.read(record.commandingTool);
    reader.read(record.tablesTool);
    reader.read(record.pairTableHeld);
    readTextField(reader, record.key);
    return record;
}

} // namespace announcement
