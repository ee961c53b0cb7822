#pragma once

#include "vyxlistmerge.h"

#include "protocol/announcementacceptance.h"
#include "protocol/announcerbindings.h"
#include "protocol/failoverrecords.h"

#include <QByteArray>
#include <QHash>
#include <QList>

#include <chrono>

namespace multicast {

// The multicast device list with the time each player was last heard: this device's
// own record at index 0, then the players heard, at most maxEntries in all, each with
// at most maxDisplayStrings display strings. Who may speak for a player is decided by
// announcement::AnnouncerBindings: a listed player's key stays with the address it
// announces from, and an address holds one entry, until the holder has been silent for
// a few announcement periods (a player that got a new address falls silent at the old
// one); anything else is refused. A player named in this player's pair table (a partner)
// always keeps its place: when it finds the list full it takes the place of the stranger
// heard longest ago. A partner's stored address speaks for its key whenever it announces
// it, from the start on, and what it last announced there is what the failover trusts of
// the partner (partnerRecords), whoever holds the key while it is silent; what another
// address announces under a partner's key never changes how the partner is judged, unless
// no address is stored for it and that address sends its heartbeats. A stranger not
// heard for strangerAgeLimit leaves the list. So a host can neither move a listed player
// to its own address, nor keep a partner from its stored address, nor take more than one
// row, nor keep a partner out, and the list never grows past its bound. A value type: the
// controller keeps it under its list mutex.
class VyxDeviceList
{
public:
    using TimePoint = std::chrono::steady_clock::time_point;

    // What a player announces (two ports, a display string each); this device's own record
    // and a restored list are cut to it too.
    static constexpr int maxDisplayStrings = announcement::MAX_DISPLAY_STRINGS;

    struct MergeResult {
        MergeOutcome outcome;
        int agedOut = 0;   // strangers that left for silence
        int givenUp = 0;   // a stranger that made room for a partner
        int displaced = 0; // the silent player whose address the announcing one took
        // The announcement was refused: its key is announced from another address, or
        // its address announces another key, by a player that still speaks.
        bool refused = false;
        quint32 keyHolder = 0;    // refused: the address that announces the key, 0 if none
        QByteArray addressHolder; // refused: the key the address announces, empty if none
        bool changed() const { return outcome.listChanged() || agedOut > 0 || givenUp > 0 || displaced > 0; }
    };

    VyxDeviceList(int maxEntries, std::chrono::seconds strangerAgeLimit);

    const QList<ConfigVYXDetail> &records() const { return list; }
    // Every partner but this device as failover trusts it, whether listed or not: as its stored
    // address last announced it (also before the list last started, or listed there); else, for a partner stored
    // without an address, as announced from where it is listed when its heartbeats came from
    // there last; else its key and stored address (or, without one, where it is listed) alone,
    // display mode 0: as the configuration run left it. The listed ones first, in list order,
    // then the others in key order.
    QList<ConfigVYXDetail> partnerRecords() const;
    // A heartbeat under the key came from the address: for a partner stored without an address,
    // what that address announces counts from now on.
    void noteHeartbeat(const QByteArray &key, quint32 address);
    // Every record counts as heard now, from its address; every partner's stored address
    // counts as heard for its key when the next announcement is merged.
    void replace(const QList<ConfigVYXDetail> &records, TimePoint now);
    // This device's record at index 0 (appended to an empty list).
    void setOwn(const ConfigVYXDetail &own, TimePoint now);
    // The players of the pair table: their keys (text up to the first NUL), each with the
    // address stored for it (0 when none), which counts as heard for its key when the next
    // announcement is merged.
    void setPartners(const QHash<QByteArray, quint32> &partners);

    // Ages out silent strangers, judges who speaks for the key and the address, then
    // merges the announcement (mergeAnnouncement's rules).
    MergeResult merge(const ConfigVYXDetail &announced, TimePoint now);

private:
    bool isPartner(const ConfigVYXDetail &device) const;
    // The partner with the key as failover trusts it; listed: its entry, else null.
    ConfigVYXDetail trusted(const QByteArray &key, const ConfigVYXDetail *listed) const;
    int ageOutStrangers(TimePoint now);
    // Index of the stranger heard longest ago after index 0, -1 when there is none.
    int strangerHeardLongestAgo() const;
    int indexOfKey(const QByteArray &key) const;
    void removeAt(int index);
    void bind(const ConfigVYXDetail &device, TimePoint now);

    int maxEntries;
    std::chrono::seconds strangerAgeLimit;
    QHash<QByteArray, quint32> partners; // key to its stored address, 0 when none
    QList<ConfigVYXDetail> list;
    QList<TimePoint> heardAt; // heardAt[i] belongs to list[i]; only this class changes either
    // The keys of the entries with an address, bound to it, and the partners' stored
    // addresses (the bindings' homes); nothing else.
    announcement::AnnouncerBindings bindings;
    bool homesToBind = false; // the stored addresses go to the bindings with the next merge
    // What each partner last announced from its stored address; kept across replace().
    QHash<QByteArray, ConfigVYXDetail> heardAtHome;
    // The address each partner's heartbeats came from last; kept across replace().
    QHash<QByteArray, quint32> beatingFrom;
};

} // namespace multicast
