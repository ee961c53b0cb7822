#pragma once

#include <QByteArray>
#include <QHash>

#include <chrono>
#include <optional>

namespace multicast {

// Which address to store for a player of the pair table that has none stored (a table
// written by a release that kept no addresses): the one it has announced itself and sent
// heartbeats from, steadily and alone, for learnAfter. A second address heard for the key
// meanwhile, by announcement or heartbeat, holds the learning back until it has been silent
// for learnAfter too, whichever was there first; a pause longer than steadyGap in either
// starts the stretch again. A key is learnt once, until the pair table is taken again. What
// is learnt is stored as a configuration run stores addresses, so a forger would have to
// announce a partner's key and send its heartbeats for a minute while the partner is silent,
// before anything is stored, to be taken for it. A value type on a monotonic clock: the
// controller keeps it under its list mutex; it holds the unstored partners' keys only.
class PartnerAddressLearning
{
public:
    using TimePoint = std::chrono::steady_clock::time_point;

    // How long a partner speaks from one address alone before that address is stored.
    static constexpr std::chrono::seconds learnAfter{60};
    // Players announce themselves every 1 to 1.5 s and send heartbeats every 2 s; a pause
    // longer than the one after which a partner is judged down ends a stretch.
    static constexpr std::chrono::seconds steadyGap{7};

    enum class Channel { Announcement, Heartbeat };

    struct Hearing {
        quint32 learnt = 0;    // the address to store for the key now, 0 when none
        quint32 contested = 0; // another address that speaks for the key still: nothing is learnt
    };

    // The players of the pair table: key to the address stored for it (0 when none). Only
    // those without one are learnt; a key learnt before may be learnt again.
    void setPartners(const QHash<QByteArray, quint32> &stored);
    // Notes that key was heard from address (an announcement, or a heartbeat), and says what
    // that means for it.
    Hearing hear(const QByteArray &key, quint32 address, Channel channel, TimePoint now);

private:
    // One channel's stretch without a pause longer than steadyGap.
    struct Stretch {
        std::optional<TimePoint> since;
        TimePoint last;
        void hear(TimePoint now);
        // Its start while it lasts at now; none otherwise.
        std::optional<TimePoint> steadySince(TimePoint now) const;
    };
    struct Track {
        quint32 address = 0; // the address heard last that no other one contested
        Stretch announcements;
        Stretch heartbeats;
        std::optional<TimePoint> contestedAt; // when another address was last heard for the key
        bool learnt = false;

        TimePoint lastHeard() const;
        bool speaks(TimePoint now) const;
    };

    QHash<QByteArray, Track> tracks; // the unstored partners' keys
};

} // namespace multicast
