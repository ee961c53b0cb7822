#pragma once

#include "watchdog/watchdogdevice.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QTemporaryDir>

// A watchdog class tree in a temporary folder (sysfs entries with "identity",
// "state" and "timeleft", device nodes) and a device with the kernel's semantics:
// opening starts the watchdog, a second open fails with EBUSY, WDIOC_SETTIMEOUT
// takes a time-out within the device's range and restarts the countdown, closing
// after the magic character 'V' stops it and closing without it leaves it running.
// While it exists the service's watchdog path points at it; afterwards at nothing.
class FakeWatchdogTree : public EcLinux::WatchdogDeviceOps
{
public:
    struct Device {
        QByteArray identity;
        int minimumTimeout = 1;
        int maximumTimeout = 255;
        bool open = false;
        bool active = false;
        bool expectClose = false;
        int timeout = 60;
        QList<int> programmedTimeouts; // every accepted WDIOC_SETTIMEOUT
        int stops = 0;                 // closes that stopped it
    };

    FakeWatchdogTree();
    ~FakeWatchdogTree() override;

    void addDevice(const QString &name, const QByteArray &identity, int maximumTimeout = 255);
    Device &device(const QString &name) { return devices_[name]; }
    // Pins a sysfs attribute of a device to a text (a null text removes it); the
    // device no longer updates a pinned attribute itself.
    void pinAttribute(const QString &name, const QString &attribute, const QByteArray &text);
    QString sysfsDirectory(const QString &name) const;
    QString devicePath(const QString &name) const;

    int open(const char *path, int flags) override;
    int ioctl(int fd, unsigned long request, int *value) override;
    ssize_t write(int fd, const void *data, std::size_t size) override;
    int close(int fd) override;

private:
    void publish(const QString &name);
    void writeAttribute(const QString &name, const QString &attribute, const QByteArray &text);

    QTemporaryDir dir_;
    QMap<QString, Device> devices_;
    QSet<QString> pinned_; // "name/attribute"
    QMap<int, QString> openFiles_;
    int nextFd_ = 1000;
};
