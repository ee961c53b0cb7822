#include "discoveryroster.h"

DiscoveryRoster::DiscoveryRoster(int capacity, Clock clock) : capacity(capacity), clock(std::move(clock)) {}

DiscoveryRoster::Slot DiscoveryRoster::hear(const QString &key, const std::function<bool(int row)> &held)
{
    const std::chrono::steady_clock::time_point now = clock();
    const int known = rowOf(key);
    if (known >= 0) {
        heard[known] = now;
        return {Placement::Known, known, {}};
    }
    if (keys.size() < capacity) {
        keys.append(key);
        heard.append(now);
        rowOfKey.insert(key, int(keys.size()) - 1);
        return {Placement::Appended, int(keys.size()) - 1, {}};
    }
    const int row = silentRow(now, held);
    if (row < 0)
        return {Placement::Refused, -1, {}};
    const QString displaced = keys.at(row);
    rowOfKey.remove(displaced);
    keys[row] = key;
    heard[row] = now;
    rowOfKey.insert(key, row);
    return {Placement::Replaced, row, displaced};
}

// Runs only when every row is taken, over at most `capacity` rows.
int DiscoveryRoster::silentRow(std::chrono::steady_clock::time_point now,
                               const std::function<bool(int row)> &held) const
{
    for (int row = 0; row < keys.size(); ++row) {
        if (now - heard.at(row) >= silentAfter && !held(row))
            return row;
    }
    return -1;
}

int DiscoveryRoster::rowOf(const QString &key) const
{
    return rowOfKey.value(key, -1);
}

void DiscoveryRoster::clear()
{
    keys.clear();
    heard.clear();
    rowOfKey.clear();
}
