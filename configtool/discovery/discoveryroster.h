#pragma once

#include "protocol/announcerbindings.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

// Which players hold a row of the discovery page, and from which address each speaks: one
// row per key and one per address, in order of first announcement, at most `capacity`
// rows. A key is heard only from the address it is bound to and an address only for its
// one key (announcement::AnnouncerBindings): while the holder keeps announcing, the key
// from another address, or another key from the address, is refused, so one host takes
// one row however many keys it announces, and no host takes a listed player's row. A
// player that fell silent at its address for AnnouncerBindings::moveAfter and announces
// from a new one (a new lease) keeps its row, which moves with it; another key at a
// silent player's address takes that player's row. When every row is taken a newcomer may
// only take the row of a player silent for silentAfter (on a monotonic clock) that is not
// held (ticked, and so part of a run); otherwise it is refused. A live or held player
// keeps its row, and with it its letter.
//
// The tool has no pair table, so a key announced from two addresses is given to neither:
// whichever was heard first holds the row, and while the other keeps announcing the key
// too, the row is claimed twice (rivalOf) and no one may tick it or send it a command.
// Once either falls silent the claim ends: the rival's announcements stop, or the holder's
// do and the key moves to the rival's address as to a new lease.
//
// Every list kept row for row with a roster hears each announcement here and brings its
// row in line with keyAt and addressAt: hearing the same announcement twice (two lists
// sharing one roster) changes nothing the second time.
class DiscoveryRoster
{
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    // Players announce themselves every 1 to 1.5 s: a minute of silence is a player gone,
    // not a few lost datagrams.
    static constexpr std::chrono::seconds silentAfter{60};

    enum class Placement {
        Known,    // the key holds its row and speaks from this address
        Appended, // a new last row
        Replaced, // the row of a silent player, now this key's
        Moved,    // the key's row, now at this address
        Refused,  // see Slot
    };
    struct Slot {
        Placement placement = Placement::Refused;
        int row = -1;
        QString displaced; // the key that lost its row, or else this address, to this key; may be empty
        // Refused: where the key speaks from, or which key this address speaks for (empty
        // when that key has no row), or that every row was taken.
        quint32 keyAddress = 0;
        QString addressKey;
        bool full = false;
    };

    // What a list kept row for row does with the record just heard, so that its row holds
    // that record's player: nothing (refused, or rows placed while the list was not
    // listening, which wait for its next start), a new last row, another player in the
    // row, or the same player.
    enum class RowEdit { Skip, Append, Replace, Update };
    template <typename Records>
    static RowEdit editOf(const Slot &slot, const Records &list, const QString &key)
    {
        if (slot.placement == Placement::Refused || slot.row > list.size())
            return RowEdit::Skip;
        if (slot.row == list.size())
            return RowEdit::Append;
        return list.at(slot.row).getKey() == key ? RowEdit::Update : RowEdit::Replace;
    }

    explicit DiscoveryRoster(int capacity, Clock clock = &std::chrono::steady_clock::now);

    // Notes that key was announced from address now and gives its row.
    Slot hear(const QString &key, quint32 address);
    // Why the hearing was refused, for the log: "its key is announced from [10.1.2.3]".
    QString reasonOf(const Slot &slot) const;
    // A held player keeps its row and its letter however long it is silent.
    void hold(const QString &key, bool held);
    // Whether address is where key is bound (where its heartbeat reports come from).
    bool speaksFor(const QString &key, quint32 address) const;
    // The address key is bound to, 0 when none.
    quint32 addressOf(const QString &key) const;
    // Whether a row's player speaks from the address.
    bool lists(quint32 address) const { return rowOfAddress.contains(address); }

    // How long the key's player has not been heard at its row's address; nothing when it has no row.
    std::optional<std::chrono::steady_clock::duration> silenceOf(const QString &key) const;

    // The key's row, or -1.
    int rowOf(const QString &key) const;
    const QString &keyAt(int row) const { return rows.at(row).key; }
    // Where the player of the row last spoke from.
    quint32 addressAt(int row) const { return rows.at(row).address; }
    // Another address that announced the row's key within AnnouncerBindings::moveAfter while
    // the key was bound to the row's address, as it still is; 0 when none or no such row.
    quint32 rivalOf(int row) const;
    // Whether the key bound to address is claimed twice (rivalOf): commands to it wait.
    bool isClaimedTwice(quint32 address) const;
    int size() const { return int(rows.size()); }
    // Every row goes; a key that spoke within AnnouncerBindings::moveAfter stays bound to its
    // address, so that another host cannot take it by announcing first after a start-over.
    void clear();

private:
    using TimePoint = std::chrono::steady_clock::time_point;
    struct Row {
        QString key;
        quint32 address = 0;
        TimePoint heard;
        quint32 rival = 0; // the last other address the key was announced from, refused
        TimePoint rivalHeard;
    };

    Slot place(const QString &key, quint32 address, TimePoint now, const QString &addressLost);
    // A refused announcement of a listed key from another address, while the key is bound to its row's.
    void noteRival(int row, quint32 address, TimePoint now);
    int silentRow(TimePoint now) const;
    void setRow(int row, const QString &key, quint32 address, TimePoint now);

    const int capacity;
    const Clock clock;
    QList<Row> rows;
    QHash<QString, int> rowOfKey;
    QHash<quint32, int> rowOfAddress; // rows whose key is still bound to their address
    QSet<QString> held;
    announcement::AnnouncerBindings bindings;
    QHash<QString, TimePoint> unlisted; // keys bound without a row since the last clear: their last hearing
};
