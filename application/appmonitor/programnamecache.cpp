/*
 * Builds each cycle's program table from the current pid list, rereading command lines only for
 * new pids and for known ones whose turn has come.
 */
#include "programnamecache.h"

namespace appMonitor {

ProcessProbe::ProgramTable ProgramNameCache::refresh()
{
    ++cycle_;
    QHash<qint64, QByteArray> names;
    ProcessProbe::ProgramTable programs;
    for (qint64 pid : ProcessProbe::listPids()) {
        const auto known = names_.constFind(pid);
        // Each known pid is reread once in five cycles: pid 12 on cycles 2, 7, 12 and so on.
        const bool due = quint64(pid) % refreshCycles == cycle_ % refreshCycles;
        const QByteArray name = known == names_.cend() || due ? ProcessProbe::programName(pid) : known.value();
        names.insert(pid, name);
        if (!name.isEmpty())
            programs.insert(name, pid);
    }
    // Ended processes drop out here.
    names_.swap(names);
    return programs;
}

} // namespace appMonitor
