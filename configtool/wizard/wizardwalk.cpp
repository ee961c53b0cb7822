/*
 * Holds one configuration run's two player lists, its current position, state and timer, and
 * merges each player announcement into the lists. The roster first places or refuses the
 * announcement; the discovery list then follows its decision, and the configuration entry equal to
 * the record is refreshed with its wizard-owned fields kept. Every list access takes listMutex,
 * and in-place edits run their callbacks under it.
 */
#include "wizardwalk.h"

#include "wizardtimerplan.h"

#include "discovery/vyxdiscoverymodel.h"

#include <QHostAddress>
#include <QMutexLocker>

namespace {

// The marks a discovery entry keeps across announcements, and its host name: a player
// sends announcements without one (type 1) between those with it.
void keepDiscoveryMarks(const VYXData &stored, VYXData &fresh)
{
    // An empty fresh name never erases a known one.
    if (fresh.getSystemName().isEmpty())
        fresh.setSystemName(stored.getSystemName());
    // The config flag, one-shot marks and portsconfigured always come from the stored record.
    fresh.setConfigenabled(stored.getConfigenabled());
    fresh.persistentDisableMessageSent = stored.persistentDisableMessageSent;
    fresh.disconnectSecondaryPortMessageSent = stored.disconnectSecondaryPortMessageSent;
    fresh.connectPrimaryPortMessageSent = stored.connectPrimaryPortMessageSent;
    fresh.setPortsconfigured(stored.portsconfigured());
}

// Every field of a configuration entry that the wizard owns rather than the player.
void keepWizardFields(const VYXData &stored, VYXData &fresh)
{
    keepDiscoveryMarks(stored, fresh);
    fresh.persistentEnableMessageSent = stored.persistentEnableMessageSent;
    fresh.setConnectSecondaryPortMessageSent(stored.getConnectSecondaryPortMessageSent());
    fresh.discoveryLabel = stored.discoveryLabel;
    fresh.topologyLabel = stored.topologyLabel;
}

} // namespace

// ownRoster_ is declared before roster_, so it exists when the reference binds to it.
WizardWalk::WizardWalk(DiscoveryRoster::Clock clock)
    : ownRoster_(std::make_unique<DiscoveryRoster>(VYXDiscoveryModel::maxRows, std::move(clock))), roster_(*ownRoster_)
{
    timer_.setInterval(WizardTimerPlan::constructionIntervalMs);
}

WizardWalk::WizardWalk(DiscoveryRoster &tableRoster) : roster_(tableRoster)
{
    timer_.setInterval(WizardTimerPlan::constructionIntervalMs);
}

QList<VYXData> WizardWalk::configurationList() const
{
    QMutexLocker lock(&listMutex);
    return configurationList_;
}

QList<VYXData> WizardWalk::discoveryList() const
{
    QMutexLocker lock(&listMutex);
    return discoveryList_;
}

int WizardWalk::configurationCount() const
{
    QMutexLocker lock(&listMutex);
    return int(configurationList_.size());
}

std::optional<VYXData> WizardWalk::entryAt(int index) const
{
    QMutexLocker lock(&listMutex);
    if (index < 0 || index >= configurationList_.size())
        return std::nullopt;
    return configurationList_.at(index);
}

void WizardWalk::setConfigurationList(const QList<VYXData> &players)
{
    QMutexLocker lock(&listMutex);
    configurationList_ = players;
}

void WizardWalk::chooseTicked(const QList<VYXData> &ticked)
{
    QMutexLocker lock(&listMutex);
    configurationList_.clear();
    // Walks discovery order, not ticked order; a ticked player missing from the discovery list is
    // dropped, and matching uses VYXData's equality.
    for (const VYXData &player : std::as_const(discoveryList_)) {
        if (ticked.contains(player))
            configurationList_.append(player);
    }
}

void WizardWalk::clearLists()
{
    QMutexLocker lock(&listMutex);
    discoveryList_.clear();
    // Roster rows mirror discoveryList_, so both empty under one lock; a shared roster empties for
    // the discovery table too.
    roster_.clear();
    configurationList_.clear();
    currentIndex_ = 0;
}

