#pragma once

#include <QByteArray>
#include <QHash>
#include <QMutex>
#include <QString>

#include <chrono>
#include <functional>

#include <sys/stat.h>
#include <sys/types.h>

// What the account database says about the owners of sockets: whether an account is a member
// of a group (its primary group or listed in it) and its name, remembered until /etc/passwd
// or /etc/group change (their inode, size, modification or change time) and for at most
// maxAge (accounts from other sources than the files). Anybody on the machine may make a
// program ask about its own account with every datagram, so asking again must not read the
// database again. Any thread.
class AccountDatabaseCache
{
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    static constexpr std::chrono::seconds maxAge{10};
    // Beyond this many accounts the answers are forgotten and read afresh.
    static constexpr int maxAccounts = 256;

    explicit AccountDatabaseCache(QByteArray group, Clock clock = &std::chrono::steady_clock::now);

    bool isGroupMember(uid_t uid);
    // "uid 1001 (mallory)", or "uid 1001" where the account database has no name for it.
    QString accountText(uid_t uid);

    // The same as accountText, read from the database now.
    static QString readAccountText(uid_t uid);

private:
    struct FileStamp {
        dev_t device = 0;
        ino_t inode = 0;
        off_t size = -1;
        timespec modified{};
        timespec changed{};
        bool operator==(const FileStamp &other) const;
    };
    static FileStamp stampOf(const char *path);
    // Forgets every answer when the files changed or the answers are too old. Under mutex.
    void forgetWhenStale();
    // The answer about the account, read when it is not known.
    template <typename Answer, typename Read>
    Answer remembered(QHash<uid_t, Answer> &answers, uid_t uid, Read read);
    bool readMembership(uid_t uid) const;

    const QByteArray group;
    const Clock clock;

    QMutex mutex; // guards everything below
    FileStamp passwdStamp;
    FileStamp groupStamp;
    std::chrono::steady_clock::time_point readAt;
    QHash<uid_t, bool> memberships;
    QHash<uid_t, QString> texts;
};
