#pragma once

#include <QString>

// A veth pair in the test's private network namespace that carries the announcements:
// both ends up with an IPv4 address and IPv6 link-local addresses (usable at once: no
// duplicate detection), and 239.0.0.0/8 routed out of the first end. A datagram sent
// to a group arrives at the second end and, looped back, once more at the first.
// Call after privatenetwork::enter.
namespace multicastlink {

inline const QString firstAddress = QStringLiteral("10.43.21.1");
inline const QString secondAddress = QStringLiteral("10.43.21.2");

bool setUp(QString *error);

} // namespace multicastlink
