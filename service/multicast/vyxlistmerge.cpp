/*
 * Decides in one walk from index 0 how an announcement changes the list. The first entry with the
 * same key is kept or replaced. An earlier entry with no address and the identical display list is
 * taken over instead. Other entries visited are counted as incorrect connections when they show a
 * display at the same index. Only when the walk finds nothing is the record appended, and only
 * below maxEntries.
 */
#include "vyxlistmerge.h"

#include <algorithm>

namespace multicast {

namespace {

bool sameEntry(const ConfigVYXDetail &entry, const ConfigVYXDetail &announced)
{
    if (entry.edidList.size() != announced.edidList.size() || entry.ip != announced.ip
        || entry.displayMode != announced.displayMode || entry.portsConnected != announced.portsConnected)
        return false;
    // The order of the displays does not matter; configState and hostName never count.
    return std::all_of(announced.edidList.cbegin(), announced.edidList.cend(),
                       [&entry](const QByteArray &display) { return entry.edidList.contains(display); });
}

bool showsDisplayAtSamePosition(const ConfigVYXDetail &entry, const ConfigVYXDetail &announced)
{
    const qsizetype common = std::min(entry.edidList.size(), announced.edidList.size());
    // Only positions both lists have are compared: entry [A,B] and announced [C,B] match at index
    // 1.
    for (qsizetype i = 0; i < common; ++i) {
        if (entry.edidList.at(i) == announced.edidList.at(i))
            return true;
    }
    return false;
}

} // namespace

MergeOutcome mergeAnnouncement(QList<ConfigVYXDetail> &list, const ConfigVYXDetail &announced, int maxEntries)
{
    MergeOutcome outcome;
    // A record without address leaves the list untouched: kind Ignored, index -1.
    if (announced.ip == 0)
        return outcome;

    const QByteArray key = announced.keyText();
    // The walk returns at the first match, so incorrectConnections counts only the entries before
    // it.
    for (int i = 0; i < list.size(); ++i) {
        ConfigVYXDetail &entry = list[i];
        if (entry.keyText() == key) {
            if (sameEntry(entry, announced)) {
                outcome.kind = MergeOutcome::Unchanged;
                outcome.index = i;
                return outcome;
            }
            outcome.kind = MergeOutcome::ReplacedSamePlayer;
            outcome.index = i;
            outcome.replacedIp = entry.ip;
            entry = announced;
            return outcome;
        }
        // An unaddressed entry of equal size but other displays falls through to the next entry
        // without being counted.
        if (entry.edidList.size() != announced.edidList.size() || entry.ip != 0) {
            if (showsDisplayAtSamePosition(entry, announced))
                ++outcome.incorrectConnections;
            continue;
        }
        // An entry without address that shows exactly these displays is taken over.
        if (entry.edidList == announced.edidList) {
            outcome.kind = MergeOutcome::ReplacedUnaddressed;
            outcome.index = i;
            // The branch requires entry.ip == 0, so replacedIp is 0 here.
            outcome.replacedIp = entry.ip;
            entry = announced;
            return outcome;
        }
    }

    // The bound is checked only after the walk, so a full list can still replace or keep an entry.
    if (list.size() >= maxEntries) {
        outcome.kind = MergeOutcome::DroppedListFull;
        return outcome;
    }
    list.append(announced);
    outcome.kind = MergeOutcome::Appended;
    outcome.index = int(list.size() - 1);
    return outcome;
}

} // namespace multicast
