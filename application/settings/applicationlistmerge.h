#pragma once

#include "appmonitor/wdtapplicationdata.h"

#include <QList>
#include <QString>

namespace data {

// How the monitored-applications list merges (listmerge): an entry is its program's name.
// The fields a person sets (path, time-out, restart count, the two monitoring flags) each
// carry a change of their own; the monitor's findings (state, previous state, failure
// count, first-failure flag) travel together, and only when this program's monitor changed
// them: each program watches the processes of its own user.
class ApplicationListMerge
{
public:
    using Entry = appMonitor::WDTApplicationData;
    static constexpr qsizetype limit = 5;

    QString key(const Entry &entry) const { return entry.getName(); }
    void takeChanges(const Entry &before, const Entry &now, Entry &theirs) const;

    // Whether the two hold the same fields a person sets.
    static bool samePersonFields(const Entry &one, const Entry &other);
    // Whether the two lists would be stored alike: the same entries with the same fields.
    static bool sameStored(const QList<Entry> &one, const QList<Entry> &other);
    // Mine as it merges: as it is.
    static QList<Entry> prepared(QList<Entry> mine, const QList<Entry> &, const QList<Entry> &) { return mine; }
    // What a save leaves as the base of the next: the merged list with the monitor's findings
    // of mine where mine has the entry, what this program last knew of its own findings.
    static QList<Entry> remembered(QList<Entry> merged, const QList<Entry> &mine);
    // For the line that says an entry was not added.
    static QString describe(const Entry &entry) { return QStringLiteral("Application [%1]").arg(entry.getName()); }
};

} // namespace data
