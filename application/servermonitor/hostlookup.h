#pragma once

#include "checkbound.h"

#include <QString>

namespace serverMonitor {

// Name lookups with a bound on the wait. getaddrinfo cannot be stopped, so each
// lookup runs on a thread of its own that is left to end by itself when the wait
// is over; a name has at most one lookup under way, and later lookups of that name
// wait for it. Any thread may look up.
class HostLookup
{
public:
    struct Answer {
        bool answered = false; // false: the resolver gave no answer within the wait
        int status = 0;        // getaddrinfo's result; 0 when the name was found
        QString ipv4;          // dotted text of the first IPv4 address; empty without one
    };

    // Looks the host up (any family, TCP), waiting up to waitMs within the check's bound; logs a failure.
    static Answer resolve(const QString &host, int waitMs, const CheckBound &bound);
};

} // namespace serverMonitor
