#pragma once

#include "logger/ratelimitedlog.h"
#include "protocol/configurationstates.h"
#include "protocol/failoverrecords.h"
#include "protocol/socketmessageformat.h"

#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class QTimer;

namespace ipc {
class UDPSocket;
}

// The command channel to the players: one first-in first-out queue for all players,
// of which only the head is in flight. The head is sent at every 500 ms tick until the
// player acknowledges it; after 101 unanswered sends the whole queue is dropped and
// VYXNotResponding names the silent player. A command to an address that holdCommandsWhile
// names is not sent while it does, and its ticks count as unanswered sends. Lives in the
// thread that made it; commands may be queued from any thread.
class IPCHandler : public QObject
{
    Q_OBJECT

public:
    static constexpr int TICK_MS = 500;
    static constexpr int FLUSH_TICK_MS = 20;
    static constexpr int MAX_SENDS = 100; // the head is given up once it was sent more often

    // Whether commands to the address (IPv4, host order) are to wait; asked in this
    // object's thread, at each send.
    using Hold = std::function<bool(quint32 ip)>;

    explicit IPCHandler(QObject *parent = nullptr);
    ~IPCHandler() override;

    void holdCommandsWhile(Hold hold) { held = std::move(hold); }

    // Stamps the next sequence number and queues the command; the next tick sends it. The
    // sequence number it took.
    quint32 AddMessage(ConfigSocketMessageFormatCommand command);

    // The command builders; ip is the player's IPv4 address in host order. Each returns the
    // sequence number of the command it queued.
    quint32 sendMessageToManageVYXHDMIPort(int ip, PortType port);
    quint32 sendMessageToManageEdid(int ip, QString edid, EdidType type);
    quint32 sendMessageToUpdateState(int ip, MAVO_STATE state);
    // Nothing is queued for an empty list.
    std::optional<quint32> SendVyxPairTableMessageToService(int ip, QList<PairedInfoStruct> list);

    // Closing: every queued command is sent at every flush tick until the players have
    // acknowledged them, head first.
    void clearIPCQueue();
    // Start-over: drops the queue and stops the tick.
    void pubClearP2POnStartover();
    // Replaced: sends nothing more and frees port 9089 at once, while it may still be
    // on the stack (its give-up) and waits for its deletion.
    void retire();

Q_SIGNALS:
    void VYXNotResponding(int ip);
    // The head command was acknowledged by its player (ip in host order); the next one goes.
    void commandAcknowledged(quint32 ip, quint32 messageId, quint32 seqId);

public Q_SLOTS:
    void sendMessage();
    void ReceiveMessage(ConfigSocketMessageFormatResponse response);
    void sendAllMessageFromQueue();

private:
    // Sends the command unless its address is held.
    void sendUnlessHeld(const ConfigSocketMessageFormatCommand &command);

    ipc::UDPSocket *socket;
    QTimer *timer;
    QMutex queueMutex; // guards queue and sendCount
    QList<ConfigSocketMessageFormatCommand> queue;
    int sendCount = 0; // how often the current head was sent
    // Replies that acknowledge nothing are logged at a bounded rate per sender: a LAN
    // host can send any number.
    RateLimitedLog strayReplyLog;
    Hold held;
    RateLimitedLog heldLog{RateLimitedLog::defaultInterval, &std::chrono::steady_clock::now,
                           QStringLiteral("Held %1 more sends to [%2] in the last %3 s")};
};
