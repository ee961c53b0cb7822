#pragma once

#include "appmonitor/processprobe.h"

#include <QHash>

namespace appMonitor {

// The program names of all processes, kept from one probe cycle to the next. Reading
// every command line every second is most of what watching costs, so each refresh
// reads those of new processes and of one in `refreshCycles` of the known ones: a
// process that replaced its program (exec) is seen under its new name within that
// many cycles. Used by one thread only.
class ProgramNameCache
{
public:
    static constexpr int refreshCycles = 5;

    ProcessProbe::ProgramTable refresh();

private:
    QHash<qint64, QByteArray> names_; // pid to program name, empty for none
    quint64 cycle_ = 0;
};

} // namespace appMonitor
