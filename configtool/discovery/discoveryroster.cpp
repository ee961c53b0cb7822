/*
 * Keeps the discovery table's rows in step with announcement::AnnouncerBindings, which decides
 * first whether a key may speak from an address. A refused hearing changes no row: it only fills a
 * Slot with the reason and may note a rival. An accepted hearing goes to place, which picks the
 * row. setRow is the one place that fills both the rowOfKey and rowOfAddress indexes, while
 * unlisted remembers keys left bound without a row so that clear can keep recent ones bound.
 */
#include "discoveryroster.h"

#include <QHostAddress>

using announcement::AnnouncerBindings;

DiscoveryRoster::DiscoveryRoster(int capacity, Clock clock) : capacity(capacity), clock(std::move(clock)) {}

DiscoveryRoster::Slot DiscoveryRoster::hear(const QString &key, quint32 address)
{
    const TimePoint now = clock();
    const AnnouncerBindings::Hearing hearing = bindings.hear(key.toUtf8(), address, now);
    if (hearing.verdict == AnnouncerBindings::Verdict::Refused) {
        Slot slot;
        slot.row = rowOf(key);
        const quint32 bound = addressOf(key);
        // keyAddress is set only when the key is bound to some other address; when the key is
        // bound here, the refusal came from the address side.
        if (bound != address)
            slot.keyAddress = bound;
        // A rival is noted only for a listed key that is bound elsewhere.
        if (slot.row >= 0 && slot.keyAddress != 0)
            noteRival(slot.row, address, now);
        const int addressRow = rowOfAddress.value(address, -1);
        if (addressRow >= 0 && rows.at(addressRow).key != key)
            slot.addressKey = rows.at(addressRow).key;
        return slot;
    }
    const QString addressLost = QString::fromUtf8(hearing.displacedKey);
    // An accepted key either gets a row below or is forgotten, and the key named as displaced has
    // lost this address, so neither keeps its unlisted entry.
    unlisted.remove(key);
    unlisted.remove(addressLost);
    return place(key, address, now, addressLost);
}

std::optional<std::chrono::steady_clock::duration> DiscoveryRoster::silenceOf(const QString &key) const
{
    const int row = rowOf(key);
    if (row < 0)
        return std::nullopt;
    return clock() - rows.at(row).heard;
}

DiscoveryRoster::Slot DiscoveryRoster::place(const QString &key, quint32 address, TimePoint now,
                                             const QString &addressLost)
{
    const int keyRow = rowOf(key);
    const int addressRow = rowOfAddress.value(address, -1);
    Slot slot;
    slot.row = keyRow;
    // Known: this row already speaks for the address, so only the hearing time is refreshed and
    // any rival stays recorded.
    if (keyRow >= 0 && keyRow == addressRow) {
        rows[keyRow].heard = now;
        slot.placement = Placement::Known;
        return slot;
    }
    slot.displaced = addressLost;
    // The address's former key fell silent there: its row no longer speaks for the address.
    if (addressRow >= 0)
        rowOfAddress.remove(address);

    // Example: a row bound at address A and heard from address B drops A from rowOfAddress, gains
    // B and reports Moved; a row that had only lost its address entry and is heard at that same
    // address reports Known.
    if (keyRow >= 0) {
        const quint32 from = rows.at(keyRow).address;
        if (rowOfAddress.value(from, -1) == keyRow)
            rowOfAddress.remove(from);
        setRow(keyRow, key, address, now);
        slot.placement = from == address ? Placement::Known : Placement::Moved;
        return slot;
    }
    // One row per address: another key there takes over the row of the silent one, unless
    // that one is held, which keeps its row while the newcomer looks for one of its own.
    if (addressRow >= 0 && !held.contains(rows.at(addressRow).key)) {
        rowOfKey.remove(rows.at(addressRow).key);
        setRow(addressRow, key, address, now);
        slot.placement = Placement::Replaced;
        slot.row = addressRow;
        return slot;
    }
    // Rows are appended in order of first announcement until capacity is reached.
    if (rows.size() < capacity) {
        rows.append(Row{});
        slot.placement = Placement::Appended;
        slot.row = int(rows.size()) - 1;
        setRow(slot.row, key, address, now);
        return slot;
    }
    const int row = silentRow(now);
    if (row < 0) {
        // Not listed, so not bound: what a host that cannot get a row sends leaves nothing behind.
        bindings.forget(key.toUtf8());
        slot.placement = Placement::Refused;
        slot.full = true;
        return slot;
    }
    const Row &silent = rows.at(row);
    slot.displaced = silent.key;
    rowOfKey.remove(silent.key);
    // The evicted key's binding is dropped only while its row still speaks for its address.
    if (rowOfAddress.value(silent.address, -1) == row) {
        rowOfAddress.remove(silent.address);
        bindings.forget(silent.key.toUtf8());
    }
    setRow(row, key, address, now);
    slot.placement = Placement::Replaced;
    slot.row = row;
    return slot;
}