WizardWalk::Refresh WizardWalk::mergeAnnouncement(const VYXData &fresh)
{
    Refresh refresh;
    // Set before locking, so a refused announcement returns the fresh record with every flag
    // false.
    refresh.merged = fresh;
    QMutexLocker lock(&listMutex);

    const DiscoveryRoster::Slot slot = roster_.hear(fresh.getKey(), fresh.getIp());
    // Found before the edit below, which touches only the discovery list, so the index stays
    // valid.
    const qsizetype configured = configurationList_.indexOf(fresh);
    if (slot.placement == DiscoveryRoster::Placement::Refused) {
        const QString address = QHostAddress(fresh.getIp()).toString();
        // Logged only when the refused key is a run player, and at most as often as refusalLog
        // admits that address.
        if (configured >= 0 && refusalLog.admit(address))
            qWarning("VYX [%s] at [%s] not taken for the run: %s", qUtf8Printable(fresh.getKey()),
                     qUtf8Printable(address), qUtf8Printable(roster_.reasonOf(slot)));
        return refresh;
    }
    // Skip leaves the discovery list alone, yet the configuration entry below is still refreshed.
    switch (DiscoveryRoster::editOf(slot, discoveryList_, fresh.getKey())) {
    case DiscoveryRoster::RowEdit::Skip: break;
    case DiscoveryRoster::RowEdit::Append:
        discoveryList_.append(fresh);
        refresh.newPlayer = true;
        break;
    case DiscoveryRoster::RowEdit::Replace:
        discoveryList_[slot.row] = fresh;
        refresh.newPlayer = true;
        break;
    // Same player in the same row: the stored marks and name carry over.
    case DiscoveryRoster::RowEdit::Update: {
        VYXData entry = fresh;
        keepDiscoveryMarks(discoveryList_.at(slot.row), entry);
        discoveryList_[slot.row] = entry;
        refresh.merged = entry;
        break;
    }
    }

    if (configured >= 0) {
        const VYXData &stored = configurationList_.at(configured);
        refresh.inConfiguration = true;
        // Compared with the stored entry before keepWizardFields copies over it.
        refresh.portsOrModeChanged = fresh.getPorts() != stored.getPorts()
                                     || fresh.getDisplayMode() != stored.getDisplayMode();
        VYXData entry = fresh;
        keepWizardFields(stored, entry);
        // Ticked before its name was heard: its labels, and so the display id the player
        // will store, take the name now.
        const int row = roster_.rowOf(entry.getKey());
        // Example: ticked while its name was empty, it now announces one; with labels already
        // built and a roster row found, they are rebuilt from that row.
        if (stored.getSystemName().isEmpty() && !entry.getSystemName().isEmpty() && !entry.discoveryLabel.isEmpty()
            && row >= 0)
            VYXDiscoveryModel::buildLabels(row, entry);
        qInfo("Taking lock");
        configurationList_[configured] = entry;
        refresh.merged = entry;
    }
    return refresh;
}

bool WizardWalk::updateEntry(int index, const std::function<void(VYXData &)> &fn)
{
    QMutexLocker lock(&listMutex);
    if (index < 0 || index >= configurationList_.size())
        return false;
    fn(configurationList_[index]);
    return true;
}

void WizardWalk::updateEntries(const std::function<void(int, VYXData &)> &fn)
{
    QMutexLocker lock(&listMutex);
    for (int i = 0; i < configurationList_.size(); ++i)
        fn(i, configurationList_[i]);
}

bool WizardWalk::correct(const std::function<void(VYXData &)> &command)
{
    QMutexLocker lock(&listMutex);
    // The list can shrink under the index, so out of range returns false with command not run.
    if (currentIndex_ < 0 || currentIndex_ >= configurationList_.size())
        return false;
    VYXData entry = configurationList_.at(currentIndex_);
    // Cleared on the copy before command, which may set marks on it before it replaces the stored
    // entry.
    entry.setPortsconfigured(false);
    command(entry);
    configurationList_[currentIndex_] = entry;
    // Example: three entries at index 1: entry 1 is corrected, entry 2 is cleared, entry 0 is
    // untouched.
    for (int i = currentIndex_ + 1; i < configurationList_.size(); ++i)
        configurationList_[i].setPortsconfigured(false);
    return true;
}

std::optional<std::chrono::milliseconds> WizardWalk::silenceOf(const VYXData &player) const
{
    QMutexLocker lock(&listMutex);
    const auto silence = roster_.silenceOf(player.getKey());
    if (!silence)
        return std::nullopt;
    return std::chrono::duration_cast<std::chrono::milliseconds>(*silence);
}

bool WizardWalk::isSilent(const VYXData &player) const
{
    const std::optional<std::chrono::milliseconds> silence = silenceOf(player);
    // Strictly longer: a silence of 4000 ms is not silent, 4001 ms is; a player the roster does
    // not list is never silent.
    return silence && *silence > silentAfter;
}

bool WizardWalk::moveTo(int index)
{
    const std::optional<VYXData> entry = entryAt(index);
    if (!entry)
        return false;
    // Set after entryAt has released the lock, which the header confines to the GUI thread.
    currentIndex_ = index;
    currentPlayer_ = *entry;
    return true;
}
