#pragma once

#include "protocol/failoverrecords.h"

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QTimer>
#include <QUdpSocket>

// A player as the configuration tool sees it, for the tool's tests; written from the
// descriptions of the command channel and of the announcements alone, so it checks the
// tool instead of repeating it. Commands arrive on <address>:9088 (messageId, seqId,
// dataSize, payload; 32-bit integers in host order) and are acknowledged at once from
// that address to the sender's port 9089 (own address, the echoed messageId and seqId,
// status 1, dataSize, data): MANAGE_HDMI_PORT echoes its payload, the other handled ids
// answer int32 1, the ignored ids and a state command without payload get nothing. It
// can fall silent, and it announces itself on the IPv4 group with the shared encoders.
// Several fakes share one network namespace on different addresses of lo.
class FakePlayer : public QObject
{
    Q_OBJECT

public:
    struct Command {
        quint32 messageId = 0;
        quint32 seqId = 0;
        QByteArray payload;
        QByteArray datagram; // as it arrived
        QHostAddress sender;
        qint64 receivedMs = 0; // monotonic clock
    };

    // Binds address:9088 in the calling thread's network namespace.
    explicit FakePlayer(const QHostAddress &address, QObject *parent = nullptr);

    // Adds the address (as a /32) to lo of the calling thread's network namespace.
    static bool addAddress(const QHostAddress &address, QString *error = nullptr);
    static qint64 monotonicMs();

    bool isValid() const { return valid; }
    QHostAddress address() const { return own; }

    // A silent player records what arrives and answers nothing.
    void setSilent(bool silent) { this->silent = silent; }
    const QList<Command> &received() const { return commands; }
    int receivedCount() const { return int(commands.size()); }
    void clearReceived() { commands.clear(); }

    // What it announces; its address is always the one it listens on.
    ConfigVYXDetail &announced() { return detail; }
    void setPorts(int ports) { detail.portsConnected = ports; }
    void setDisplayMode(int mode) { detail.displayMode = mode; }
    void setConfigState(int state) { detail.configState = state; }

    // One type-2 and one type-1 announcement to 239.255.43.21:45454, sent from its address.
    bool announce();
    // One type-3 announcement: the heartbeat status of its pairing with the given partner.
    bool announceHeartbeat(const QByteArray &pairedKey, qint32 status);
    void startAnnouncing(int intervalMs);
    void stopAnnouncing() { announceTimer.stop(); }

Q_SIGNALS:
    void commandReceived();

private:
    void readCommands();
    void acknowledge(const Command &command);

    QHostAddress own;
    QUdpSocket commandSocket;
    QUdpSocket announceSocket;
    QTimer announceTimer;
    ConfigVYXDetail detail;
    QList<Command> commands;
    bool valid = false;
    bool silent = false;
};
