#include "datagramwait.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <poll.h>
#include <sys/socket.h>

std::optional<QByteArray> receiveDatagram(int socket, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        QByteArray buffer(65536, '\0');
        const ssize_t size = ::recv(socket, buffer.data(), size_t(buffer.size()), MSG_DONTWAIT);
        if (size >= 0) {
            buffer.resize(size);
            return buffer;
        }
        if (deadline.hasExpired())
            return std::nullopt;
        QCoreApplication::processEvents();
        pollfd waiting{socket, POLLIN, 0};
        ::poll(&waiting, 1, 2);
    }
}
