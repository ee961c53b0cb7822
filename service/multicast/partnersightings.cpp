/*
 * Keeps, for each partner of the pair table, the latest display state and pair-table state it sent
 * from its stored address, each with the time it was heard. setPartners replaces the
 * key-to-address map and drops sightings of keys no longer in it. The note methods record only
 * messages from the partner's stored, non-zero address. The two queries filter the sightings by
 * age through partnersWhere.
 */
#include "partnersightings.h"

namespace multicast {

void PartnerSightings::setPartners(const QHash<QByteArray, quint32> &stored)
{
    partners = stored;
    seen.removeIf([this](QHash<QByteArray, Seen>::iterator entry) { return !partners.contains(entry.key()); });
}

bool PartnerSightings::fromStoredAddress(const QByteArray &key, quint32 address) const
{
    const auto partner = partners.constFind(key);
    // A partner stored with 0 never matches, so its messages are never noted.
    return partner != partners.cend() && *partner != 0 && *partner == address;
}

void PartnerSightings::noteDevice(const ConfigVYXDetail &device, TimePoint now)
{
    const QByteArray key = device.keyText();
    if (!fromStoredAddress(key, device.ip))
        return;
    // A new entry starts with both flags false, so a sighting counts only once its own kind of
    // message has arrived.
    Seen &partner = seen[key];
    // Bit 0 of portsConnected stands for the first port.
    partner.display = (device.portsConnected & 1) != 0;
    partner.displayAt = now;
}

void PartnerSightings::noteToolRecord(const ConfigToolRecord &record, TimePoint now)
{
    const QByteArray key = record.keyText();
    if (!fromStoredAddress(key, record.ip))
        return;
    Seen &partner = seen[key];
    partner.withoutTable = record.pairTableHeld == 0;
    partner.recordAt = now;
}

template <typename Test>
QSet<QByteArray> PartnerSightings::partnersWhere(Test test) const
{
    QSet<QByteArray> keys;
    for (auto partner = seen.cbegin(); partner != seen.cend(); ++partner) {
        if (test(*partner))
            keys.insert(partner.key());
    }
    return keys;
}

QSet<QByteArray> PartnerSightings::showingTheirDisplayWithoutPairTable(TimePoint now, std::chrono::seconds within) const
{
    return partnersWhere([&](const Seen &partner) {
        // Both messages must be recent: with within 10 s, a display seen 3 s ago and a tool record
        // 20 s ago fail the test.
        return partner.display && now - partner.displayAt <= within && partner.withoutTable
               && now - partner.recordAt <= within;
    });
}

QSet<QByteArray> PartnerSightings::announcingTheirDisplay(TimePoint now, std::chrono::seconds within) const
{
    return partnersWhere([&](const Seen &partner) { return partner.display && now - partner.displayAt <= within; });
}

} // namespace multicast
