#include "datagramwait.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <linux/sockios.h>
#include <poll.h>
#include <sys/ioctl.h>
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

void noteArrivalTimes(int socket)
{
    // The first ask switches the noting on (and finds nothing noted yet). SO_TIMESTAMPNS would
    // hand each time over with its datagram instead, and leave nothing for the ask.
    timespec none{};
    ::ioctl(socket, SIOCGSTAMPNS, &none);
}

qint64 lastArrivalMs(int socket)
{
    timespec arrived{};
    if (::ioctl(socket, SIOCGSTAMPNS, &arrived) != 0)
        return -1;
    return qint64(arrived.tv_sec) * 1000 + arrived.tv_nsec / 1000000;
}
