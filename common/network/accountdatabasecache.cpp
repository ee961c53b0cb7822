/*
 * Answers two questions per uid through remembered(). Under the mutex, forgetWhenStale() first
 * drops every answer when a file stamp, the age or the entry count calls for it. A known answer is
 * then returned, or it is read once and stored. Reads go through lookUp(), which calls the
 * reentrant getpwuid_r or getgrnam_r with a buffer of its own.
 */
#include "accountdatabasecache.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include <grp.h>
#include <pwd.h>

namespace {

// Runs a reentrant account-database query with a buffer that grows until the record fits;
// the record's texts point into the buffer.
template <typename Record, typename Query>
bool lookUp(Record &record, std::vector<char> &buffer, Query query)
{
    buffer.resize(1024);
    for (;;) {
        Record *found = nullptr;
        const int error = query(&record, buffer.data(), buffer.size(), &found);
        // The buffer doubles from 1024 bytes while the query reports ERANGE: 1024, 2048 and so on
        // up to 1 MiB, eleven tries at most. ERANGE at 1 MiB, any other error, or no record found
        // gives false.
        if (error == ERANGE && buffer.size() < (1U << 20)) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        return error == 0 && found;
    }
}

bool lookUpAccount(uid_t uid, passwd &account, std::vector<char> &texts)
{
    return lookUp(account, texts, [uid](passwd *record, char *buffer, size_t size, passwd **found) {
        return ::getpwuid_r(uid, record, buffer, size, found);
    });
}

bool sameTime(const timespec &a, const timespec &b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

} // namespace

bool AccountDatabaseCache::FileStamp::operator==(const FileStamp &other) const
{
    return device == other.device && inode == other.inode && size == other.size && sameTime(modified, other.modified)
           && sameTime(changed, other.changed);
}

AccountDatabaseCache::AccountDatabaseCache(QByteArray group, Clock clock)
    : group(std::move(group)), clock(std::move(clock))
{
}

AccountDatabaseCache::FileStamp AccountDatabaseCache::stampOf(const char *path)
{
    FileStamp stamp;
    struct stat status {};
    // A file that cannot be stat'ed gives the default stamp, which equals the initial stamps, so a
    // file that stays missing counts as unchanged.
    if (::stat(path, &status) != 0)
        return stamp;
    stamp.device = status.st_dev;
    stamp.inode = status.st_ino;
    stamp.size = status.st_size;
    stamp.modified = status.st_mtim;
    stamp.changed = status.st_ctim;
    return stamp;
}

void AccountDatabaseCache::forgetWhenStale()
{
    const FileStamp passwdNow = stampOf("/etc/passwd");
    const FileStamp groupNow = stampOf("/etc/group");
    const auto now = clock();
    // Both hashes together count toward maxAccounts. With 200 memberships and 56 texts, the next
    // query clears both, even when the files and the age have not changed.
    if (passwdNow == passwdStamp && groupNow == groupStamp && now - readAt < maxAge
        && memberships.size() + texts.size() < maxAccounts)
        return;
    memberships.clear();
    texts.clear();
    passwdStamp = passwdNow;
    groupStamp = groupNow;
    readAt = now;
}

template <typename Answer, typename Read>
Answer AccountDatabaseCache::remembered(QHash<uid_t, Answer> &answers, uid_t uid, Read read)
{
    QMutexLocker locker(&mutex);
    forgetWhenStale();
    const auto known = answers.constFind(uid);
    if (known != answers.constEnd())
        return *known;
    const Answer answer = read(uid);
    answers.insert(uid, answer);
    return answer;
}

bool AccountDatabaseCache::isGroupMember(uid_t uid)
{
    if (group.isEmpty())
        return false;
    return remembered(memberships, uid, [this](uid_t account) { return readMembership(account); });
}

QString AccountDatabaseCache::accountText(uid_t uid)
{
    return remembered(texts, uid, &AccountDatabaseCache::readAccountText);
}

QString AccountDatabaseCache::readAccountText(uid_t uid)
{
    passwd account{};
    std::vector<char> texts;
    if (!lookUpAccount(uid, account, texts))
        return QStringLiteral("uid %1").arg(uid);
    return QStringLiteral("uid %1 (%2)").arg(uid).arg(QString::fromUtf8(account.pw_name));
}

bool AccountDatabaseCache::readMembership(uid_t uid) const
{
    ::group suite{};
    std::vector<char> groupTexts;
    const QByteArray &name = group;
    if (!lookUp(suite, groupTexts, [&name](::group *record, char *buffer, size_t size, ::group **found) {
            return ::getgrnam_r(name.constData(), record, buffer, size, found);
        }))
        return false;
    passwd account{};
    std::vector<char> accountTexts;
    if (!lookUpAccount(uid, account, accountTexts))
        return false;
    // The account's primary group counts as membership, because gr_mem lists only the accounts
    // named in the group entry.
    if (account.pw_gid == suite.gr_gid)
        return true;
    // gr_mem ends at a null pointer, and a null array counts as no members.
    for (char **member = suite.gr_mem; member && *member; ++member) {
        if (std::strcmp(*member, account.pw_name) == 0)
            return true;
    }
    return false;
}
