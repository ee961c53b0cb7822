#pragma once

#include <QByteArray>
#include <QString>

#include <unistd.h>

// Enters the account database of the test's own (privateaccounts::enter), or skips the test
// function without root.
#define VESK_ENTER_PRIVATE_ACCOUNTS_OR_SKIP(passwd, group)                                                             \
    do {                                                                                                               \
        if (::geteuid() != 0)                                                                                          \
            QSKIP("needs root: sockets of other accounts and an account database of the test's own");                  \
        QString accountsError;                                                                                         \
        QVERIFY2(privateaccounts::enter(passwd, group, &accountsError), qPrintable(accountsError));                    \
    } while (false)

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
