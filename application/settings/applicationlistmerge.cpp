/*
 * Supplies the merge rules for the monitored-applications list, keyed by program name. takeChanges
 * copies each person-set field, and the findings as one group, onto another program's entry only
 * where this program changed them. The comparison helpers and remembered decide what is stored,
 * and which findings become the base of the next merge.
 */
#include "applicationlistmerge.h"

#include <algorithm>

namespace data {

namespace {

using appMonitor::WDTApplicationData;

bool sameFindings(const WDTApplicationData &one, const WDTApplicationData &other)
{
    return one.getState() == other.getState() && one.getPreviousState() == other.getPreviousState()
           && one.getFailureCount() == other.getFailureCount() && one.getFirstFailure() == other.getFirstFailure();
}

void copyFindings(const WDTApplicationData &from, WDTApplicationData &to)
{
    to.setState(from.getState());
    to.setPreviousState(from.getPreviousState());
    to.setFailureCount(from.getFailureCount());
    to.setFirstFailure(from.getFirstFailure());
}

} // namespace

// This is a three-way step. A field is copied only where now differs from before, e.g. before
// time-out 30, now 45, theirs 60 gives 45. If now is still 30, theirs keeps 60.
void ApplicationListMerge::takeChanges(const Entry &before, const Entry &now, Entry &theirs) const
{
    if (before.getPath() != now.getPath())
        theirs.setPath(now.getPath());
    if (before.getTimeOutValue() != now.getTimeOutValue())
        theirs.setTimeOutValue(now.getTimeOutValue());
    if (before.getFailureMax() != now.getFailureMax())
        theirs.setFailureMax(now.getFailureMax());
    if (before.getMonitoringEnabled() != now.getMonitoringEnabled())
        theirs.setMonitoringEnabled(now.getMonitoringEnabled());
    if (before.getLedMonitoringEnabled() != now.getLedMonitoringEnabled())
        theirs.setLedMonitoringEnabled(now.getLedMonitoringEnabled());
    if (!sameFindings(before, now))
        copyFindings(now, theirs);
}

// The name is compared too, but the monitor's findings are not.
bool ApplicationListMerge::samePersonFields(const Entry &one, const Entry &other)
{
    return one.getName() == other.getName() && one.getPath() == other.getPath()
           && one.getTimeOutValue() == other.getTimeOutValue() && one.getFailureMax() == other.getFailureMax()
           && one.getMonitoringEnabled() == other.getMonitoringEnabled()
           && one.getLedMonitoringEnabled() == other.getLedMonitoringEnabled();
}

// The four-iterator std::equal returns false when the lengths differ, and entries are compared in
// order, so a reordering counts as a change.
bool ApplicationListMerge::sameStored(const QList<Entry> &one, const QList<Entry> &other)
{
    return std::equal(one.cbegin(), one.cend(), other.cbegin(), other.cend(),
                      [](const Entry &a, const Entry &b) { return samePersonFields(a, b) && sameFindings(a, b); });
}

// Each merged entry takes the findings of the first entry of mine with the same name. Entries
// absent from mine keep the findings the merge gave them.
QList<ApplicationListMerge::Entry> ApplicationListMerge::remembered(QList<Entry> merged, const QList<Entry> &mine)
{
    for (Entry &entry : merged) {
        const auto own = std::find_if(mine.cbegin(), mine.cend(), [&entry](const Entry &candidate) {
            return candidate.getName() == entry.getName();
        });
        if (own != mine.cend())
            copyFindings(*own, entry);
    }
    return merged;
}

} // namespace data
