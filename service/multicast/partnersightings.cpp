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
    return partner != partners.cend() && *partner != 0 && *partner == address;
}

void PartnerSightings::noteDevice(const ConfigVYXDetail &device, TimePoint now)
{
    const QByteArray key = device.keyText();
    if (!fromStoredAddress(key, device.ip))
        return;
    Seen &partner = seen[key];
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

QSet<QByteArray> PartnerSightings::showingTheirDisplayWithoutPairTable(TimePoint now, std::chrono::seconds within) const
{
    QSet<QByteArray> showing;
    for (auto partner = seen.cbegin(); partner != seen.cend(); ++partner) {
        if (partner->display && now - partner->displayAt <= within && partner->withoutTable
            && now - partner->recordAt <= within)
            showing.insert(partner.key());
    }
    return showing;
}

} // namespace multicast
