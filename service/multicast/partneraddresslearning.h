#pragma once

#include <QByteArray>
#include <QHash>

#include <chrono>
#include <optional>

namespace multicast {

// Which address to store for a player of the pair table that has none stored (a table
// written by a release that kept no addresses): the one it has announced itself and sent
// heartbeats from, steadily and alone, for learnAfter. A second address that speaks for the
// key meanwhile as a player does, by announcements and heartbeats, holds the learning back
// until it has been silent for learnAfter too, whichever was there first; what sends only one
// of them holds nothing back, nor keeps the place of one that sends both. A pause longer than
// steadyGap in either starts the stretch again. What is learnt is stored as a configuration run
// stores addresses, so a forger would have to announce a partner's key and send its heartbeats
// for a minute while the partner is silent, before anything is stored, to be taken for it. An
// address learnt here is not kept for good, though: once its heartbeats have stopped for
// givenUpAfter, the first address that sends the key's heartbeats is learnt in its place (the
// partner found at another address, or a forger learnt once giving way to it). A value type
// on a monotonic clock: the controller keeps it under its list mutex; it holds the keys of the
// unstored partners and of those whose stored address it learnt.
class PartnerAddressLearning
{
public:
    using TimePoint = std::chrono::steady_clock::time_point;

    // How long a partner speaks from one address alone before that address is stored.
    static constexpr std::chrono::seconds learnAfter{60};
    // Players announce themselves every 1 to 1.5 s and send heartbeats every 2 s; a pause
    // longer than the one after which a partner is judged down ends a stretch.
    static constexpr std::chrono::seconds steadyGap{7};
    // Heartbeats come every 2 s: a learnt address silent for two of them gives way, before its
    // silence makes the partner judged down (more than 7 s).
    static constexpr std::chrono::seconds givenUpAfter{4};

    enum class Channel { Announcement, Heartbeat };

    struct Hearing {
        quint32 learnt = 0;    // the address to store for the key now, 0 when none
        quint32 givenUp = 0;   // learnt: the address learnt before that it replaces, 0 when none
        quint32 contested = 0; // another address that speaks for the key still: nothing is learnt
    };

    // The players of the pair table: key to the address stored for it (0 when none). Only
    // those without one are learnt, and those whose stored address was learnt here.
    void setPartners(const QHash<QByteArray, quint32> &stored);
    // Notes that key was heard from address (an announcement, or a heartbeat), and says what
    // that means for it.
    Hearing hear(const QByteArray &key, quint32 address, Channel channel, TimePoint now);
    // The stored address of the key was learnt here (since the pair table was last taken with
    // the key unstored).
    bool learntHere(const QByteArray &key) const;

private:
    // One channel's stretch without a pause longer than steadyGap.
    struct Stretch {
        std::optional<TimePoint> since;
        TimePoint last;
        void hear(TimePoint now);
        // Its start while it lasts at now; none otherwise.
        std::optional<TimePoint> steadySince(TimePoint now) const;
    };
    // One address's stretches.
    struct Voice {
        quint32 address = 0;
        Stretch announcements;
        Stretch heartbeats;

        void hear(Channel channel, TimePoint now);
        TimePoint lastHeard() const;
        bool speaks(TimePoint now) const;
        // Announces itself and sends heartbeats, as a player does.
        bool speaksAsAPlayer(TimePoint now) const;
    };
    // Other addresses heard at once, at most: more are not told apart.
    static constexpr int maxContenders = 8;

    struct Track {
        Voice voice;                          // the address heard last that no other one contested
        QHash<quint32, Voice> contenders;     // other addresses heard while voice spoke, lately
        std::optional<TimePoint> contestedAt; // when a contender last spoke as a player
        bool learnt = false;                  // voice's address was learnt
    };

    // Notes the hearing of another address than track's voice; null when too many are heard.
    static const Voice *heardBeside(Track &track, quint32 address, Channel channel, TimePoint now);
    Hearing hearLearnt(Track &track, quint32 address, Channel channel, TimePoint now);

    QHash<QByteArray, Track> tracks;
};

} // namespace multicast
