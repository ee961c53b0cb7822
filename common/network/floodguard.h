#pragma once

#include "senderfilter.h"

#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <functional>

// Keeps a flood of refused datagrams from crowding out those of the senders a socket takes.
// A program reads one datagram at a time, while any number of processes can send: once
// they send faster than it reads, its receive buffer stays full and another datagram finds
// room only by chance. So when a second brings more refusals than a receive buffer holds,
// the kernel's filter of the socket (SenderFilter) queues only the senders taken last and
// one in 64 of the others (a new sender of the program, whose datagram it repeats,
// still gets through) until the refusals stay below that for holdAfterFlood. The socket's
// standing rule, loopback sources only, holds at all times. Lives in the socket's thread.
class FloodGuard : public QObject
{
    Q_OBJECT

public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    static constexpr int refusalsPerSecond = 256;
    static constexpr std::chrono::seconds holdAfterFlood{10};
    static constexpr int admittedSenders = 8;

    // name: the socket as log lines call it, "IPC port 9080".
    FloodGuard(QString name, bool loopbackOnly, QObject *parent = nullptr,
               Clock clock = &std::chrono::steady_clock::now,
               std::chrono::milliseconds hold = std::chrono::milliseconds(holdAfterFlood));

    // The socket's descriptor, once bound: its standing rule is applied at once.
    void attach(int socketDescriptor);
    // A datagram the program took, from an IPv4 sender (another family is not remembered).
    void taken(const QHostAddress &sender, quint16 port);
    // A datagram the program refused.
    void refused();
    bool isFlooded() const { return flooded; }

private:
    void apply();
    void endFlood();

    const QString name;
    const bool loopbackOnly;
    const Clock clock;
    int descriptor = -1;
    bool flooded = false;
    QList<SenderFilter::Sender> admitted; // the senders taken last, newest first
    std::chrono::steady_clock::time_point secondStart;
    int refusalsThisSecond = 0;
    QTimer floodEnd;
};
