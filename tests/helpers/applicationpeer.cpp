/*
 * Stands in for the monitoring application on loopback. One socket, bound to the application's IPC
 * port, receives what the service sends; a second, unbound one sends requests to the service's
 * port. next waits on the receiving socket through receiveDatagram, and nextStartingWith,
 * silentFor and drain are loops over next or single calls to it.
 */
#include "applicationpeer.h"

#include "datagramwait.h"

#include "protocol/ipcmessageid.h"

#include <QDeadlineTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

sockaddr_in loopback(quint16 port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

} // namespace

ApplicationPeer::ApplicationPeer()
{
    receiveSocket = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sendSocket = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    // If either socket could not be made, nothing more is set up and isValid is false.
    if (receiveSocket < 0 || sendSocket < 0)
        return;
    // Room for a whole flood, so a test can count every datagram afterwards.
    const int bufferSize = 16 * 1024 * 1024;
    // SO_RCVBUFFORCE may exceed the system limit but needs privilege; the plain SO_RCVBUF is the
    // fallback, and the kernel caps that one.
    if (::setsockopt(receiveSocket, SOL_SOCKET, SO_RCVBUFFORCE, &bufferSize, sizeof(bufferSize)) != 0)
        ::setsockopt(receiveSocket, SOL_SOCKET, SO_RCVBUF, &bufferSize, sizeof(bufferSize));
    noteArrivalTimes(receiveSocket);
    const sockaddr_in address = loopback(vesk::ports::applicationIpc);
    // A failed bind leaves receiveSocket at -1, so isValid is false while the sending socket stays
    // open.
    if (::bind(receiveSocket, reinterpret_cast<const sockaddr *>(&address), sizeof(address)) != 0) {
        ::close(receiveSocket);
        receiveSocket = -1;
    }
}

ApplicationPeer::~ApplicationPeer()
{
    if (receiveSocket >= 0)
        ::close(receiveSocket);
    if (sendSocket >= 0)
        ::close(sendSocket);
}

bool ApplicationPeer::send(const QByteArray &datagram)
{
    const sockaddr_in service = loopback(vesk::ports::serviceIpc);
    // True only when sendto reports the whole datagram as sent.
    return ::sendto(sendSocket, datagram.constData(), size_t(datagram.size()), 0,
                    reinterpret_cast<const sockaddr *>(&service), sizeof(service))
           == ssize_t(datagram.size());
}

std::optional<QByteArray> ApplicationPeer::next(int timeoutMs)
{
    return receiveDatagram(receiveSocket, timeoutMs);
}

qint64 ApplicationPeer::lastArrivalMs() const
{
    return ::lastArrivalMs(receiveSocket);
}

std::optional<QByteArray> ApplicationPeer::nextStartingWith(const QByteArray &head, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    // Every wait gets only what is left of one deadline, so skipped datagrams do not stretch the
    // total time, and the loop ends at the first wait that returns nothing.
    while (std::optional<QByteArray> datagram = next(int(std::max<qint64>(deadline.remainingTime(), 0)))) {
        if (datagram->startsWith(head))
            return datagram;
    }
    return std::nullopt;
}

bool ApplicationPeer::silentFor(int timeoutMs)
{
    // A datagram that arrives within the time is consumed and lost.
    return !next(timeoutMs);
}

void ApplicationPeer::drain()
{
    // Reads with a zero wait until nothing is ready.
    while (next(0)) {
    }
}
