#pragma once

#include "fakewmimethods.h"
#include "programdirectory.h"
#include "wmi/wmicontroller.h"

#include <memory>

// A WMI controller on a fake firmware, with the settings store in a program folder of
// its own, a network that is there or not, and no pauses.
class WmiTestBench
{
public:
    explicit WmiTestBench(QList<int> checks = {1, 1, 1, 1, 1, 0}, bool networkPresent = false,
                          WmiC::WmiTiming timing = immediate());

    static WmiC::WmiTiming immediate();

    FakeWmiMethods &firmware() { return *fake; }
    WmiC::WmiController &controller() { return *wmi; }
    ProgramDirectory &directory() { return dir; }

    void steps(int count);

private:
    ProgramDirectory dir;
    std::shared_ptr<FakeWmiMethods> fake;
    std::unique_ptr<WmiC::WmiController> wmi;
};
