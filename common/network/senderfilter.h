#pragma once

#include <QList>

#include <vector>

#include <linux/filter.h>

// The kernel's filter of what a UDP socket queues: a classic BPF program (SO_ATTACH_FILTER)
// that the kernel runs on an arriving datagram before it takes room in the socket's receive
// buffer, so a dropped one costs the program nothing. It sees the sender's address and port.
class SenderFilter
{
public:
    // What happens to a datagram that the admitted senders do not cover.
    enum class Others {
        queued,
        sampled, // one in sampledShare, at random
        dropped,
    };

    static constexpr int maxAdmitted = 32;
    static constexpr int maxDropped = 64;
    // A power of two. Few enough of a flood that a program reading one datagram at a time
    // keeps its queue short, and a new sender that repeats itself still gets through.
    static constexpr quint32 sampledShare = 64;

    struct Sender {
        quint32 ipv4 = 0; // host order
        quint16 port = 0;
        bool operator==(const Sender &other) const { return ipv4 == other.ipv4 && port == other.port; }
    };

    struct Rules {
        // Only sources in 127.0.0.0/8 and ::1; the others are dropped whatever else the
        // rules say.
        bool loopbackOnly = false;
        QList<Sender> admitted; // IPv4 senders always queued; the first maxAdmitted
        QList<Sender> dropped;  // IPv4 senders never queued (unless admitted); the first maxDropped
        Others others = Others::queued;

        bool filtersAnything() const { return loopbackOnly || !dropped.isEmpty() || others != Others::queued; }
    };

    static std::vector<sock_filter> program(const Rules &rules);
    // Attaches the rules' program to the socket, or takes its filter off when the rules
    // filter nothing. False when the kernel refused.
    static bool apply(int fd, const Rules &rules);
};
