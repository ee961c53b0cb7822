/*
 * Counts refused datagrams in one-second windows and, once a window reaches refusalsPerSecond,
 * marks the socket flooded and rebuilds its kernel filter through SenderFilter::apply. refused()
 * feeds the count and the dropped list, and taken() keeps the most recent admitted senders. Each
 * change of the rules calls apply(), which does nothing until attach() has given a descriptor.
 * Each window that reaches the threshold restarts the single-shot floodEnd timer. holdEnded() then
 * forgets dropped senders whose sockets are gone, and ends the flood once none is left or the list
 * had overflowed.
 */
#include "floodguard.h"

#include "udpsocketowner.h"

#include <QDebug>

#include <algorithm>
#include <cerrno>
#include <cstring>

FloodGuard::FloodGuard(QString name, bool loopbackOnly, QObject *parent, Clock clock, std::chrono::milliseconds hold,
                       SocketCheck socketCheck)
    : QObject(parent),
      name(std::move(name)),
      loopbackOnly(loopbackOnly),
      clock(std::move(clock)),
      socketCheck(std::move(socketCheck))
{
    floodEnd.setSingleShot(true);
    floodEnd.setInterval(hold);
    connect(&floodEnd, &QTimer::timeout, this, &FloodGuard::holdEnded, Qt::DirectConnection);
}

bool FloodGuard::socketLives(const QHostAddress &sender, quint16 port, uid_t owner)
{
    const std::optional<QSet<uid_t>> owners = UdpSocketOwner::ownersOf(sender, port);
    // A kernel that cannot be asked keeps the sender dropped: its socket may live.
    return !owners || owners->contains(owner);
}

void FloodGuard::attach(int socketDescriptor)
{
    descriptor = socketDescriptor;
    apply();
}

void FloodGuard::taken(const QHostAddress &sender, quint16 port)
{
    // Only IPv4 senders are remembered, since a filter Sender holds an IPv4 address. A repeat of
    // the newest sender returns early, so the current peer's datagrams do not rebuild the filter
    // each time.
    bool isIPv4 = false;
    const SenderFilter::Sender taken{sender.toIPv4Address(&isIPv4), port};
    if (!isIPv4 || (!admitted.isEmpty() && admitted.first() == taken))
        return;
    // Move to front: a known sender moves to the head, and a new one pushes out the oldest once
    // there are more than admittedSenders (8). The list so keeps the 8 most recent distinct
    // senders.
    admitted.removeOne(taken);
    admitted.prepend(taken);
    if (admitted.size() > admittedSenders)
        admitted.removeLast();
    // Admitted senders appear in the rules only while flooded, so outside a flood the filter is
    // left as it is.
    if (flooded)
        apply();
}

FloodGuard::Listing FloodGuard::dropFromNowOn(const QHostAddress &sender, quint16 port, std::optional<uid_t> owner)
{
    bool isIPv4 = false;
    const SenderFilter::Sender refusedSender{sender.toIPv4Address(&isIPv4), port};
    const bool known = std::any_of(dropped.cbegin(), dropped.cend(), [&refusedSender](const RefusedSender &entry) {
        return entry.sender == refusedSender;
    });
    // A sender already listed is reported as known before the other checks, so a repeat never
    // marks the guard overflowed.
    if (known)
        return Listing::known;
    if (!isIPv4 || !owner || dropped.size() >= SenderFilter::maxDropped)
        return Listing::unnameable;
    dropped.append({refusedSender, *owner});
    return Listing::added;
}

void FloodGuard::refused(const QHostAddress &sender, quint16 port, std::optional<uid_t> owner)
{
    const auto now = clock();
    // The windows are fixed, not sliding: with a window starting at 0.0 s, refusals at 0.9 s and
    // 1.1 s fall in different windows and are never summed.
    if (now - secondStart >= std::chrono::seconds(1)) {
        secondStart = now;
        refusalsThisSecond = 0;
    }
    // Where the filter samples the refused, only one in sampledShare of the flood arrives.
    refusalsThisSecond += flooded && overflowed ? int(SenderFilter::sampledShare) : 1;
    // A sender the filter does not drop yet: from now on it does, or it samples the others.
    if (flooded && listRefused(sender, port, owner))
        apply();
    // Reaching the threshold restarts both the window and the hold, so the flood lasts until a
    // whole hold passes without a window reaching it.
    if (refusalsThisSecond < refusalsPerSecond)
        return;
    refusalsThisSecond = 0;
    secondStart = now;
    floodEnd.start();
    if (flooded)
        return;
    flooded = true;
    qWarning("%s is flooded: more than %d datagrams refused in a second; until that ends, its queue drops what the "
             "refused senders send while their sockets live (up to %d of them) and takes every other sender",
             qUtf8Printable(name), refusalsPerSecond, int(SenderFilter::maxDropped));
    // The refusal that tipped the count is listed here, because the listRefused call above runs
    // only while already flooded.
    listRefused(sender, port, owner);
    apply();
}

bool FloodGuard::listRefused(const QHostAddress &sender, quint16 port, std::optional<uid_t> owner)
{
    // Once overflowed, the filter samples every refused sender, so naming more would change
    // nothing.
    if (overflowed)
        return false;
    const Listing listing = dropFromNowOn(sender, port, owner);
    if (listing == Listing::unnameable) {
        overflowed = true;
        qWarning("%s: more refused senders than its filter names (%d, or not local sockets): its queue takes only the "
                 "senders it took last (%d) and one in %d of the others",
                 qUtf8Printable(name), int(SenderFilter::maxDropped), int(admitted.size()),
                 int(SenderFilter::sampledShare));
    }
    // Both added and unnameable change the rules: the first adds a dropped entry, the second
    // switches to sampling.
    return listing != Listing::known;
}

void FloodGuard::holdEnded()
{
    // A refused sender whose socket is gone is forgotten; one that lives may flood again.
    dropped.removeIf([this](const RefusedSender &entry) {
        return !socketCheck(QHostAddress(entry.sender.ipv4), entry.sender.port, entry.owner);
    });
    // An overflowed flood ends here at once. Otherwise the filter is rebuilt without the forgotten
    // senders, and the hold starts again while any of them lives.
    if (!overflowed && !dropped.isEmpty()) {
        apply();
        floodEnd.start();
        return;
    }
    flooded = false;
    overflowed = false;
    dropped.clear();
    qInfo("%s is no longer flooded: its queue takes every sender again", qUtf8Printable(name));
    apply();
}

void FloodGuard::apply()
{
    // Without a descriptor there is nothing to filter; attach() applies the state later.
    if (descriptor < 0)
        return;
    SenderFilter::Rules rules;
    rules.loopbackOnly = loopbackOnly;
    // Outside a flood the rules carry only the loopback rule.
    if (flooded) {
        rules.admitted = admitted;
        for (const RefusedSender &entry : std::as_const(dropped))
            rules.dropped.append(entry.sender);
        rules.others = overflowed ? SenderFilter::Others::sampled : SenderFilter::Others::queued;
    }
    if (!SenderFilter::apply(descriptor, rules))
        qWarning("%s: the kernel refused the socket's filter: %s", qUtf8Printable(name), strerror(errno));
}
