#pragma once

// Messages of the local IPC (service <-> monitoring application, loopback UDP)
// and of the configuration-tool channel. One message is one datagram; the
// payload is held by value so a message can cross threads safely.

#include <QByteArray>
#include <QMetaType>

#include <optional>

// Request, application -> service: command, dataSize, data.
struct SocketMessageFormatCommand {
    static constexpr qsizetype HEADER_SIZE = 8;

    quint32 command = 0;
    QByteArray data;

    quint32 dataSize() const { return quint32(data.size()); }
    QByteArray toDatagram() const;
    // Nothing when the datagram is shorter than the header or its size field
    // exceeds the bytes that follow. Bytes beyond dataSize are not part of the message.
    static std::optional<SocketMessageFormatCommand> fromDatagram(const QByteArray &datagram);
};

// Reply or notice, service -> application: command, status, dataSize, data.
struct SocketMessageFormatResponse {
    static constexpr qsizetype HEADER_SIZE = 12;

    qint32 command = 0;
    qint32 status = 1;
    QByteArray data;

    static SocketMessageFormatResponse fromCommand(const SocketMessageFormatCommand &message, int status);
    qint32 dataSize() const { return qint32(data.size()); }
    QByteArray toDatagram() const;
    static std::optional<SocketMessageFormatResponse> fromDatagram(const QByteArray &datagram);
};

// Configuration tool -> player (port 9088): messageId, seqId, dataSize, data.
struct ConfigSocketMessageFormatCommand {
    static constexpr qsizetype HEADER_SIZE = 12;

    quint32 ip = 0; // the destination player in the tool; never sent
    quint32 messageId = 0;
    quint32 seqId = 0;
    QByteArray data;

    quint32 dataSize() const { return quint32(data.size()); }
    QByteArray toDatagram() const;
    static std::optional<ConfigSocketMessageFormatCommand> fromDatagram(const QByteArray &datagram);
};

// Player -> configuration tool (port 9089): own IPv4, messageId, seqId, status, dataSize, data.
struct ConfigSocketMessageFormatResponse {
    static constexpr qsizetype HEADER_SIZE = 20;

    quint32 ip = 0; // on reading: the replying player's address; not used for sending
    quint32 messageId = 0;
    quint32 seqId = 0;
    qint32 status = 1;
    QByteArray data;

    quint32 dataSize() const { return quint32(data.size()); }
    QByteArray toDatagram(quint32 ownAddress) const;
    static std::optional<ConfigSocketMessageFormatResponse> fromDatagram(const QByteArray &datagram);
};

Q_DECLARE_METATYPE(SocketMessageFormatCommand)
Q_DECLARE_METATYPE(SocketMessageFormatResponse)
Q_DECLARE_METATYPE(ConfigSocketMessageFormatCommand)
Q_DECLARE_METATYPE(ConfigSocketMessageFormatResponse)
