/*
 * Converts the four IPC and configuration-tool message kinds to and from single datagrams. Each
 * toDatagram writes its header fields in order, then the payload's length and the payload. Each
 * fromDatagram reads the same fields and hands the rest to readPayload. readPayload accepts a
 * message only when its stated length fits the bytes that follow.
 */
#include "socketmessageformat.h"

#include "wirecodec.h"

namespace {

// Reads dataSize and then exactly that many payload bytes.
bool readPayload(wire::Reader &reader, QByteArray &data)
{
    quint32 dataSize = 0;
    if (!reader.read(dataSize))
        return false;
    // The comparison is made in 64 bits, so a size such as 0xFFFFFFFF against 10 remaining bytes
    // is refused rather than turned into a negative qsizetype.
    if (quint64(dataSize) > quint64(reader.remaining()))
        return false;
    // Any bytes after dataSize stay unread.
    return reader.readBytes(data, qsizetype(dataSize));
}

} // namespace

QByteArray SocketMessageFormatCommand::toDatagram() const
{
    wire::Writer writer(HEADER_SIZE + data.size());
    writer.put(command);
    writer.put(dataSize());
    writer.putBytes(data);
    return writer.take();
}

std::optional<SocketMessageFormatCommand> SocketMessageFormatCommand::fromDatagram(const QByteArray &datagram)
{
    wire::Reader reader(datagram);
    SocketMessageFormatCommand message;
    if (!reader.read(message.command) || !readPayload(reader, message.data))
        return std::nullopt;
    return message;
}

SocketMessageFormatResponse SocketMessageFormatResponse::fromCommand(const SocketMessageFormatCommand &message,
                                                                     int status)
{
    // The reply echoes the request's payload and command, with the unsigned command converted to
    // qint32.
    return {qint32(message.command), status, message.data};
}

QByteArray SocketMessageFormatResponse::toDatagram() const
{
    wire::Writer writer(HEADER_SIZE + data.size());
    writer.put(command);
    writer.put(status);
    writer.put(dataSize());
    writer.putBytes(data);
    return writer.take();
}

std::optional<SocketMessageFormatResponse> SocketMessageFormatResponse::fromDatagram(const QByteArray &datagram)
{
    wire::Reader reader(datagram);
    SocketMessageFormatResponse message;
    if (!reader.read(message.command) || !reader.read(message.status) || !readPayload(reader, message.data))
        return std::nullopt;
    return message;
}

QByteArray ConfigSocketMessageFormatCommand::toDatagram() const
{
    wire::Writer writer(HEADER_SIZE + data.size());
    writer.put(messageId);
    // The ip member is not written; only messageId, seqId and the payload reach the player.
    writer.put(seqId);
    writer.put(dataSize());
    writer.putBytes(data);
    return writer.take();
}

std::optional<ConfigSocketMessageFormatCommand>
ConfigSocketMessageFormatCommand::fromDatagram(const QByteArray &datagram)
{
    wire::Reader reader(datagram);
    ConfigSocketMessageFormatCommand message;
    if (!reader.read(message.messageId) || !reader.read(message.seqId) || !readPayload(reader, message.data))
        return std::nullopt;
    return message;
}

QByteArray ConfigSocketMessageFormatResponse::toDatagram(quint32 ownAddress) const
{
    wire::Writer writer(HEADER_SIZE + data.size());
    // The caller's address fills the first field, which fromDatagram reads into ip; the member ip
    // itself is not sent.
    writer.put(ownAddress);
    writer.put(messageId);
    writer.put(seqId);
    writer.put(status);
    writer.put(dataSize());
    writer.putBytes(data);
    return writer.take();
}

std::optional<ConfigSocketMessageFormatResponse>
ConfigSocketMessageFormatResponse::fromDatagram(const QByteArray &datagram)
{
    wire::Reader reader(datagram);
    ConfigSocketMessageFormatResponse message;
    if (!reader.read(message.ip) || !reader.read(message.messageId) || !reader.read(message.seqId)
        || !reader.read(message.status) || !readPayload(reader, message.data))
        return std::nullopt;
    return message;
}
