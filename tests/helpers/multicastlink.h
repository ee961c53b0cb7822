#pragma once

#include <QByteArray>
#include <QMap>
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

// The sockets that have joined the announcement group (239.255.43.21) on each end of the link,
// by interface name, as the kernel of this namespace counts them (/proc/net/igmp): a join
// counts once it is done, so a receiver that logs its join before making it can be waited
// for without a race.
using GroupMembers = QMap<QByteArray, int>;
GroupMembers groupMembers();
// A socket more on each end than `before`: a receiver started since then has joined on both,
// and hears a peer's announcement on either.
bool joinedOnBothEnds(const GroupMembers &before);

} // namespace multicastlink
