/*
 * Judges a partner from one observation: the verdict is computed once at construction, and the
 * other queries combine it with further flags of that observation.
 */
#include "partnerjudgement.h"

namespace playerfailover {

namespace {

PartnerJudgement::Verdict judge(const PartnerObservation &seen)
{
    using Verdict = PartnerJudgement::Verdict;
    // Inside the down limit, silence never means Down: a partner already heard is Alive, otherwise
    // NotYet.
    if (seen.silentSeconds <= PartnerJudgement::downAfterSeconds)
        return seen.heard ? Verdict::Alive : Verdict::NotYet;
    if (seen.showsOwnDisplayWithoutPairTable)
        return Verdict::Alive;
    if (seen.announcesItself && seen.silentSeconds <= PartnerJudgement::announcedDownAfterSeconds)
        return Verdict::Alive;
    // Held verdicts keep a long-silent partner at NotYet.
    if (seen.verdictsHeld)
        return Verdict::NotYet;
    // Down needs both a network and this device sending; without either, the silence counts as
    // NoNetwork.
    return seen.networkPresent && seen.sending ? Verdict::Down : Verdict::NoNetwork;
}

} // namespace

PartnerJudgement::PartnerJudgement(const PartnerObservation &observation)
    : observation(observation), verdict_(judge(observation))
{
}

bool PartnerJudgement::covers() const
{
    // Only a Down partner backed up here, with a stored record that is persistent or of unknown
    // display mode, is covered.
    return verdict_ == Verdict::Down && observation.backedUpHere && observation.record
           && coverable(*observation.record);
}

bool PartnerJudgement::takesOver() const
{
    return covers() && !observation.displayTaken;
}

bool PartnerJudgement::aliveWithoutHeartbeats() const
{
    return verdict_ == Verdict::Alive && observation.silentSeconds > downAfterSeconds;
}

bool PartnerJudgement::givesBack() const
{
    return verdict_ == Verdict::Alive
           && (observation.displayTaken || (observation.firstAlive && observation.backedUpHere));
}

bool PartnerJudgement::coverable(const ConfigVYXDetail &record)
{
    return record.displayMode == DISPLAY_MODE_PERSISTENT || unannounced(record);
}

bool PartnerJudgement::unannounced(const ConfigVYXDetail &record)
{
    return record.displayMode == DISPLAY_MODE_UNKNOWN;
}

} // namespace playerfailover
