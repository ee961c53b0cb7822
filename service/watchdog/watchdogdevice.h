#pragma once

// The Linux watchdog device of the embedded controller: finding it in the kernel's
// watchdog class and one request per call on its sysfs attributes or device node.

#include <cstddef>
#include <optional>
#include <string>
#include <sys/types.h>

namespace EcLinux {

inline constexpr char ec_it5125_identity[] = "IT5125 WDT";

// The system calls made on the device node. Tests put a fake device with the
// kernel's semantics in place of the real one.
class WatchdogDeviceOps
{
public:
    virtual ~WatchdogDeviceOps() = default;
    virtual int open(const char *path, int flags) = 0;                // a descriptor, or -1 with errno
    virtual int ioctl(int fd, unsigned long request, int *value) = 0; // 0, or -1 with errno
    virtual ssize_t write(int fd, const void *data, std::size_t size) = 0;
    virtual int close(int fd) = 0;
};

// Where the watchdog class lies in sysfs and where its device nodes are.
struct WatchdogRoots {
    std::string sysfsClass = "/sys/class/watchdog";
    std::string dev = "/dev";
};

const WatchdogRoots &watchdogRoots();
WatchdogDeviceOps &watchdogDeviceOps();
// Moves the roots and replaces the device operations (null: the real system calls).
// Both stay in use until the next call.
void setWatchdogDevice(const WatchdogRoots &roots, WatchdogDeviceOps *ops);

// The attribute's first line (at most 127 characters) without its line end; nothing
// when the attribute cannot be read.
std::optional<std::string> sysfs_read_attr(const char *directory, const char *attribute);

// Writes the sysfs directory of the embedded controller's watchdog into the buffer;
// the alphabetically last matching device wins.
bool GetWDTDeviceSysNode(char *buffer, int size);
// Opens the device node of the last device with that identity; -1 when there is none.
int GetWDTDeviceFd(const char *identity);

// Sets the time-out, which restarts the countdown.
bool SetWDTTimeout(unsigned int seconds);
bool GetWDTTimeleft(const char *directory, unsigned int *seconds);
// Writes the magic close character and closes the device, which stops it.
bool StopWDT();
bool GetWDTStatus(const char *directory, bool *active);

} // namespace EcLinux
