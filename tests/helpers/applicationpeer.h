#pragma once

#include "patience.h"

#include <QByteArray>

#include <optional>

// The monitoring application's end of the local IPC as a test sees it: listens
// on 127.0.0.1:9081 and sends requests to 127.0.0.1:9080. Waiting keeps the
// caller's event loop running, so a service object in the same thread answers.
// Binds a fixed port: use it only in a private network namespace.
class ApplicationPeer
{
public:
    ApplicationPeer();
    ~ApplicationPeer();
    ApplicationPeer(const ApplicationPeer &) = delete;
    ApplicationPeer &operator=(const ApplicationPeer &) = delete;

    bool isValid() const { return receiveSocket >= 0 && sendSocket >= 0; }

    // One request datagram to the service, sent as given.
    bool send(const QByteArray &datagram);
    // The next datagram from the service, or nothing within the time.
    std::optional<QByteArray> next(int timeoutMs = patience::busyMachineMs);
    // When the datagram that next() returned last reached this end, in milliseconds on the
    // system clock: unlike the moment it is read, a busy test process cannot delay it.
    qint64 lastArrivalMs() const;
    // The next datagram that starts with the given bytes (a command id, or an id and
    // more); others are skipped. Nothing when none arrives within the time.
    std::optional<QByteArray> nextStartingWith(const QByteArray &head, int timeoutMs);
    // True when nothing arrives within the time.
    bool silentFor(int timeoutMs);
    // Throws away whatever has arrived.
    void drain();

private:
    int receiveSocket = -1;
    int sendSocket = -1;
};
