#pragma once

#include "wmimessage.h"

#include <QMutex>

#include <initializer_list>
#include <optional>
#include <set>
#include <vector>

namespace WmiC {

// The pending firmware calls, smallest priority first. Producers in the main thread
// and the worker push, the worker takes; queueMutex guards callQueue and
// pendingPriorities.
class WmiCallQueue
{
public:
    // Urgent calls are always queued. Of any other priority at most one call is
    // pending: a second one is dropped (false).
    bool push(WMIMessage message);
    // For a call whose effect is the state it reads when it runs (the whole LED buffer):
    // while the same call (method, arguments, kind) is pending, that one serves and this
    // one is dropped (false). Queued, it runs after the pending calls of the priorities
    // `behind`, which it would otherwise overtake.
    bool pushOnce(WMIMessage message, std::initializer_list<int> behind);
    std::optional<WMIMessage> take();
    bool isEmpty() const;
    bool contains(int priority) const;
    // Removes the pending call of the priority (not an urgent one); false when there is none.
    bool withdraw(int priority);

private:
    void insert(WMIMessage &message);

    mutable QMutex queueMutex;
    std::vector<WMIMessage> callQueue; // a heap ordered by CompareWmiPriority
    std::set<int> pendingPriorities;   // priorities of the pending calls other than urgent ones
    quint64 nextSequence = 0;
};

} // namespace WmiC
