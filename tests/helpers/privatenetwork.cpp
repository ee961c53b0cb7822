/*
 * Puts the process into fresh network and mount namespaces, brings lo up through ioctl, and offers
 * helpers that work inside them. A normal user is refused the plain unshare, so it falls back to a
 * user namespace. ip and addWiredPort drive the ip tool, and udpPortBound reads the kernel's UDP
 * table. Both reflect whichever namespace the process is in, so enter must come first.
 */
#include "privatenetwork.h"

#include <QFile>
#include <QProcess>

#include <cerrno>
#include <cstring>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <unistd.h>

namespace privatenetwork {

namespace {

bool fail(QString *error, const QString &message)
{
    if (error)
        *error = message;
    return false;
}

bool writeFile(const char *path, const QByteArray &content)
{
    QFile file(QString::fromLatin1(path));
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

// A normal user may not make a network namespace, but where the kernel allows it may make
// a user namespace, become root there (the user's own id mapped to 0, as
// `unshare --map-root-user` does) and make the network namespace inside it.
bool unshareAsMappedRoot(QString *error)
{
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    // All three namespaces are made in one call, so the new user namespace supplies the privilege
    // the network and mount namespaces need.
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNET | CLONE_NEWNS) != 0)
        return fail(error, QStringLiteral("unshare as a normal user (user namespaces off?): %1")
                               .arg(QString::fromLocal8Bit(std::strerror(errno))));
    // setgroups must be set to deny before an unprivileged process may write gid_map. Each map
    // line reads "inside outside count"; for uid 1000 it is "0 1000 1", which makes that user
    // alone root inside.
    if (!writeFile("/proc/self/setgroups", "deny")
        || !writeFile("/proc/self/uid_map", QByteArray("0 ") + QByteArray::number(uid) + " 1")
        || !writeFile("/proc/self/gid_map", QByteArray("0 ") + QByteArray::number(gid) + " 1"))
        return fail(error, QStringLiteral("mapping the user to root in its user namespace failed"));
    return true;
}

} // namespace

bool enter(QString *error)
{
    if (::unshare(CLONE_NEWNET | CLONE_NEWNS) != 0) {
        // Only a non-root caller refused with EPERM tries the user namespace; a failure as root,
        // or any other errno, is final.
        if (errno != EPERM || ::geteuid() == 0)
            return fail(error, QStringLiteral("unshare: %1").arg(QString::fromLocal8Bit(std::strerror(errno))));
        if (!unshareAsMappedRoot(error))
            return false;
    }
    // What the test mounts stays in its own namespace, never reaching the machine's.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return fail(error, QStringLiteral("private mounts: %1").arg(QString::fromLocal8Bit(std::strerror(errno))));

    // The datagram socket only serves as a handle for the interface ioctls and is closed at once.
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return fail(error, QStringLiteral("socket: %1").arg(QString::fromLocal8Bit(std::strerror(errno))));
    ifreq request{};
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    // The current flags are read first, so setting IFF_UP keeps the others.
    bool up = ::ioctl(fd, SIOCGIFFLAGS, &request) == 0;
    if (up) {
        request.ifr_flags |= IFF_UP;
        up = ::ioctl(fd, SIOCSIFFLAGS, &request) == 0;
    }
    // errno is saved here because close could overwrite it.
    const int savedErrno = errno;
    ::close(fd);
    if (!up)
        return fail(error, QStringLiteral("lo up: %1").arg(QString::fromLocal8Bit(std::strerror(savedErrno))));
    return true;
}

bool ip(const QStringList &arguments, QString *error)
{
    QProcess process;
    process.start(QStringLiteral("ip"), arguments);
    // A failure to start or finish within ten seconds, a crash, or a non-zero exit all report the
    // tool's stderr.
    if (!process.waitForFinished(10000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return fail(error,
                    QStringLiteral("ip %1: %2")
                        .arg(arguments.join(QLatin1Char(' ')), QString::fromLocal8Bit(process.readAllStandardError())));
    return true;
}

bool addWiredPort(const QString &name, const QString &peer, const QString &address, QString *error)
{
    // Only name gets the address; the peer stays unaddressed. The steps stop at the first failure
    // and leave behind whatever was already made.
    return ip({QStringLiteral("link"), QStringLiteral("add"), name, QStringLiteral("type"), QStringLiteral("veth"),
               QStringLiteral("peer"), QStringLiteral("name"), peer},
              error)
           && ip({QStringLiteral("addr"), QStringLiteral("add"), address, QStringLiteral("dev"), name}, error)
           && ip({QStringLiteral("link"), QStringLiteral("set"), peer, QStringLiteral("up")}, error)
           && ip({QStringLiteral("link"), QStringLiteral("set"), name, QStringLiteral("up")}, error);
}

bool udpPortBound(quint16 port)
{
    QFile table(QStringLiteral("/proc/net/udp"));
    if (!table.open(QIODevice::ReadOnly))
        return false;
    // /proc/net/udp gives the local address as hex IP:PORT with four uppercase digits. Port 5353
    // becomes ":14E9 ", and the trailing space anchors the match at the field's end.
    const QByteArray local = ':' + QByteArray::number(port, 16).toUpper().rightJustified(4, '0') + ' ';
    const QList<QByteArray> lines = table.readAll().split('\n');
    for (const QByteArray &line : lines) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        // After simplified() collapses the padding, field 1 is the local address (field 0 is the
        // slot number). The header's "local_address" never matches.
        if (fields.size() > 1 && (fields.at(1) + ' ').endsWith(local))
            return true;
    }
    return false;
}

} // namespace privatenetwork
