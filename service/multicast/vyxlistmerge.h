#pragma once

// How one heard announcement changes the multicast device list. A pure function,
// so the rules can be checked case by case without sockets or threads.

#include "protocol/failoverrecords.h"

#include <QList>

namespace multicast {

struct MergeOutcome {
    enum Kind {
        Ignored,             // no address
        Unchanged,           // the player's entry already says the same
        ReplacedSamePlayer,  // the player's own entry (same key) was replaced
        ReplacedUnaddressed, // an entry without address that shows the same displays was taken over
        Appended,
        DroppedListFull,
    };

    Kind kind = Ignored;
    int index = -1;               // the entry replaced, appended or found unchanged
    quint32 replacedIp = 0;       // the old address of a replaced entry
    int incorrectConnections = 0; // entries of other players that show one of its displays at the same position

    bool listChanged() const { return kind == ReplacedSamePlayer || kind == ReplacedUnaddressed || kind == Appended; }
};

// Walks the list from index 0 (this device's own entry) and replaces, keeps or appends
// the announced record; a new player is appended only while the list holds fewer than
// maxEntries players.
MergeOutcome mergeAnnouncement(QList<ConfigVYXDetail> &list, const ConfigVYXDetail &announced, int maxEntries);

} // namespace multicast
