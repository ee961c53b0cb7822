/*
 * Gives the process a mount namespace of its own and binds two files, written into a folder of its
 * own, over /etc/passwd and /etc/group. enter checks for root, unshares, makes every mount
 * private, writes both files and then binds them. rewriteGroup later rewrites the same group file,
 * and because the bind points at that file, readers of /etc/group see the new membership.
 */
#include "privateaccounts.h"

#include <QFile>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>

#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

namespace privateaccounts {

namespace {

// The files' folder, alive as long as the process: the mounts point into it.
QString folder()
{
    // Static, so the folder lives until the process exits and the bound files stay valid; the
    // first call creates it.
    static const QTemporaryDir files;
    return files.path();
}

bool writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    // Truncating keeps the same file, which the bind mount follows, and the 0644 permissions let
    // other accounts read the database.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(content) == content.size()
           && file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
}

bool bindOver(const QString &source, const char *target, QString *error)
{
    if (::mount(QFile::encodeName(source).constData(), target, nullptr, MS_BIND, nullptr) == 0)
        return true;
    *error = QStringLiteral("bind %1 over %2: %3")
                 .arg(source, QLatin1String(target), QString::fromLocal8Bit(std::strerror(errno)));
    return false;
}

} // namespace

bool enter(const QByteArray &passwd, const QByteArray &group, QString *error)
{
    if (::geteuid() != 0) {
        *error = QStringLiteral("an account database of the test's own needs root");
        return false;
    }
    // Private first: no mount made here may reach the machine's namespace.
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        *error = QStringLiteral("no mount namespace of the test's own: %1")
                     .arg(QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    const QString passwdFile = folder() + QStringLiteral("/passwd");
    const QString groupFile = folder() + QStringLiteral("/group");
    if (!writeFile(passwdFile, passwd) || !writeFile(groupFile, group)) {
        *error = QStringLiteral("cannot write the account files in %1").arg(folder());
        return false;
    }
    // The group file is bound only after passwd succeeds, and error then holds the message of the
    // first bind that failed.
    return bindOver(passwdFile, "/etc/passwd", error) && bindOver(groupFile, "/etc/group", error);
}

bool rewriteGroup(const QByteArray &group)
{
    return writeFile(folder() + QStringLiteral("/group"), group);
}

} // namespace privateaccounts
