#pragma once

#include "patience.h"

#include <QByteArray>
#include <QHostAddress>

#include <optional>

// The configuration tool's end of the command channel, written from the channel's
// description alone: a command is messageId, seqId, dataSize and the payload (32-bit
// integers in host order) to a player's port 9088; the player acknowledges it to the
// tool's port 9089 with its own IPv4 address, the echoed messageId and seqId, a
// status, dataSize and data. As the tool's, its commands leave from a socket of their own,
// on a port the system picks. Waiting keeps the caller's event loop running, so service
// objects in the same thread answer. Binds the fixed port 9089: use it only in a
// private network namespace (or a simulated LAN's).
class ConfigToolClient
{
public:
    struct Reply {
        quint32 playerAddress = 0; // host order
        quint32 messageId = 0;
        quint32 seqId = 0;
        qint32 status = 0;
        QByteArray data;
        QByteArray datagram; // as it arrived
    };

    // Binds 0.0.0.0:9089, and a port for the commands, in the network namespace of the
    // calling thread.
    ConfigToolClient();
    ~ConfigToolClient();
    ConfigToolClient(const ConfigToolClient &) = delete;
    ConfigToolClient &operator=(const ConfigToolClient &) = delete;

    bool isValid() const { return socket >= 0 && commandSocket >= 0; }
    // The port the commands leave from.
    quint16 commandPort() const;

    static QByteArray command(quint32 messageId, quint32 seqId, const QByteArray &payload);
    static QByteArray int32(qint32 value);
    // Nothing when the datagram is no whole acknowledgement.
    static std::optional<Reply> parse(const QByteArray &datagram);

    // One datagram to the player's port 9088, sent as given.
    bool send(const QHostAddress &player, const QByteArray &datagram);
    // The next datagram that arrives, parsed; nothing within the time, or a broken one.
    std::optional<Reply> next(int timeoutMs = patience::busyMachineMs);
    bool silentFor(int timeoutMs);
    // When the datagram read last reached the socket, in milliseconds on the system clock,
    // as the kernel noted it: a busy reader cannot delay it; -1 when nothing was read.
    qint64 lastArrivalMs() const;
    void drain();

    // As the tool does: sends the command with the next sequence number and resends it
    // every 500 ms until the player's acknowledgement (its address, the messageId and
    // the seqId) arrives; other datagrams are skipped. Nothing within the time.
    std::optional<Reply> request(const QHostAddress &player, quint32 messageId, const QByteArray &payload,
                                 int timeoutMs = patience::busyMachineMs);

private:
    int socket = -1;        // 9089: the acknowledgements
    int commandSocket = -1; // the commands
    quint32 nextSeqId = 1;
};
