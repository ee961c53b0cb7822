#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

#include <optional>

struct PairedInfoStruct;

namespace failoverpage {

// One pairing as the drawing sees it: the content player's address and key, and whether its
// link is up. Keys are compared as trimmed text, case-sensitively.
struct PairingStatus {
    quint32 address = 0; // IPv4, host order
    qint32 status = 0;   // 1 up, 0 down
    QString selfKey;

    static PairingStatus fromPairedInfo(const PairedInfoStruct &entry);
};

enum class LinkColour { Primary, Failover, Standby, Inactive };

struct LinkLook {
    Qt::PenStyle style = Qt::SolidLine;
    LinkColour colour = LinkColour::Primary;

    bool operator==(const LinkLook &other) const { return style == other.style && colour == other.colour; }
};

// What one pass of the link update sets on one player's column and tile. A field left empty
// keeps what the page shows.
struct PairingLook {
    std::optional<LinkLook> primary;
    std::optional<LinkLook> standby;
    std::optional<QString> caption;
    std::optional<bool> operational; // which player picture
    std::optional<QString> tileText;
    std::optional<QString> primaryCaption;
};

QList<PairingStatus> pairingStatuses(const QList<PairedInfoStruct> &paired);

// The partner (backup) of pairing `index` in a ring of `count`: the next one, the last wrapping
// to the first. Rings of two to four only; anything else has no partner (-1).
int getPairedIndex(int index, int count);

// The order the ring is drawn in: from the own pairing (the first entry with the own key) round
// to the entry before it. The stored order when the key is empty or unknown.
QList<qsizetype> daisyChainOrder(const QList<PairingStatus> &pairings, const QString &ownKey);
QList<PairedInfoStruct> inDaisyChainOrder(const QList<PairedInfoStruct> &paired, const QString &ownKey);

// The looks of every pairing, in order, for the statuses the page holds. `ownKey` is this
// player's unique id (trimmed).
QList<PairingLook> linkStates(const QList<PairingStatus> &pairings, const QString &ownKey);

// "Content shown from" tile text, and the dotted form of an address.
QString tileText(quint32 address);
QString dottedAddress(quint32 address);

} // namespace failoverpage
