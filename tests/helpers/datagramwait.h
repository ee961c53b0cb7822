#pragma once

#include <QByteArray>

#include <optional>

// The next datagram on a bound native UDP socket, or nothing within the time. Waiting
// keeps the calling thread's event loop running, so service objects in the same thread
// can answer meanwhile.
std::optional<QByteArray> receiveDatagram(int socket, int timeoutMs);
