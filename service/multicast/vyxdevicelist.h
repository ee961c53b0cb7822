#pragma once

#include "vyxlistmerge.h"

#include "protocol/failoverrecords.h"

#include <QByteArray>
#include <QList>
#include <QSet>

#include <chrono>

namespace multicast {

// The multicast device list with the time each player was last heard: this device's
// own record at index 0, then the players heard, at most maxEntries in all. A player
// named in this player's pair table (a partner) always keeps its place: when it finds
// the list full it takes the place of the stranger heard longest ago. A stranger not
// heard for strangerAgeLimit leaves the list. So a host announcing new keys cannot
// keep a partner out, and the list never grows past its bound. A value type: the
// controller keeps it under its list mutex.
class VyxDeviceList
{
public:
    using TimePoint = std::chrono::steady_clock::time_point;

    struct MergeResult {
        MergeOutcome outcome;
        int agedOut = 0; // strangers that left for silence
        int givenUp = 0; // a stranger that made room for a partner
        bool changed() const { return outcome.listChanged() || agedOut > 0 || givenUp > 0; }
    };

    VyxDeviceList(int maxEntries, std::chrono::seconds strangerAgeLimit);

    const QList<ConfigVYXDetail> &records() const { return list; }
    // Every record counts as heard now.
    void replace(const QList<ConfigVYXDetail> &records, TimePoint now);
    // This device's record at index 0 (appended to an empty list).
    void setOwn(const ConfigVYXDetail &own, TimePoint now);
    // The keys (text up to the first NUL) of the players of the pair table.
    void setPartnerKeys(const QSet<QByteArray> &keys);

    // Ages out silent strangers, then merges the announcement (mergeAnnouncement's rules).
    MergeResult merge(const ConfigVYXDetail &announced, TimePoint now);

private:
    bool isPartner(const ConfigVYXDetail &device) const;
    int ageOutStrangers(TimePoint now);
    // Index of the stranger heard longest ago after index 0, -1 when there is none.
    int strangerHeardLongestAgo() const;

    int maxEntries;
    std::chrono::seconds strangerAgeLimit;
    QSet<QByteArray> partnerKeys;
    QList<ConfigVYXDetail> list;
    QList<TimePoint> heardAt; // heardAt[i] belongs to list[i]; only this class changes either
};

} // namespace multicast
