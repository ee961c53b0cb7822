#include "silentresolver.h"

#include <QFile>
#include <QNetworkDatagram>

#include <cerrno>
#include <cstring>
#include <sys/mount.h>

namespace {

const char resolvConf[] = "/etc/resolv.conf";

} // namespace

SilentResolver::SilentResolver()
{
    if (!socket.bind(QHostAddress::LocalHost, 53)) {
        problem = QStringLiteral("127.0.0.1:53: %1 (run in a private network namespace)").arg(socket.errorString());
        return;
    }
    QFile conf(dir.filePath(QStringLiteral("resolv.conf")));
    if (!conf.open(QIODevice::WriteOnly) || conf.write("nameserver 127.0.0.1\noptions timeout:30 attempts:3\n") < 0) {
        problem = QStringLiteral("resolv.conf: %1").arg(conf.errorString());
        return;
    }
    conf.close();
    if (::mount(QFile::encodeName(conf.fileName()).constData(), resolvConf, nullptr, MS_BIND, nullptr) != 0) {
        problem = QStringLiteral("bind over %1: %2 (needs privatenetwork::enter's mount namespace)")
                      .arg(QLatin1String(resolvConf), QString::fromLocal8Bit(std::strerror(errno)));
        return;
    }
    mounted = true;
}

SilentResolver::~SilentResolver()
{
    // Only a mount that succeeded is undone, and MNT_DETACH detaches it lazily.
    if (mounted)
        ::umount2(resolvConf, MNT_DETACH);
}

int SilentResolver::queries()
{
    // Drains the socket without replying and adds each datagram to the running count.
    while (socket.hasPendingDatagrams()) {
        socket.receiveDatagram();
        ++taken;
    }
    return taken;
}
