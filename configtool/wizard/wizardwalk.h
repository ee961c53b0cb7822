#pragma once

#include "wizardstate.h"

#include "data/vyxdata.h"
#include "discovery/discoveryroster.h"
#include "logger/ratelimitedlog.h"

#include <QList>
#include <QMutex>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

// The variables of one configuration run, shared by every walk of the wizard. The two
// player lists are read and written under listMutex (announcements may arrive from the
// receiver's thread before the first idle entry); every other member belongs to the GUI
// thread. No signal is emitted and no command callback may emit while listMutex is held.
//
// The discovery list is kept row for row by the discovery table's roster (DiscoveryRoster,
// shared with VYXDiscoveryModel): the same players in the same rows, each at the address
// the roster binds its key to. A configuration entry takes an announcement only from that
// address, so a host announcing a run player's key elsewhere cannot divert its commands.
// A shared roster belongs to the GUI thread, where the discovery controller hands every
// announcement on; only a walk with a roster of its own may hear from another thread.
//
// Commands to a player go out through VyxConfigurationHandler::getInst() (its guarded
// slots set their one-shot mark in the record they are given: pass the configuration-list
// entry through correct() or updateEntry(), never only the current-player copy) or through
// the current channel, WizardController::getInst()->getHandler().
class WizardWalk
{
public:
    // What one announcement changed (see mergeAnnouncement).
    struct Refresh {
        bool newPlayer = false;       // first heard since the last refresh
        bool inConfiguration = false; // the player is one of the configuration list
        bool portsOrModeChanged = false;
        VYXData merged; // the fresh record with the wizard's own fields kept
    };

    // With a roster of its own, for a walk without a discovery table.
    explicit WizardWalk(DiscoveryRoster::Clock clock = &std::chrono::steady_clock::now);
    // With the discovery table's roster (VYXDiscoveryModel::roster()), which outlives the walk.
    explicit WizardWalk(DiscoveryRoster &tableRoster);

    // Copies taken under the mutex.
    QList<VYXData> configurationList() const;
    QList<VYXData> discoveryList() const;
    int configurationCount() const;
    // The entry at index, or nothing when the list is shorter (a start-over can empty it).
    std::optional<VYXData> entryAt(int index) const;

    void setConfigurationList(const QList<VYXData> &players);
    // Configuration list := the players of the discovery list that are ticked, in discovery order.
    void chooseTicked(const QList<VYXData> &ticked);
    // Both lists emptied, current index 0.
    void clearLists();
    // One announcement, as the roster places it: the discovery entry of its row is replaced
    // keeping the wizard's marks (or the record is appended, or takes the row of a silent
    // player), and the configuration entry of its key is replaced keeping every
    // wizard-owned field. An announcement the roster refuses changes neither list.
    Refresh mergeAnnouncement(const VYXData &fresh);

    // Runs fn on the entry at index under the mutex; false (fn not run) when out of range.
    bool updateEntry(int index, const std::function<void(VYXData &)> &fn);
    // Runs fn on every entry under the mutex, in list order.
    void updateEntries(const std::function<void(int, VYXData &)> &fn);
    // The corrective update of a failed check: the entry at the current index loses its
    // portsconfigured and goes through command (which may set its one-shot mark) under
    // the mutex; every later entry loses portsconfigured too. False when out of range.
    bool correct(const std::function<void(VYXData &)> &command);

    // A player that has not announced itself for longer than this is silent: no check
    // passes it and the drawing does not show it green.
    static constexpr std::chrono::seconds silentAfter{4};
    // How long the player has not announced itself; nothing when the roster does not list it
    // (a list set without announcements).
    std::optional<std::chrono::milliseconds> silenceOf(const VYXData &player) const;
    bool isSilent(const VYXData &player) const;

    int currentIndex() const { return currentIndex_; }
    const VYXData &currentPlayer() const { return currentPlayer_; }
    void setCurrentPlayer(const VYXData &player) { currentPlayer_ = player; }
    // Current index := index and current player := its entry; false (nothing changed)
    // when the list is shorter.
    bool moveTo(int index);
    // Current index := index without touching the current player.
    void setCurrentIndex(int index) { currentIndex_ = index; }

    WizardState currentState() const { return currentState_; }
    void setCurrentState(WizardState state) { currentState_ = state; }

    // The one wizard timer (no parent); its plan is WizardTimerPlan.
    QTimer &timer() { return timer_; }

    // Display mode last shown by the disable notice (0: none shown).
    int disableNoticeMode = 0;

private:
    std::unique_ptr<DiscoveryRoster> ownRoster_; // without a table only

    mutable QMutex listMutex; // guards configurationList_, discoveryList_ and this walk's use of roster_
    QList<VYXData> configurationList_;
    QList<VYXData> discoveryList_; // the discovery table's players, row for row
    DiscoveryRoster &roster_;      // the rows of discoveryList_ by key and address
    RateLimitedLog refusalLog;     // a LAN host can announce a run player's key at any rate

    int currentIndex_ = 0;
    VYXData currentPlayer_;
    WizardState currentState_ = WizardState::Ideal;
    QTimer timer_;
};
