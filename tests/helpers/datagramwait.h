#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <optional>

// The next datagram on a bound native UDP socket, or nothing within the time. Waiting
// keeps the calling thread's event loop running, so service objects in the same thread
// can answer meanwhile.
std::optional<QByteArray> receiveDatagram(int socket, int timeoutMs);

// Has the kernel note when each datagram reaches the socket, from now on.
void noteArrivalTimes(int socket);
// When the datagram read last from the socket reached it, in milliseconds on the system clock;
// -1 when that was not noted. Unlike the moment it is read, a busy reader cannot delay it.
qint64 lastArrivalMs(int socket);
