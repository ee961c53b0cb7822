#include "partneraddresslearning.h"

#include <algorithm>

namespace multicast {

void PartnerAddressLearning::Stretch::hear(TimePoint now)
{
    if (!since || now - last > steadyGap)
        since = now;
    last = now;
}

std::optional<PartnerAddressLearning::TimePoint> PartnerAddressLearning::Stretch::steadySince(TimePoint now) const
{
    if (!since || now - last > steadyGap)
        return std::nullopt;
    return since;
}

void PartnerAddressLearning::Voice::hear(Channel channel, TimePoint now)
{
    (channel == Channel::Announcement ? announcements : heartbeats).hear(now);
}

PartnerAddressLearning::TimePoint PartnerAddressLearning::Voice::lastHeard() const
{
    if (!announcements.since)
        return heartbeats.last;
    if (!heartbeats.since)
        return announcements.last;
    return std::max(announcements.last, heartbeats.last);
}

bool PartnerAddressLearning::Voice::speaks(TimePoint now) const
{
    return address != 0 && now - lastHeard() <= steadyGap;
}

bool PartnerAddressLearning::Voice::speaksAsAPlayer(TimePoint now) const
{
    return address != 0 && announcements.steadySince(now) && heartbeats.steadySince(now);
}

void PartnerAddressLearning::setPartners(const QHash<QByteArray, quint32> &stored)
{
    // A stored address ends the learning, unless it is the one learnt here.
    tracks.removeIf([&stored](QHash<QByteArray, Track>::iterator track) {
        const quint32 address = stored.value(track.key(), 1);
        return address != 0 && !(track->learnt && track->voice.address == address);
    });
    // A key learnt before and stored no more is learnt again, after a stretch of its own.
    for (auto partner = stored.cbegin(); partner != stored.cend(); ++partner) {
        if (partner.value() != 0)
            continue;
        Track &track = tracks[partner.key()];
        if (track.learnt)
            track = Track{};
    }
}

PartnerAddressLearning::Hearing PartnerAddressLearning::hear(const QByteArray &key, quint32 address, Channel channel,
                                                             TimePoint now)
{
    Hearing hearing;
    const auto found = tracks.find(key);
    if (found == tracks.end() || address == 0)
        return hearing;
    Track &track = *found;
    if (track.learnt)
        return hearLearnt(track, address, channel, now);
    if (track.voice.address != address) {
        const Voice *contender = heardBeside(track, address, channel, now);
        if (!contender)
            return hearing;
        const bool contending = contender->speaksAsAPlayer(now);
        // An address that only announces (or only beats) keeps no player's place.
        if (track.voice.speaks(now) && (track.voice.speaksAsAPlayer(now) || !contending)) {
            if (contending) {
                hearing.contested = track.voice.address;
                track.contestedAt = now;
            }
            return hearing;
        }
        // The address heard before is silent, or speaks less than this one: this one may be
        // learnt once that one, if it spoke as a player, has been silent for the whole stretch.
        if (track.voice.speaksAsAPlayer(track.voice.lastHeard()))
            track.contestedAt = std::max(track.contestedAt.value_or(track.voice.lastHeard()), track.voice.lastHeard());
        track.contenders.remove(address);
        track.voice = Voice{address, {}, {}};
    }
    track.voice.hear(channel, now);

    const std::optional<TimePoint> announced = track.voice.announcements.steadySince(now);
    const std::optional<TimePoint> beating = track.voice.heartbeats.steadySince(now);
    if (!announced || !beating)
        return hearing;
    const TimePoint since = std::max({*announced, *beating, track.contestedAt.value_or(*announced)});
    if (now - since >= learnAfter) {
        track.learnt = true;
        hearing.learnt = address;
    }
    return hearing;
}

const PartnerAddressLearning::Voice *PartnerAddressLearning::heardBeside(Track &track, quint32 address, Channel channel,
                                                                         TimePoint now)
{
    track.contenders.removeIf([now](QHash<quint32, Voice>::iterator other) { return !other->speaks(now); });
    if (!track.contenders.contains(address) && track.contenders.size() >= maxContenders)
        return nullptr;
    Voice &contender = track.contenders[address];
    contender.address = address;
    contender.hear(channel, now);
    return &contender;
}

bool PartnerAddressLearning::learntHere(const QByteArray &key) const
{
    const auto found = tracks.constFind(key);
    return found != tracks.cend() && found->learnt;
}

PartnerAddressLearning::Hearing PartnerAddressLearning::hearLearnt(Track &track, quint32 address, Channel channel,
                                                                   TimePoint now)
{
    Hearing hearing;
    if (address == track.voice.address) {
        track.voice.hear(channel, now);
        return hearing;
    }
    // A player that restarts sends heartbeats at once, and announces itself only once its
    // firmware has answered: its heartbeats are what finds it before it is judged down.
    const Stretch &beats = track.voice.heartbeats;
    if (channel != Channel::Heartbeat || (beats.since && now - beats.last <= givenUpAfter))
        return hearing;
    hearing.givenUp = track.voice.address;
    hearing.learnt = address;
    track.contenders.clear();
    track.voice = Voice{address, {}, {}};
    track.voice.hear(channel, now);
    return hearing;
}

} // namespace multicast
