#pragma once

#include <QByteArray>
#include <QHash>

#include <chrono>

namespace announcement {

// Which address speaks for which player. Announcements are not authenticated: any host on
// the LAN can announce any key from an address it holds. So a key is bound to the address
// it is heard from, and an address to the one key it announces, and while the holder keeps
// announcing, the key from another address, or another key from the address, is refused.
// A binding moves only once its holder has been silent for moveAfter: a player that got a
// new address (a new lease) or a new key falls silent at the old one. A key may have a home,
// the address a pair table stored for it: the home speaks for its key whenever it announces
// it, and another address holds the key only while the home is silent. Every reader that
// matches a key to an address goes through these rules. A value type on a monotonic clock;
// its callers keep it bounded by forgetting the keys that leave their lists.
class AnnouncerBindings
{
public:
    using TimePoint = std::chrono::steady_clock::time_point;

    // Players announce themselves every 1 to 1.5 s: a few announcements missed in a row.
    static constexpr std::chrono::seconds moveAfter{4};

    enum class Verdict {
        Known,   // the key is bound to this address
        New,     // neither was bound: now they are
        Moved,   // a silent binding gave way, or the key's home took it back (see Hearing)
        Refused, // the key is bound elsewhere, or the address to another key, and that holder speaks
    };
    struct Hearing {
        Verdict verdict = Verdict::Refused;
        quint32 previousAddress = 0; // Moved: where the key was bound before, 0 if nowhere
        QByteArray displacedKey;     // Moved: the key that was bound to this address, if any
    };

    // Notes an announcement of key from address at now, and says what it means.
    Hearing hear(const QByteArray &key, quint32 address, TimePoint now);
    // Whether address is where key is bound (a heartbeat, a status report, a command's target).
    bool speaksFor(const QByteArray &key, quint32 address) const;
    // The address key is bound to, 0 when none.
    quint32 addressOf(const QByteArray &key) const;
    // Replaces the homes (key to address; 0 is none). A key not bound yet is bound to its
    // home, where that address holds no other key, as if heard there at now: after a start
    // or a clear its home speaks for it from the first moment.
    void setHomes(const QHash<QByteArray, quint32> &homes, TimePoint now);
    // The address stored for key, 0 when none.
    quint32 homeOf(const QByteArray &key) const { return homes.value(key); }
    void forget(const QByteArray &key);
    // Forgets every binding and home.
    void clear();
    int size() const { return int(byKey.size()); }

private:
    struct Binding {
        quint32 address = 0;
        TimePoint heard;
    };
    bool speaksNow(const Binding &binding, TimePoint now) const { return now - binding.heard < moveAfter; }

    QHash<QByteArray, Binding> byKey;
    QHash<quint32, QByteArray> keyAt; // the inverse of byKey
    QHash<QByteArray, quint32> homes;
};

} // namespace announcement
