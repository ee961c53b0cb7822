#pragma once

#include "fakeplayer.h"

#include <QHostAddress>
#include <QList>
#include <QStringList>

#include <memory>
#include <vector>

// What the wizard queued on its current command channel, read off the wire: silent fake
// players at the given addresses (added to lo of the calling thread's network namespace)
// receive one flush of the whole queue, closed by a marker per player. Each command is
// one line "<address> <what>" ("port 2", "state 8", "primary <id>", "secondary <id>"),
// in queue order.
class CommandQueueCapture
{
public:
    explicit CommandQueueCapture(const QList<QHostAddress> &players);
    ~CommandQueueCapture();

    bool isValid() const { return valid; }
    QString error() const { return problem; }

    // Everything queued since the last take, in order; the queue is then dropped. Empty
    // with error() set when a flush did not arrive.
    QStringList take();
    // The fake players acknowledge what they receive, as live players do, or stay silent.
    void setAnswering(bool answering);

private:
    std::vector<std::unique_ptr<FakePlayer>> fakes;
    bool valid = true;
    bool taken = false;
    quint32 lastTaken = 0; // the highest sequence number of the last take, markers included
    QString problem;
};
