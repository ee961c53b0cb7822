#pragma once

#include <QList>

#include <functional>

// The three-way merge of a settings list that several programs save: what this program
// changed since it last read or saved the list (base) goes into the list as the file holds it
// now (theirs), and nothing else does, so a save undoes no other program's change.
// Rules tells the entries apart and carries changes:
//   key(entry)                          what makes two entries the same one;
//   takeChanges(before, now, theirs)    copies onto theirs each field that changed from before to now.
namespace listmerge {

// Theirs in its order, without the entries removed here, each with the fields changed here;
// then the entries added here, as long as the list holds fewer than limit (rejected() is told
// each one left out). An entry both added here and there is taken as it is here; one changed
// here and removed there stays removed.
template <typename Entry, typename Rules>
QList<Entry> merge(const QList<Entry> &base, const QList<Entry> &mine, const QList<Entry> &theirs, const Rules &rules,
                   qsizetype limit, const std::function<void(const Entry &)> &rejected = {})
{
    const auto find = [&rules](const QList<Entry> &list, const Entry &like) -> const Entry * {
        for (const Entry &entry : list) {
            if (rules.key(entry) == rules.key(like))
                return &entry;
        }
        return nullptr;
    };
    QList<Entry> merged;
    for (const Entry &their : theirs) {
        const Entry *before = find(base, their);
        const Entry *now = find(mine, their);
        if (before && !now)
            continue;
        Entry entry = their;
        if (now && !before)
            entry = *now;
        else if (now)
            rules.takeChanges(*before, *now, entry);
        merged.append(entry);
    }
    for (const Entry &added : mine) {
        if (find(base, added) || find(theirs, added))
            continue;
        if (merged.size() < limit)
            merged.append(added);
        else if (rejected)
            rejected(added);
    }
    return merged;
}

} // namespace listmerge
