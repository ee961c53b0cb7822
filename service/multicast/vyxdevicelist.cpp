#include "vyxdevicelist.h"

namespace multicast {

VyxDeviceList::VyxDeviceList(int maxEntries, std::chrono::seconds strangerAgeLimit)
    : maxEntries(maxEntries), strangerAgeLimit(strangerAgeLimit)
{
}

void VyxDeviceList::replace(const QList<ConfigVYXDetail> &records, TimePoint now)
{
    list = records;
    heardAt = QList<TimePoint>(records.size(), now);
}

void VyxDeviceList::setOwn(const ConfigVYXDetail &own, TimePoint now)
{
    if (list.isEmpty()) {
        list.append(own);
        heardAt.append(now);
        return;
    }
    list[0] = own;
    heardAt[0] = now;
}

void VyxDeviceList::setPartnerKeys(const QSet<QByteArray> &keys)
{
    partnerKeys = keys;
}

bool VyxDeviceList::isPartner(const ConfigVYXDetail &device) const
{
    return partnerKeys.contains(device.keyText());
}

int VyxDeviceList::ageOutStrangers(TimePoint now)
{
    int removed = 0;
    for (qsizetype i = list.size() - 1; i >= 1; --i) {
        if (isPartner(list.at(i)) || now - heardAt.at(i) <= strangerAgeLimit)
            continue;
        list.removeAt(i);
        heardAt.removeAt(i);
        ++removed;
    }
    return removed;
}

int VyxDeviceList::strangerHeardLongestAgo() const
{
    int oldest = -1;
    for (int i = 1; i < list.size(); ++i) {
        if (!isPartner(list.at(i)) && (oldest < 0 || heardAt.at(i) < heardAt.at(oldest)))
            oldest = i;
    }
    return oldest;
}

VyxDeviceList::MergeResult VyxDeviceList::merge(const ConfigVYXDetail &announced, TimePoint now)
{
    MergeResult result;
    if (announced.ip == 0)
        return result; // ignored, and no reason to look at the list
    result.agedOut = ageOutStrangers(now);
    result.outcome = mergeAnnouncement(list, announced, maxEntries);
    if (result.outcome.kind == MergeOutcome::DroppedListFull && isPartner(announced)) {
        const int stranger = strangerHeardLongestAgo();
        if (stranger > 0) {
            list.removeAt(stranger);
            heardAt.removeAt(stranger);
            result.givenUp = 1;
            result.outcome = mergeAnnouncement(list, announced, maxEntries);
        }
    }
    switch (result.outcome.kind) {
    case MergeOutcome::Appended: heardAt.append(now); break;
    case MergeOutcome::ReplacedSamePlayer:
    case MergeOutcome::ReplacedUnaddressed:
    case MergeOutcome::Unchanged: heardAt[result.outcome.index] = now; break;
    default: break;
    }
    return result;
}

} // namespace multicast
