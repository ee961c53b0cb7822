#pragma once

#include "protocol/failoverrecords.h"

#include <QtGlobal>

namespace playerfailover {

// What a backup knows of one watched partner at a check.
struct PartnerObservation {
    // Since the partner's last counted heartbeat, or since it was first watched.
    qint64 silentSeconds = 0;
    // A heartbeat of it counted since it was first watched (or last judged without a network).
    bool heard = false;
    // Its stored address announced lately its first HDMI port connected and that it holds no
    // pair table: it sends no heartbeats, having no one to send them to.
    bool showsOwnDisplayWithoutPairTable = false;
    // Its stored address announced it within the last 7 s with its first HDMI port connected:
    // it runs, and a few lost heartbeats do not make it down (a dead player announces nothing).
    bool announcesItself = false;
    // The checks have just started or resumed: nobody is judged down yet.
    bool verdictsHeld = false;
    bool networkPresent = false;
    // This player sends heartbeats (failover on, its first HDMI port connected).
    bool sending = false;
    // This player is the partner's backup.
    bool backedUpHere = false;
    // The partner as failover trusts it (VyxDeviceList::partnerRecords); null when it has none.
    const ConfigVYXDetail *record = nullptr;
    // This player shows the partner's display now.
    bool displayTaken = false;
    // The partner this player backs up has not been judged alive since the checks started: the
    // display may still show the second port from before.
    bool firstAlive = false;
};

// The judgement of one watched partner at a check, and what its backup does about it: the one
// place that decides when a backup takes a partner's display over and when it gives it back.
// A partner is alive while it has sent a heartbeat within the last 7 s, within the last 21 s while
// its stored address announces it with its display connected (a few lost heartbeats call no one
// down), or while it shows its own display without a pair table (and so sends none), down once it
// is silent for longer, and not judged before either (watched so briefly that it has not been heard,
// or the checks have just resumed). A partner is covered when it is down, this player backs it
// up, and it runs in persistent display emulation or has not announced itself since this
// service's device list started: a configuration run leaves every player it pairs in persistent
// display emulation, so that is what a backup takes a partner to be until it says otherwise.
class PartnerJudgement
{
public:
    enum class Verdict {
        NotYet,
        Alive,
        Down,
        // Silent too long, but this player has no network or sends no heartbeats: it cannot tell.
        NoNetwork,
    };

    static constexpr qint64 downAfterSeconds = 7;
    // A partner that announces itself but sends no heartbeats for longer than this is down all
    // the same: its failover was switched off, which hands its display to its backup.
    static constexpr qint64 announcedDownAfterSeconds = 21;

    explicit PartnerJudgement(const PartnerObservation &observation);

    Verdict verdict() const { return verdict_; }
    // Down, and this player's to cover.
    bool covers() const;
    // Covers it and has not taken its display yet.
    bool takesOver() const;
    // Alive, though without a heartbeat for longer than a verdict allows: it announces itself, or
    // shows its own display without a pair table.
    bool aliveWithoutHeartbeats() const;
    // Alive, and the display goes back to the first port: the partner's display was taken, or
    // this player backs it up and it is its first alive verdict since the checks started. Never
    // for another watched partner: in a ring a backup also watches players it does not back up.
    bool givesBack() const;

    // Whether a backup covers the partner when it goes down, from its record as failover trusts it.
    static bool coverable(const ConfigVYXDetail &record);
    // The partner has not announced itself since the device list started: only its key and
    // stored address are known, and it is taken to be as the configuration run left it.
    static bool unannounced(const ConfigVYXDetail &record);

private:
    const PartnerObservation observation;
    const Verdict verdict_;
};

} // namespace playerfailover
