#pragma once

#include "protocol/configtoolrecord.h"
#include "protocol/failoverrecords.h"

#include <QByteArray>
#include <QHash>
#include <QSet>

#include <chrono>

namespace multicast {

// What the players of the pair table showed of themselves lately from their stored addresses:
// that they are up with a display on their first HDMI port, and whether they hold a pair table
// (their tool record). A partner that holds none sends no heartbeats, having no one to send
// them to, and yet it may run and show its own display: its backup leaves that display to it.
// Only a partner's stored address speaks for it here. A value type: the controller keeps it
// under its list mutex.
class PartnerSightings
{
public:
    using TimePoint = std::chrono::steady_clock::time_point;

    // The players of the pair table: key to the address stored for it (0 when none: such a
    // partner is never taken to show its display).
    void setPartners(const QHash<QByteArray, quint32> &stored);
    // An accepted announcement (type 1 or 2) or tool record (type 4), heard now.
    void noteDevice(const ConfigVYXDetail &device, TimePoint now);
    void noteToolRecord(const ConfigToolRecord &record, TimePoint now);

    // The partners that, within the last `within`, announced their first HDMI port connected
    // and that they hold no pair table.
    QSet<QByteArray> showingTheirDisplayWithoutPairTable(TimePoint now, std::chrono::seconds within) const;
    // The partners that, within the last `within`, announced their first HDMI port connected:
    // they run, whatever became of their heartbeats.
    QSet<QByteArray> announcingTheirDisplay(TimePoint now, std::chrono::seconds within) const;

private:
    struct Seen {
        bool display = false; // its first port was connected, at displayAt
        TimePoint displayAt;
        bool withoutTable = false; // its tool record said it holds no pair table, at recordAt
        TimePoint recordAt;
    };
    // The partners whose sighting passes the test.
    template <typename Test>
    QSet<QByteArray> partnersWhere(Test test) const;
    // Whether the announcement came from the partner's stored address.
    bool fromStoredAddress(const QByteArray &key, quint32 address) const;

    QHash<QByteArray, quint32> partners;
    QHash<QByteArray, Seen> seen; // partners only
};

} // namespace multicast
