/*
 * Keeps byKey and keyAt as mirror images. Every path that adds or removes a binding updates both,
 * so a key holds one address and an address holds one key. hear is the only place an announcement
 * changes bindings. setHomes seeds them, and forget and clear remove them.
 */
#include "announcerbindings.h"

namespace announcement {

AnnouncerBindings::Hearing AnnouncerBindings::hear(const QByteArray &key, quint32 address, TimePoint now)
{
    Hearing hearing;
    const bool bound = byKey.contains(key);
    // value() on a missing key yields a default Binding with address 0, so whether the key is
    // bound is tracked separately in bound.
    const Binding binding = byKey.value(key);
    if (bound && binding.address == address) {
        byKey[key].heard = now;
        hearing.verdict = Verdict::Known;
        return hearing;
    }
    const QByteArray holder = keyAt.value(address);
    // Address 0 never counts as home, because homeOf answers 0 for a key that has no home.
    const bool atHome = address != 0 && homeOf(key) == address;
    // The Hearing default is Refused. For example, key K bound at A and heard 2 s ago, now heard
    // from B, is refused. Heard 5 s ago, it moves to B.
    if (!atHome && ((bound && speaksNow(binding, now)) || (!holder.isEmpty() && speaksNow(byKey.value(holder), now))))
        return hearing;

    // Evicting the address's current key before rebinding keeps both hashes mirrored.
    if (!holder.isEmpty()) {
        hearing.displacedKey = holder;
        byKey.remove(holder);
    }
    if (bound) {
        hearing.previousAddress = binding.address;
        keyAt.remove(binding.address);
    }
    hearing.verdict = holder.isEmpty() && !bound ? Verdict::New : Verdict::Moved;
    byKey.insert(key, Binding{address, now});
    keyAt.insert(address, key);
    return hearing;
}

bool AnnouncerBindings::speaksFor(const QByteArray &key, quint32 address) const
{
    return address != 0 && addressOf(key) == address;
}

quint32 AnnouncerBindings::addressOf(const QByteArray &key) const
{
    return byKey.value(key).address;
}

void AnnouncerBindings::setHomes(const QHash<QByteArray, quint32> &newHomes, TimePoint now)
{
    homes.clear();
    for (auto home = newHomes.cbegin(); home != newHomes.cend(); ++home) {
        if (home.value() == 0)
            continue;
        homes.insert(home.key(), home.value());
        if (byKey.contains(home.key()) || keyAt.contains(home.value()))
            continue;
        byKey.insert(home.key(), Binding{home.value(), now});
        keyAt.insert(home.value(), home.key());
    }
}

void AnnouncerBindings::forget(const QByteArray &key)
{
    const auto bound = byKey.constFind(key);
    if (bound == byKey.cend())
        return;
    keyAt.remove(bound->address);
    byKey.erase(bound);
}

void AnnouncerBindings::clear()
{
    byKey.clear();
    keyAt.clear();
    homes.clear();
}

} // namespace announcement
