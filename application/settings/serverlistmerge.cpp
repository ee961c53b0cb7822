/*
 * Supplies the monitored-servers rules that listmerge::merge calls and that saveList uses around
 * it. takeChanges copies onto the file's entry only the fields changed here, and prepared gives a
 * new key to a server added here whose key a differently named server in the file already holds.
 * sameStored decides whether the merged list would change the file.
 */
#include "serverlistmerge.h"

#include <algorithm>
#include <functional>

namespace data {

namespace {

bool sameFields(const ServerMonitorStruct &one, const ServerMonitorStruct &other)
{
    return one.key == other.key && one.serverName == other.serverName && one.refreshInterval == other.refreshInterval
           && one.monitoringEnabled == other.monitoringEnabled;
}

const ServerMonitorStruct *withKey(const QList<ServerMonitorStruct> &list, qint64 key)
{
    const auto found = std::find_if(list.cbegin(), list.cend(),
                                    [key](const ServerMonitorStruct &server) { return server.key == key; });
    return found == list.cend() ? nullptr : &*found;
}

} // namespace

void ServerListMerge::takeChanges(const Entry &before, const Entry &now, Entry &theirs) const
{
    if (before.serverName != now.serverName)
        theirs.serverName = now.serverName;
    if (before.refreshInterval != now.refreshInterval)
        theirs.refreshInterval = now.refreshInterval;
    if (before.monitoringEnabled != now.monitoringEnabled)
        theirs.monitoringEnabled = now.monitoringEnabled;
}

QList<ServerListMerge::Entry> ServerListMerge::prepared(QList<Entry> mine, const QList<Entry> &base,
                                                        const QList<Entry> &theirs)
{
    // lastKey starts at the largest key in all three lists, so each renumbered server gets a key
    // none holds: theirs with 200 named b and mine adding 200 named a turns mine's into 201.
    qint64 lastKey = 0;
    for (const QList<Entry> &list : {std::cref(mine), std::cref(base), std::cref(theirs)}) {
        for (const Entry &server : list)
            lastKey = std::max(lastKey, server.key);
    }
    for (Entry &server : mine) {
        const Entry *other = withKey(theirs, server.key);
        // A server whose key theirs holds under the same name stays as it is, and merge then takes
        // it as added on both sides.
        if (!withKey(base, server.key) && other && other->serverName != server.serverName)
            server.key = ++lastKey;
    }
    return mine;
}

bool ServerListMerge::sameStored(const QList<Entry> &one, const QList<Entry> &other)
{
    // Lengths must match and entries pair up by position, so the same servers in another order
    // count as different.
    return std::equal(one.cbegin(), one.cend(), other.cbegin(), other.cend(), sameFields);
}

} // namespace data
