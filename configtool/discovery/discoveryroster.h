#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include <chrono>
#include <functional>

// Which players hold a row of the discovery page: one row per key, in order of first
// announcement, at most `capacity` rows, found by key in constant time. A LAN host can
// announce any number of keys, so when every row is taken a newcomer may only take over
// the row of a player that has been silent for silentAfter (on a monotonic clock) and
// that the caller does not hold on to (ticked, or part of a run); otherwise it is
// refused. A live player keeps its row, and with it its letter.
class DiscoveryRoster
{
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    // Players announce themselves every 1 to 1.5 s: a minute of silence is a player gone,
    // not a few lost datagrams.
    static constexpr std::chrono::seconds silentAfter{60};

    enum class Placement {
        Known,    // the key already holds the row
        Appended, // a new last row
        Replaced, // the row of a silent player, now the newcomer's
        Refused,  // every row taken by a live or held player
    };
    struct Slot {
        Placement placement;
        int row = -1;
        QString displaced; // Replaced: the silent player's key
    };

    explicit DiscoveryRoster(int capacity, Clock clock = &std::chrono::steady_clock::now);

    // Notes that the key was heard now and gives its row. held(row) tells whether the
    // player of that row must stay although it is silent.
    Slot hear(const QString &key, const std::function<bool(int row)> &held);
    // The key's row, or -1.
    int rowOf(const QString &key) const;
    int size() const { return int(keys.size()); }
    void clear();

private:
    int silentRow(std::chrono::steady_clock::time_point now, const std::function<bool(int row)> &held) const;

    const int capacity;
    const Clock clock;
    QList<QString> keys;                                // per row
    QList<std::chrono::steady_clock::time_point> heard; // per row: the last announcement
    QHash<QString, int> rowOfKey;
};
