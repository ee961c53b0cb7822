#include "vyxdevicelist.h"

#include <QSet>

#include <algorithm>

namespace multicast {

namespace {

using Verdict = announcement::AnnouncerBindings::Verdict;

ConfigVYXDetail bounded(ConfigVYXDetail device)
{
    if (device.edidList.size() > VyxDeviceList::maxDisplayStrings)
        device.edidList.resize(VyxDeviceList::maxDisplayStrings);
    return device;
}

} // namespace

VyxDeviceList::VyxDeviceList(int maxEntries, std::chrono::seconds strangerAgeLimit)
    : maxEntries(maxEntries), strangerAgeLimit(strangerAgeLimit)
{
}

void VyxDeviceList::replace(const QList<ConfigVYXDetail> &records, TimePoint now)
{
    list.clear();
    bindings.clear();
    for (const ConfigVYXDetail &record : records)
        list.append(bounded(record));
    heardAt = QList<TimePoint>(list.size(), now);
    for (const ConfigVYXDetail &record : std::as_const(list))
        bind(record, now);
    homesToBind = true;
}

QList<ConfigVYXDetail> VyxDeviceList::partnerRecords() const
{
    const QByteArray ownKey = list.isEmpty() ? QByteArray() : list.at(0).keyText();
    QList<ConfigVYXDetail> records;
    QSet<QByteArray> listed;
    for (const ConfigVYXDetail &device : list) {
        const QByteArray key = device.keyText();
        if (key == ownKey || !partners.contains(key))
            continue;
        records << trusted(key, &device);
        listed.insert(key);
    }
    QList<QByteArray> unlisted;
    for (auto partner = partners.cbegin(); partner != partners.cend(); ++partner) {
        if (partner.key() != ownKey && !listed.contains(partner.key()))
            unlisted << partner.key();
    }
    std::sort(unlisted.begin(), unlisted.end());
    for (const QByteArray &key : std::as_const(unlisted))
        records << trusted(key, nullptr);
    return records;
}

ConfigVYXDetail VyxDeviceList::trusted(const QByteArray &key, const ConfigVYXDetail *listed) const
{
    const auto home = heardAtHome.constFind(key);
    if (home != heardAtHome.cend())
        return *home;
    const quint32 stored = partners.value(key);
    if (listed && stored != 0 && listed->ip == stored)
        return *listed;
    // Anybody may announce a key; only the address that sends the partner's heartbeats speaks
    // for a partner with no address stored, so an announcement alone moves no display.
    if (listed && stored == 0 && listed->ip != 0 && beatingFrom.value(key) == listed->ip)
        return *listed;
    ConfigVYXDetail asStored;
    asStored.setKey(key);
    asStored.ip = stored != 0 || !listed ? stored : listed->ip;
    return asStored;
}

void VyxDeviceList::noteHeartbeat(const QByteArray &key, quint32 address)
{
    if (partners.contains(key) && address != 0)
        beatingFrom.insert(key, address);
}

void VyxDeviceList::setOwn(const ConfigVYXDetail &own, TimePoint now)
{
    if (list.isEmpty()) {
        list.append(bounded(own));
        heardAt.append(now);
        return;
    }
    // Whatever player held index 0 is no longer listed; it is appended again when heard.
    if (list.at(0).keyText() != own.keyText())
        bindings.forget(list.at(0).keyText());
    list[0] = bounded(own);
    heardAt[0] = now;
}

void VyxDeviceList::setPartners(const QHash<QByteArray, quint32> &stored)
{
    // A partner whose stored address changed is no longer listed where another address
    // announces its key: it is heard at its stored address from now on (an address learnt in
    // the place of one given up).
    for (auto partner = stored.cbegin(); partner != stored.cend(); ++partner) {
        const int listed = indexOfKey(partner.key());
        if (partner.value() != 0 && partner.value() != partners.value(partner.key()) && listed > 0
            && list.at(listed).ip != partner.value())
            removeAt(listed);
    }
    partners = stored;
    // What an address announced is trusted only while it is the partner's stored address.
    heardAtHome.removeIf([this](QHash<QByteArray, ConfigVYXDetail>::iterator heard) {
        return heard->ip != partners.value(heard.key());
    });
    beatingFrom.removeIf(
        [this](QHash<QByteArray, quint32>::iterator beating) { return !partners.contains(beating.key()); });
    // A partner listed where its address is now stored (learnt, or stored by a configuration
    // run) announced its entry from there: trusted at once, should it fall silent before it
    // announces again.
    for (auto partner = partners.cbegin(); partner != partners.cend(); ++partner) {
        const int listed = indexOfKey(partner.key());
        if (partner.value() != 0 && listed > 0 && list.at(listed).ip == partner.value())
            heardAtHome.insert(partner.key(), list.at(listed));
    }
    homesToBind = true;
}

bool VyxDeviceList::isPartner(const ConfigVYXDetail &device) const
{
    return partners.contains(device.keyText());
}

int VyxDeviceList::indexOfKey(const QByteArray &key) const
{
    const auto found = std::find_if(list.cbegin(), list.cend(),
                                    [&key](const ConfigVYXDetail &device) { return device.keyText() == key; });
    return found == list.cend() ? -1 : int(found - list.cbegin());
}

void VyxDeviceList::removeAt(int index)
{
    bindings.forget(list.at(index).keyText());
    list.removeAt(index);
    heardAt.removeAt(index);
}

void VyxDeviceList::bind(const ConfigVYXDetail &device, TimePoint now)
{
    if (device.ip != 0)
        bindings.hear(device.keyText(), device.ip, now);
}

int VyxDeviceList::ageOutStrangers(TimePoint now)
{
    int removed = 0;
    for (int i = int(list.size()) - 1; i >= 1; --i) {
        if (isPartner(list.at(i)) || now - heardAt.at(i) <= strangerAgeLimit)
            continue;
        removeAt(i);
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

VyxDeviceList::MergeResult VyxDeviceList::merge(const ConfigVYXDetail &heard, TimePoint now)
{
    MergeResult result;
    if (heard.ip == 0)
        return result; // ignored, and no reason to look at the list
    const ConfigVYXDetail announced = bounded(heard);
    const QByteArray key = announced.keyText();
    result.agedOut = ageOutStrangers(now);
    if (homesToBind) {
        // The stored addresses count as heard when the list hears again (after its receiver
        // opened), however long that took: the first to be heard is no host's to win.
        bindings.setHomes(partners, now);
        homesToBind = false;
    }

    const announcement::AnnouncerBindings::Hearing hearing = bindings.hear(key, announced.ip, now);
    if (hearing.verdict == Verdict::Refused) {
        result.refused = true;
        result.keyHolder = bindings.addressOf(key);
        const auto atAddress = std::find_if(list.cbegin(), list.cend(), [&](const ConfigVYXDetail &device) {
            return device.ip == announced.ip && device.keyText() != key;
        });
        if (atAddress != list.cend())
            result.addressHolder = atAddress->keyText();
        return result;
    }
    if (!hearing.displacedKey.isEmpty()) {
        // The address now speaks for another player: the silent one's row goes.
        const int displaced = indexOfKey(hearing.displacedKey);
        if (displaced > 0) {
            removeAt(displaced);
            result.displaced = 1;
        }
    }

    result.outcome = mergeAnnouncement(list, announced, maxEntries);
    if (result.outcome.kind == MergeOutcome::DroppedListFull && isPartner(announced)) {
        const int stranger = strangerHeardLongestAgo();
        if (stranger > 0) {
            removeAt(stranger);
            result.givenUp = 1;
            result.outcome = mergeAnnouncement(list, announced, maxEntries);
        }
    }
    switch (result.outcome.kind) {
    case MergeOutcome::Appended: heardAt.append(now); break;
    case MergeOutcome::ReplacedSamePlayer:
    case MergeOutcome::ReplacedUnaddressed:
    case MergeOutcome::Unchanged: heardAt[result.outcome.index] = now; break;
    case MergeOutcome::DroppedListFull: bindings.forget(key); break; // not listed: nobody to speak for
    case MergeOutcome::Ignored: break;
    }
    if (announced.ip == bindings.homeOf(key))
        heardAtHome.insert(key, announced);
    return result;
}

} // namespace multicast
