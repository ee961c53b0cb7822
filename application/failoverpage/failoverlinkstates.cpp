/*
 * Turns the pairing table into per-pairing drawing instructions. Records are reduced to
 * PairingStatus, can be reordered to start from the own pairing, and linkStates decides for each
 * entry its connector styles, caption, picture and tile text. Only the fields a PairingLook sets
 * change on the page. The own pairing's partner is the next entry in the ring, and when the own
 * pairing draws its partner, the partner's own turn in the loop is skipped.
 */
#include "failoverlinkstates.h"

#include "failoverpage/pairingrules.h"
#include "protocol/failoverrecords.h"

#include <QHostAddress>

#include <algorithm>

namespace failoverpage {

namespace {

const QString operational = QStringLiteral("\n[Operational]");
const QString notConnected = QStringLiteral("\n[Not Connected]");
const QString thisSystem = QStringLiteral("[This System]\n");

const LinkLook primaryLink{Qt::SolidLine, LinkColour::Primary};
const LinkLook standbyLink{Qt::DotLine, LinkColour::Standby};
const LinkLook failoverLink{Qt::SolidLine, LinkColour::Failover};
const LinkLook inactiveLink{Qt::DotLine, LinkColour::Inactive};

void setUp(PairingLook &look, const QString &caption)
{
    look.primary = primaryLink;
    look.standby = standbyLink;
    look.operational = true;
    look.caption = caption + operational;
}

// Caption and tile text are left unset here; each caller sets them to suit its case.
void setDown(PairingLook &look)
{
    look.primary = inactiveLink;
    look.standby = inactiveLink;
    look.operational = false;
}

// A pairing that counts by its own status alone (no partner, or not the own pairing).
PairingLook ownStatusLook(const PairingStatus &entry, const QString &prefix)
{
    PairingLook look;
    // Any non-zero status counts as up.
    if (entry.status != 0) {
        setUp(look, prefix + dottedAddress(entry.address));
    } else {
        setDown(look);
        look.caption = prefix + dottedAddress(entry.address) + notConnected;
    }
    look.tileText = tileText(entry.address);
    return look;
}

// Case A, the own pairing with its partner `p`. Returns whether the partner was drawn here.
bool drawOwnWithPartner(QList<PairingLook> &looks, const QList<PairingStatus> &pairings, int own, int p)
{
    PairingLook &mine = looks[own];
    PairingLook &partner = looks[p];
    const QString ownAddress = dottedAddress(pairings[own].address);
    if (pairings[own].status == 0) {
        setDown(mine);
        setDown(partner);
        mine.caption = thisSystem + QStringLiteral("0.0.0.0") + notConnected;
        mine.tileText = tileText(pairings[own].address);
        return false;
    }
    setUp(mine, thisSystem + ownAddress);
    mine.tileText = tileText(pairings[own].address);
    if (pairings[p].status != 0) {
        setUp(partner, dottedAddress(pairings[p].address));
        partner.tileText = tileText(pairings[p].address);
    } else {
        // The partner fell silent: this player shows its content now.
        mine.standby = failoverLink;
        setDown(partner);
        partner.caption = dottedAddress(pairings[p].address) + notConnected;
        // The partner's tile now names the own player's address.
        partner.tileText = tileText(pairings[own].address);
    }
    return true;
}

} // namespace

PairingStatus PairingStatus::fromPairedInfo(const PairedInfoStruct &entry)
{
    return PairingStatus{entry.ip, entry.status, keyText(entry.SelfVyxKey)};
}

QList<PairingStatus> pairingStatuses(const QList<PairedInfoStruct> &paired)
{
    QList<PairingStatus> statuses;
    statuses.reserve(paired.size());
    for (const PairedInfoStruct &entry : paired)
        statuses.append(PairingStatus::fromPairedInfo(entry));
    return statuses;
}

int getPairedIndex(int index, int count)
{
    // For example, index 3 with count 4 gives 0, while a count of 1 or 5 gives -1.
    if (count < 2 || count > 4 || index < 0 || index >= count)
        return -1;
    return (index + 1) % count;
}

QList<qsizetype> daisyChainOrder(const QList<PairingStatus> &pairings, const QString &ownKey)
{
    // Without a matching key the rotation starts at 0, which keeps the stored order.
    qsizetype start = 0;
    if (!ownKey.isEmpty()) {
        const auto own = std::find_if(pairings.cbegin(), pairings.cend(),
                                      [&ownKey](const PairingStatus &entry) { return entry.selfKey == ownKey; });
        if (own != pairings.cend())
            start = own - pairings.cbegin();
    }
    QList<qsizetype> order;
    // For example, four entries with the own key at index 2 give the order 2, 3, 0, 1.
    for (qsizetype i = 0; i < pairings.size(); ++i)
        order.append((start + i) % pairings.size());
    return order;
}

QList<PairedInfoStruct> inDaisyChainOrder(const QList<PairedInfoStruct> &paired, const QString &ownKey)
{
    QList<PairedInfoStruct> ordered;
    ordered.reserve(paired.size());
    for (qsizetype index : daisyChainOrder(pairingStatuses(paired), ownKey))
        ordered.append(paired[index]);
    return ordered;
}

QList<PairingLook> linkStates(const QList<PairingStatus> &pairings, const QString &ownKey)
{
    const int count = static_cast<int>(pairings.size());
    QList<PairingLook> looks(count);
    if (count == 0)
        return looks;

    // Entry 0 is read as this player's own pairing, the position daisyChainOrder gives it.
    if (pairings.first().status == 0) {
        // This player is off the network: nothing it knows of is reachable.
        for (int i = 0; i < count; ++i) {
            const QString address = dottedAddress(pairings[i].address);
            setDown(looks[i]);
            // Only entry 0 gets the This System prefix. The address also goes on each primary
            // connector, the only case that sets primaryCaption.
            looks[i].caption = (i == 0 ? thisSystem : QString()) + address + notConnected;
            looks[i].tileText = tileText(pairings[i].address);
            looks[i].primaryCaption = address;
        }
        return looks;
    }

    // Holds the key of the partner already drawn by drawOwnWithPartner, so that the partner's
    // later turn does not overwrite its look.
    std::optional<QString> drawnPartner;
    for (int i = 0; i < count; ++i) {
        const bool isOwn = !ownKey.isEmpty() && pairings[i].selfKey == ownKey;
        const int p = getPairedIndex(i, count);
        // For example, with three pairings and the own key at 0: entry 0 draws itself and entry 1,
        // entry 1 is skipped, and entry 2 goes by its own status. If the own pairing is last, its
        // partner wraps to 0; that entry was already drawn by its own status, and its look is
        // replaced here.
        if (isOwn && p >= 0) {
            if (drawOwnWithPartner(looks, pairings, i, p))
                drawnPartner = pairings[p].selfKey;
        } else if (isOwn) {
            looks[i] = ownStatusLook(pairings[i], thisSystem);
        } else if (drawnPartner != pairings[i].selfKey) {
            looks[i] = ownStatusLook(pairings[i], QString());
        }
    }
    return looks;
}

QString tileText(quint32 address)
{
    return QStringLiteral("Content shown from \n") + dottedAddress(address);
}

QString dottedAddress(quint32 address)
{
    // QHostAddress takes the IPv4 address in host order.
    return QHostAddress(address).toString();
}

} // namespace failoverpage
