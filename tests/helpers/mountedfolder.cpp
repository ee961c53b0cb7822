#include "mountedfolder.h"

#include "patience.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <unistd.h>

namespace {

// The ext4 "going down" request and its flag for a shutdown without flushing the journal
// (linux/fs/ext4/ext4.h; not in the kernel's exported headers).
constexpr unsigned long ext4ShutdownRequest = 0x8004587D; // _IOR('X', 125, __u32)
constexpr quint32 shutdownWithoutLogFlush = 0x2;

QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// The test's mounts go into a mount namespace of its own, once: a namespace another process
// makes meanwhile (tests that run beside it make theirs) would otherwise copy a mount and hold
// its file system, and an image's loop device, until that process ends. Its own ends with it.
bool enterPrivateMounts(QString *error)
{
    static const QString failure = [] {
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return QStringLiteral("no mount namespace of the test's own: ") + systemError();
        return QString();
    }();
    *error = failure;
    return failure.isEmpty();
}

} // namespace

bool runCommand(const QString &program, const QStringList &arguments, QString *error)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    const bool done = process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit
                      && process.exitCode() == 0;
    if (!done && error)
        *error = program + QLatin1Char(' ') + arguments.join(QLatin1Char(' ')) + QStringLiteral(": ")
                 + QString::fromLocal8Bit(process.readAll()).trimmed();
    return done;
}

MountedFolder::MountedFolder(const QString &folder, FileSystem fileSystem) : m_folder(folder), m_fileSystem(fileSystem)
{
    const QString aside = m_work.filePath(QStringLiteral("content"));
    if (!enterPrivateMounts(&m_error) || !m_work.isValid() || !QDir().mkdir(aside)
        || !run(QStringLiteral("cp"), {QStringLiteral("-a"), folder + QStringLiteral("/."), aside}))
        return;
    if (fileSystem == FileSystem::Ext4) {
        const QString image = m_work.filePath(QStringLiteral("ext4.img"));
        if (!run(QStringLiteral("truncate"), {QStringLiteral("-s"), QStringLiteral("64M"), image})
            || !run(QStringLiteral("mkfs.ext4"), {QStringLiteral("-q"), QStringLiteral("-F"), image}))
            return;
    }
    if (!mount())
        return;
    QDir(folder).rmdir(QStringLiteral("lost+found"));
    // The mount's root takes the folder's owner and mode; its content comes back as it was.
    if (!run(QStringLiteral("cp"), {QStringLiteral("-a"), aside + QStringLiteral("/."), folder}) || !syncAll())
        return;
}

MountedFolder::~MountedFolder()
{
    unbindAll();
    if (m_mounted)
        unmount(m_folder);
}

bool MountedFolder::run(const QString &program, const QStringList &arguments)
{
    QString error;
    if (runCommand(program, arguments, &error))
        return true;
    if (m_error.isEmpty())
        m_error = error;
    return false;
}

bool MountedFolder::mount()
{
    if (m_fileSystem == FileSystem::SmallTmpfs)
        m_mounted = run(QStringLiteral("mount"),
                        {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                         QStringLiteral("size=48m,nr_inodes=1000,mode=0755"), QStringLiteral("vesk-small"), m_folder});
    else
        m_mounted = run(QStringLiteral("mount"), {QStringLiteral("-o"), QStringLiteral("loop,commit=300"),
                                                  m_work.filePath(QStringLiteral("ext4.img")), m_folder});
    return m_mounted;
}

bool MountedFolder::bindFromDisk(const QString &subFolder, const QString &diskFolder)
{
    const QString target = m_folder + QLatin1Char('/') + subFolder;
    if (!QDir().mkpath(target) || !run(QStringLiteral("mount"), {QStringLiteral("--bind"), diskFolder, target}))
        return false;
    m_bound.prepend(target);
    return true;
}

bool MountedFolder::unbindAll()
{
    bool unbound = true;
    for (const QString &target : std::as_const(m_bound))
        unbound = unmount(target) && unbound;
    m_bound.clear();
    return unbound;
}

bool MountedFolder::remountReadOnly()
{
    return run(QStringLiteral("mount"), {QStringLiteral("-o"), QStringLiteral("remount,ro"), m_folder});
}

bool MountedFolder::fillUp(const QString &folder, bool inodesToo)
{
    return QDir().mkpath(folder) && fill(folder, QStringLiteral("block"), 1024 * 1024) > 0
           && fill(folder, QStringLiteral("tail"), 4096) > 0
           && (!inodesToo || fill(folder, QStringLiteral("inode"), 0) > 0);
}

int MountedFolder::fill(const QString &folder, const QString &prefix, qsizetype size)
{
    const QByteArray chunk(64 * 1024, 'x');
    int made = 0;
    for (;; ++made) {
        const QByteArray path = QFile::encodeName(folder + QStringLiteral("/%1%2").arg(prefix).arg(made));
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0)
            return made; // no inode left
        qsizetype written = 0;
        while (written < size) {
            const ssize_t n = ::write(fd, chunk.constData(), size_t(std::min<qsizetype>(chunk.size(), size - written)));
            if (n <= 0)
                break;
            written += n;
        }
        ::close(fd);
        if (written < size)
            return made + 1; // no block left
    }
}

bool MountedFolder::onTheFileSystem(const char *what, const std::function<int(int)> &call)
{
    const int fd = ::open(QFile::encodeName(m_folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const bool done = fd >= 0 && call(fd) == 0;
    if (!done && m_error.isEmpty())
        m_error = QLatin1String(what) + QStringLiteral(": ") + systemError();
    if (fd >= 0)
        ::close(fd);
    return done;
}

bool MountedFolder::syncAll()
{
    return onTheFileSystem("syncfs", [](int fd) { return ::syncfs(fd); });
}

bool MountedFolder::cutPower()
{
    return onTheFileSystem("shutdown", [](int fd) {
        quint32 flags = shutdownWithoutLogFlush;
        return ::ioctl(fd, ext4ShutdownRequest, &flags);
    });
}

bool MountedFolder::unmount(const QString &target)
{
    // What the programs started there may hold it a moment longer than they run.
    QDeadlineTimer deadline(patience::busyMachineMs);
    while (!runCommand(QStringLiteral("umount"), {target})) {
        if (deadline.hasExpired())
            return run(QStringLiteral("umount"), {target});
        QThread::msleep(100);
    }
    return true;
}

bool MountedFolder::powerOn()
{
    if (!unbindAll() || (m_mounted && !unmount(m_folder)))
        return false;
    m_mounted = false;
    // The loop device lets go of the image a moment after the unmount; mounted before that,
    // the image would come back as the file system that lost its power.
    const QString image = m_work.filePath(QStringLiteral("ext4.img"));
    QDeadlineTimer deadline(patience::busyMachineMs);
    QProcess loops;
    for (;;) {
        loops.start(QStringLiteral("losetup"), {QStringLiteral("-j"), image});
        if (loops.waitForFinished(30000) && loops.readAllStandardOutput().trimmed().isEmpty())
            break;
        if (deadline.hasExpired()) {
            m_error = QStringLiteral("the loop device keeps ") + image;
            return false;
        }
        QThread::msleep(100);
    }
    return mount();
}
