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

PartnerAddressLearning::TimePoint PartnerAddressLearning::Track::lastHeard() const
{
    if (!announcements.since)
        return heartbeats.last;
    if (!heartbeats.since)
        return announcements.last;
    return std::max(announcements.last, heartbeats.last);
}

bool PartnerAddressLearning::Track::speaks(TimePoint now) const
{
    return address != 0 && now - lastHeard() <= steadyGap;
}

void PartnerAddressLearning::setPartners(const QHash<QByteArray, quint32> &stored)
{
    tracks.removeIf([&stored](QHash<QByteArray, Track>::iterator track) { return stored.value(track.key(), 1) != 0; });
    for (auto partner = stored.cbegin(); partner != stored.cend(); ++partner) {
        if (partner.value() == 0)
            tracks[partner.key()].learnt = false;
    }
}

PartnerAddressLearning::Hearing PartnerAddressLearning::hear(const QByteArray &key, quint32 address, Channel channel,
                                                             TimePoint now)
{
    Hearing hearing;
    const auto found = tracks.find(key);
    if (found == tracks.end() || found->learnt || address == 0)
        return hearing;
    Track &track = *found;
    if (track.address != address) {
        if (track.speaks(now)) {
            hearing.contested = track.address;
            track.contestedAt = now;
            return hearing;
        }
        // The address heard before is silent: this one may be learnt once that one has been
        // silent for the whole stretch.
        if (track.address != 0)
            track.contestedAt = std::max(track.contestedAt.value_or(track.lastHeard()), track.lastHeard());
        track.address = address;
        track.announcements = {};
        track.heartbeats = {};
    }
    (channel == Channel::Announcement ? track.announcements : track.heartbeats).hear(now);

    const std::optional<TimePoint> announced = track.announcements.steadySince(now);
    const std::optional<TimePoint> beating = track.heartbeats.steadySince(now);
    if (!announced || !beating)
        return hearing;
    const TimePoint since = std::max({*announced, *beating, track.contestedAt.value_or(*announced)});
    if (now - since >= learnAfter) {
        track.learnt = true;
        hearing.learnt = address;
    }
    return hearing;
}

} // namespace multicast
