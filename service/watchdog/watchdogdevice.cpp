/*
 * Finds the embedded controller's watchdog by scanning the kernel's watchdog class for an entry
 * whose identity attribute matches. Its state and time-left come from sysfs attributes, and
 * time-out and stop requests go through the device node of the same name. Each request opens its
 * own descriptor and closes it before returning. The roots and descriptor operations are
 * file-level globals that setWatchdogDevice replaces for every later lookup and request.
 */
#include "watchdogdevice.h"

#include <QtGlobal>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <linux/watchdog.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace EcLinux {

namespace {

class SystemDeviceOps : public WatchdogDeviceOps
{
public:
    int open(const char *path, int flags) override { return ::open(path, flags); }
    int ioctl(int fd, unsigned long request, int *value) override { return ::ioctl(fd, request, value); }
    ssize_t write(int fd, const void *data, std::size_t size) override { return ::write(fd, data, size); }
    int close(int fd) override { return ::close(fd); }
};

SystemDeviceOps systemOps;
WatchdogRoots roots;
WatchdogDeviceOps *ops = &systemOps;

// The alphabetically last entry of the watchdog class with the given identity.
std::optional<std::string> lastDeviceWithIdentity(const char *identity)
{
    dirent **entries = nullptr;
    // alphasort gives the names in order and the loop keeps overwriting the match, so the last
    // matching name wins; every entry is freed inside the loop, which is why it never stops early.
    const int count = ::scandir(roots.sysfsClass.c_str(), &entries, nullptr, alphasort);
    if (count < 0)
        return std::nullopt;
    std::optional<std::string> match;
    for (int i = 0; i < count; ++i) {
        const std::string name = entries[i]->d_name;
        ::free(entries[i]);
        if (name == "." || name == "..")
            continue;
        const std::string path = roots.sysfsClass + '/' + name;
        struct stat info {};
        // Entries stat cannot resolve are skipped before their identity is read.
        if (::stat(path.c_str(), &info) != 0)
            continue;
        const std::optional<std::string> text = sysfs_read_attr(path.c_str(), "identity");
        if (text && *text == identity)
            match = name;
    }
    ::free(entries);
    return match;
}

// An attribute of the device found earlier; nothing when none was found.
std::optional<std::string> deviceAttribute(const char *directory, const char *attribute)
{
    // With the empty directory of a device never found, the path would become "/state" at the
    // filesystem root, so the read is refused instead.
    if (!directory || !*directory)
        return std::nullopt;
    return sysfs_read_attr(directory, attribute);
}

int openDevice()
{
    const int fd = GetWDTDeviceFd(ec_it5125_identity);
    if (fd < 0)
        qCritical("Get fd errno %d", fd);
    return fd;
}

} // namespace

const WatchdogRoots &watchdogRoots()
{
    return roots;
}

WatchdogDeviceOps &watchdogDeviceOps()
{
    return *ops;
}

void setWatchdogDevice(const WatchdogRoots &newRoots, WatchdogDeviceOps *newOps)
{
    roots = newRoots;
    ops = newOps ? newOps : &systemOps;
}

std::optional<std::string> sysfs_read_attr(const char *directory, const char *attribute)
{
    char path[4096];
    // A path of 4096 characters or more would be cut short, so it counts as unreadable.
    if (std::snprintf(path, sizeof path, "%s/%s", directory, attribute) >= int(sizeof path))
        return std::nullopt;
    FILE *file = std::fopen(path, "re");
    if (!file)
        return std::nullopt;
    char line[128];
    // An empty attribute gives no line and therefore nothing.
    const bool read = std::fgets(line, sizeof line, file) != nullptr;
    std::fclose(file);
    if (!read)
        return std::nullopt;
    std::string text = line;
    // Only a line end goes: an attribute without one keeps its last character.
    if (!text.empty() && text.back() == '\n')
        text.pop_back();
    return text;
}

bool GetWDTDeviceSysNode(char *buffer, int size)
{
    if (!buffer || size < 0) {
        errno = EINVAL;
        return false;
    }
    const std::optional<std::string> name = lastDeviceWithIdentity(ec_it5125_identity);
    if (!name) {
        errno = ENODEV;
        return false;
    }
    std::snprintf(buffer, std::size_t(size), "%s/%s", roots.sysfsClass.c_str(), name->c_str());
    // With a size of 0 nothing is written, and this check keeps buffer[0] from being read.
    return size > 0 && buffer[0] != '\0';
}

int GetWDTDeviceFd(const char *identity)
{
    if (!identity) {
        errno = EINVAL;
        return -1;
    }
    const std::optional<std::string> name = lastDeviceWithIdentity(identity);
    if (!name || name->size() > 255) {
        errno = ENODEV;
        return -1;
    }
    return ops->open((roots.dev + '/' + *name).c_str(), O_RDWR | O_CLOEXEC);
}

bool SetWDTTimeout(unsigned int seconds)
{
    const int fd = openDevice();
    if (fd < 0)
        return false;
    int value = int(seconds);
    const int result = ops->ioctl(fd, WDIOC_SETTIMEOUT, &value);
    // Closed without the magic character, so the watchdog keeps counting down under its new
    // time-out.
    ops->close(fd);
    if (result != 0) {
        qCritical("SetWDTTimeout errno %d", result);
        return false;
    }
    return true;
}

bool GetWDTTimeleft(const char *directory, unsigned int *seconds)
{
    const std::optional<std::string> text = deviceAttribute(directory, "timeleft");
    if (!text || !seconds)
        return false;
    *seconds = unsigned(std::strtoul(text->c_str(), nullptr, 10));
    return true;
}

bool StopWDT()
{
    const int fd = openDevice();
    if (fd < 0)
        return false;
    // Writing 'V' before closing is what lets the close stop the watchdog; success is judged by
    // that one-byte write alone.
    const ssize_t written = ops->write(fd, "V", 1);
    ops->close(fd);
    if (written == 1) {
        qInfo("StopWDT Success");
        return true;
    }
    qCritical("StopWDT errno %d", int(written));
    return false;
}

bool GetWDTStatus(const char *directory, bool *active)
{
    const std::optional<std::string> text = deviceAttribute(directory, "state");
    if (!text || !active)
        return false;
    *active = *text == "active";
    return true;
}

} // namespace EcLinux
