#pragma once

#include <QByteArray>
#include <QString>

// An account database of the test's own: /etc/passwd and /etc/group are replaced, for
// this process and the processes it starts afterwards, by files the test writes, in a
// mount namespace of its own that ends with the process (nothing reaches the machine's
// files). Root only. Call from the main thread before other threads start: a thread
// that already runs keeps the machine's files.
namespace privateaccounts {

// passwd and group: the two files' lines ("name:x:uid:gid:...", "name:x:gid:members").
bool enter(const QByteArray &passwd, const QByteArray &group, QString *error);

// Rewrites the group file in place: a change of membership, as an admin's usermod makes.
bool rewriteGroup(const QByteArray &group);

} // namespace privateaccounts
