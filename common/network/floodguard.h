#pragma once

#include "senderfilter.h"

#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <functional>
#include <optional>

#include <sys/types.h>

// Keeps a flood of refused datagrams from crowding out those of the senders a socket takes.
// A program reads one datagram at a time, while any number of processes can send: once
// they send faster than it reads, its receive buffer stays full and another datagram finds
// room only by chance. So when a second brings more refusals than a receive buffer holds,
// the kernel's filter of the socket (SenderFilter) drops what the refused senders send,
// each a local socket whose owner was refused, while that socket lives, and queues every
// other sender, so a sender the program takes gets through also with the first datagram
// of a socket it just opened. Once more senders were refused than the filter can name (one
// that is no local socket, or more than SenderFilter::maxDropped), it queues only the senders
// taken last and one in 64 of the others (a new sender of the program, whose datagram it
// repeats, still gets through). The flood ends once the refusals stayed below a buffer's
// worth a second for holdAfterFlood and no refused sender's socket is left. The socket's
// standing rule, loopback sources only, holds at all times. Lives in the socket's thread.
class FloodGuard : public QObject
{
    Q_OBJECT

public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    // Whether a local socket of the account still has the sender's port.
    using SocketCheck = std::function<bool(const QHostAddress &sender, quint16 port, uid_t owner)>;

    static constexpr int refusalsPerSecond = 256;
    static constexpr std::chrono::seconds holdAfterFlood{10};
    static constexpr int admittedSenders = 8;

    // name: the socket as log lines call it, "IPC port 9080".
    FloodGuard(QString name, bool loopbackOnly, QObject *parent = nullptr,
               Clock clock = &std::chrono::steady_clock::now,
               std::chrono::milliseconds hold = std::chrono::milliseconds(holdAfterFlood),
               SocketCheck socketCheck = &FloodGuard::socketLives);

    // The socket's descriptor, once bound: its standing rule is applied at once; -1 once it
    // is closed.
    void attach(int socketDescriptor);
    // A datagram the program took, from an IPv4 sender (another family is not remembered).
    void taken(const QHostAddress &sender, quint16 port);
    // A datagram the program refused; owner: the account of the local socket it came from,
    // nothing where none was found (a LAN host, a socket already closed).
    void refused(const QHostAddress &sender, quint16 port, std::optional<uid_t> owner);
    bool isFlooded() const { return flooded; }
    // Whether the filter drops the refused senders by name and queues every other one.
    bool dropsRefusedSenders() const { return flooded && !overflowed; }

    // The kernel's word: a socket of the account has the port (SocketCheck).
    static bool socketLives(const QHostAddress &sender, quint16 port, uid_t owner);

private:
    struct RefusedSender {
        SenderFilter::Sender sender;
        uid_t owner = 0;
    };

    enum class Listing { added, known, unnameable };

    void apply();
    // Ends the flood, unless a refused sender's socket still lives.
    void holdEnded();
    // Remembers the sender for the filter to drop; unnameable when the filter cannot name it
    // (not an IPv4 socket of this machine with a known owner, or the list is full).
    Listing dropFromNowOn(const QHostAddress &sender, quint16 port, std::optional<uid_t> owner);
    // The same while the filter names senders; whether its rules changed.
    bool listRefused(const QHostAddress &sender, quint16 port, std::optional<uid_t> owner);

    const QString name;
    const bool loopbackOnly;
    const Clock clock;
    const SocketCheck socketCheck;
    int descriptor = -1;
    bool flooded = false;
    bool overflowed = false;              // more refused senders than the filter names: the others are sampled
    QList<SenderFilter::Sender> admitted; // the senders taken last, newest first
    QList<RefusedSender> dropped;         // the refused senders of this flood whose sockets live
    std::chrono::steady_clock::time_point secondStart;
    int refusalsThisSecond = 0;
    QTimer floodEnd;
};
