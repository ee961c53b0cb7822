#pragma once

#include <string>

namespace EcLinux {

// The embedded controller's watchdog device, found once by its sysfs directory.
// Results are status codes: success 4, failure 0.
class VeskEcLinux
{
public:
    static constexpr int success = 4;
    static constexpr int failure = 0;
    static constexpr int rejected = 1; // a time-out of 0

    VeskEcLinux();

    int WatchDogTimerDisableTimer();
    int WatchDogTimerGetTimerValue(unsigned int *seconds);
    int WatchDogTimerSetTimerValue(unsigned int seconds);
    int WatchDogTimerGetStatus(bool *active);

private:
    std::string m_sysfsDirectory; // empty when no device matched
};

} // namespace EcLinux
