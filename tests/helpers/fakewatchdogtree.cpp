/*
 * Emulates Linux watchdog devices inside a temporary directory: a sysfs-like class tree, empty
 * device-node files, and open, ioctl, write and close that the service's watchdog code calls
 * instead of the system calls once the constructor registers this object. Each device's state
 * lives in devices_, and every change goes through publish, which rewrites the state and timeleft
 * files unless a test pinned them. Descriptors are plain numbers from 1000 upward, mapped to
 * device names in openFiles_.
 */
#include "fakewatchdogtree.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <linux/watchdog.h>

FakeWatchdogTree::FakeWatchdogTree()
{
    QDir(dir_.path()).mkpath(QStringLiteral("sys/class/watchdog"));
    QDir(dir_.path()).mkpath(QStringLiteral("dev"));
    // Registers this object, with the temporary sys and dev paths, as the watchdog operations.
    // encodeName turns each path into its local 8-bit form.
    EcLinux::setWatchdogDevice({QFile::encodeName(dir_.filePath(QStringLiteral("sys/class/watchdog"))).toStdString(),
                                QFile::encodeName(dir_.filePath(QStringLiteral("dev"))).toStdString()},
                               this);
}

FakeWatchdogTree::~FakeWatchdogTree()
{
    // Never back to the real device: later code in this test finds no watchdog at all.
    EcLinux::setWatchdogDevice({"/nonexistent/vesk-test/sys/class/watchdog", "/nonexistent/vesk-test/dev"}, nullptr);
}

QString FakeWatchdogTree::sysfsDirectory(const QString &name) const
{
    return dir_.filePath(QStringLiteral("sys/class/watchdog/") + name);
}

QString FakeWatchdogTree::devicePath(const QString &name) const
{
    return dir_.filePath(QStringLiteral("dev/") + name);
}

void FakeWatchdogTree::addDevice(const QString &name, const QByteArray &identity, int maximumTimeout)
{
    QDir().mkpath(sysfsDirectory(name));
    QFile node(devicePath(name));
    // The node only has to exist as a file at devicePath; it stays empty and is closed when node
    // goes out of scope.
    node.open(QIODevice::WriteOnly);
    Device device;
    device.identity = identity;
    device.maximumTimeout = maximumTimeout;
    devices_.insert(name, device);
    // The identity is written once here; publish never rewrites it.
    writeAttribute(name, QStringLiteral("identity"), identity + '\n');
    publish(name);
}

void FakeWatchdogTree::pinAttribute(const QString &name, const QString &attribute, const QByteArray &text)
{
    // The key has the same "name/attribute" form that publish checks, so a pinned state or
    // timeleft is no longer overwritten.
    pinned_.insert(name + QLatin1Char('/') + attribute);
    writeAttribute(name, attribute, text);
}

void FakeWatchdogTree::writeAttribute(const QString &name, const QString &attribute, const QByteArray &text)
{
    const QString path = sysfsDirectory(name) + QLatin1Char('/') + attribute;
    // Only a null QByteArray removes the file; an empty but non-null text writes an empty file.
    if (text.isNull()) {
        QFile::remove(path);
        return;
    }
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(text);
}

void FakeWatchdogTree::publish(const QString &name)
{
    const Device &d = devices_[name];
    if (!pinned_.contains(name + QStringLiteral("/state")))
        writeAttribute(name, QStringLiteral("state"), d.active ? "active\n" : "inactive\n");
    if (!pinned_.contains(name + QStringLiteral("/timeleft")))
        writeAttribute(name, QStringLiteral("timeleft"), QByteArray::number(d.active ? d.timeout : 0) + '\n');
}

int FakeWatchdogTree::open(const char *path, int)
{
    // The device name is the last path component, and the whole path must equal devicePath(name),
    // so "/tmp/other/dev/watchdog0" gives ENOENT even when watchdog0 exists.
    const QString name = QFile::decodeName(path).section(QLatin1Char('/'), -1);
    if (QFile::decodeName(path) != devicePath(name) || !devices_.contains(name)) {
        errno = ENOENT;
        return -1;
    }
    Device &d = devices_[name];
    if (d.open) {
        errno = EBUSY;
        return -1;
    }
    d.open = true;
    // As with the kernel, opening the node starts the watchdog.
    d.active = true;
    publish(name);
    openFiles_.insert(nextFd_, name);
    // Descriptors only grow and are never reused, so a stale descriptor fails with EBADF.
    return nextFd_++;
}

int FakeWatchdogTree::ioctl(int fd, unsigned long request, int *value)
{
    if (!openFiles_.contains(fd)) {
        errno = EBADF;
        return -1;
    }
    const QString name = openFiles_.value(fd);
    Device &d = devices_[name];
    if (request == WDIOC_SETTIMEOUT) {
        // The range is inclusive: with the default maximum of 255, a value of 255 is accepted and
        // 256 fails with EINVAL, leaving the timeout unchanged.
        if (*value < d.minimumTimeout || *value > d.maximumTimeout) {
            errno = EINVAL;
            return -1;
        }
        d.timeout = *value;
        d.programmedTimeouts.append(*value);
        publish(name);
    } else if (request != WDIOC_GETTIMEOUT) {
        errno = ENOTTY;
        return -1;
    }
    *value = d.timeout;
    return 0;
}

ssize_t FakeWatchdogTree::write(int fd, const void *data, std::size_t size)
{
    if (!openFiles_.contains(fd)) {
        errno = EBADF;
        return -1;
    }
    Device &d = devices_[openFiles_.value(fd)];
    const char *bytes = static_cast<const char *>(data);
    // A 'V' anywhere in any write arms the stop, and later writes without one do not disarm it;
    // only close clears the flag.
    for (std::size_t i = 0; i < size; ++i)
        if (bytes[i] == 'V')
            d.expectClose = true;
    publish(openFiles_.value(fd));
    return ssize_t(size);
}

int FakeWatchdogTree::close(int fd)
{
    if (!openFiles_.contains(fd)) {
        errno = EBADF;
        return -1;
    }
    const QString name = openFiles_.take(fd);
    Device &d = devices_[name];
    // A close without a preceding 'V' leaves the device active, as the kernel does; only a
    // stopping close is counted in stops.
    if (d.expectClose) {
        d.active = false;
        ++d.stops;
    }
    // Cleared on every close, so the next open needs a fresh 'V' before its close stops the
    // device.
    d.expectClose = false;
    d.open = false;
    publish(name);
    return 0;
}
