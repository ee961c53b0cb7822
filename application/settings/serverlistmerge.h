#pragma once

#include "servermonitor/servermonitorstruct.h"

#include <QList>
#include <QString>

namespace data {

// How the monitored-servers list merges (listmerge): an entry is its key, and each field a
// person sets (address, interval, monitoring flag) carries a change of its own. The file
// stores nothing else.
class ServerListMerge
{
public:
    using Entry = ServerMonitorStruct;
    static constexpr qsizetype limit = 15;

    qint64 key(const Entry &entry) const { return entry.key; }
    void takeChanges(const Entry &before, const Entry &now, Entry &theirs) const;

    // Mine as it merges. Keys are the second a server was added: two programs may hand out
    // the same one. A server added here whose key another server of theirs holds gets a key
    // of its own.
    static QList<Entry> prepared(QList<Entry> mine, const QList<Entry> &base, const QList<Entry> &theirs);
    // Whether the two lists would be stored alike.
    static bool sameStored(const QList<Entry> &one, const QList<Entry> &other);
    // What a save leaves as the base of the next: the merged list.
    static QList<Entry> remembered(QList<Entry> merged, const QList<Entry> &) { return merged; }
    // For the line that says an entry was not added.
    static QString describe(const Entry &entry) { return QStringLiteral("Server [%1]").arg(entry.serverName); }
};

} // namespace data
