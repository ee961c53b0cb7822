#pragma once

#include "patience.h"

#include <QByteArray>
#include <QHostAddress>

#include <optional>

#include <sys/types.h>

// A UDP socket made and held by another account: a child process that drops to the
// given uid and gid (no supplementary groups; the account need not exist), binds the
// socket and then sends and receives on the parent's word. Root only (isValid() is
// false otherwise). Ends with the object, or earlier with close().
class AccountSocket
{
public:
    struct Options {
        QHostAddress address = QHostAddress(QHostAddress::LocalHost); // AnyIPv6 for a dual-stack socket
        quint16 port = 0;                                             // 0: the system picks one
        bool reuseAddress = false;                                    // SO_REUSEADDR, to share the port
        bool v6Only = false;                                          // IPV6_V6ONLY on an IPv6 socket
        quint16 connectTo = 0; // connects the socket to 127.0.0.1 on this port (0: unconnected)
        // An IPv4 socket names this local address as each datagram's source (IP_PKTINFO), as
        // any socket may whatever it is bound to; null: the kernel's choice.
        QHostAddress sendFrom = QHostAddress();
        bool reusePort = false; // SO_REUSEPORT, to share the port with sockets of the same account
    };

    AccountSocket(uid_t uid, gid_t gid, const Options &options);
    AccountSocket(uid_t uid, gid_t gid) : AccountSocket(uid, gid, Options()) {}
    ~AccountSocket();
    AccountSocket(const AccountSocket &) = delete;
    AccountSocket &operator=(const AccountSocket &) = delete;

    bool isValid() const { return boundPort != 0; }
    quint16 port() const { return boundPort; }

    // One datagram to 127.0.0.1:port; true when the child sent it whole.
    bool send(quint16 toPort, const QByteArray &datagram);
    // The datagram `count` times, back to back, without a word between them; true when the
    // child sent each whole.
    bool flood(quint16 toPort, const QByteArray &datagram, quint32 count);
    // The next datagram the socket receives, or nothing within the time.
    std::optional<QByteArray> receive(int timeoutMs = patience::busyMachineMs);
    // The child closes the socket and ends.
    void close();

private:
    pid_t child = -1;
    int toChild = -1;
    int fromChild = -1;
    quint16 boundPort = 0;
};