void DiscoveryRoster::noteRival(int row, quint32 address, TimePoint now)
{
    Row &claimed = rows[row];
    // A rival is recorded only while the row's key is still bound to the row's address; the next
    // setRow clears it.
    if (bindings.speaksFor(claimed.key.toUtf8(), claimed.address)) {
        claimed.rival = address;
        claimed.rivalHeard = now;
    }
}

quint32 DiscoveryRoster::rivalOf(int row) const
{
    // A list sharing this roster may still show rows a start-over here has just emptied.
    if (row < 0 || row >= rows.size())
        return 0;
    const Row &claimed = rows.at(row);
    // No rival counts once the row no longer speaks for its address.
    if (claimed.rival == 0 || rowOfAddress.value(claimed.address, -1) != row)
        return 0;
    // A silent holder's key moves to the rival at its next announcement, which ends the claim.
    return clock() - claimed.rivalHeard < AnnouncerBindings::moveAfter ? claimed.rival : 0;
}

bool DiscoveryRoster::isClaimedTwice(quint32 address) const
{
    const int row = rowOfAddress.value(address, -1);
    return row >= 0 && rivalOf(row) != 0;
}

void DiscoveryRoster::setRow(int row, const QString &key, quint32 address, TimePoint now)
{
    // Every fresh placement starts with no rival.
    rows[row] = Row{key, address, now, 0, {}};
    rowOfKey.insert(key, row);
    rowOfAddress.insert(address, row);
}

// Runs only when every row is taken, over at most `capacity` rows.
int DiscoveryRoster::silentRow(TimePoint now) const
{
    for (int row = 0; row < rows.size(); ++row) {
        // The first silent, unheld row in row order is taken: with silentAfter at 60 s, a row last
        // heard 61 s ago qualifies and one heard 59 s ago does not.
        if (now - rows.at(row).heard >= silentAfter && !held.contains(rows.at(row).key))
            return row;
    }
    return -1;
}

QString DiscoveryRoster::reasonOf(const Slot &slot) const
{
    // The reasons are checked in this order, so a key bound elsewhere is reported even if the
    // address also speaks for another key.
    if (slot.keyAddress != 0)
        return QStringLiteral("its key is announced from [%1]").arg(QHostAddress(slot.keyAddress).toString());
    if (!slot.addressKey.isEmpty())
        return QStringLiteral("the address announces VYX [%1]").arg(slot.addressKey);
    if (slot.full)
        return QStringLiteral("the table holds at most %1 players").arg(capacity);
    return QStringLiteral("the address announces another VYX");
}

void DiscoveryRoster::hold(const QString &key, bool isHeld)
{
    if (isHeld)
        held.insert(key);
    else
        held.remove(key);
}

bool DiscoveryRoster::speaksFor(const QString &key, quint32 address) const
{
    return bindings.speaksFor(key.toUtf8(), address);
}

quint32 DiscoveryRoster::addressOf(const QString &key) const
{
    return bindings.addressOf(key.toUtf8());
}

int DiscoveryRoster::rowOf(const QString &key) const
{
    return rowOfKey.value(key, -1);
}

void DiscoveryRoster::clear()
{
    const TimePoint now = clock();
    const auto spokeLately = [now](TimePoint heard) { return now - heard < AnnouncerBindings::moveAfter; };
    for (auto it = unlisted.begin(); it != unlisted.end();) {
        if (spokeLately(it.value())) {
            ++it;
        } else {
            bindings.forget(it.key().toUtf8());
            it = unlisted.erase(it);
        }
    }
    for (int row = 0; row < rows.size(); ++row) {
        const Row &player = rows.at(row);
        // A row that lost its address to another key holds no binding, so it is neither kept nor
        // forgotten.
        if (rowOfAddress.value(player.address, -1) != row)
            continue;
        // A player heard within moveAfter stays bound and is remembered in unlisted; a later clear
        // forgets it once that window has passed since its last hearing.
        if (spokeLately(player.heard))
            unlisted.insert(player.key, player.heard);
        else
            bindings.forget(player.key.toUtf8());
    }
    rows.clear();
    rowOfKey.clear();
    rowOfAddress.clear();
    held.clear();
}
