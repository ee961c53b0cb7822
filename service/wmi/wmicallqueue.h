#pragma once

#include "wmimessage.h"

#include <QMutex>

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
    std::optional<WMIMessage> take();
    bool isEmpty() const;
    bool contains(int priority) const;
    // Removes the pending call of the priority (not an urgent one); false when there is none.
    bool withdraw(int priority);

private:
    mutable QMutex queueMutex;
    std::vector<WMIMessage> callQueue; // a heap ordered by CompareWmiPriority
    std::set<int> pendingPriorities;   // priorities of the pending calls other than urgent ones
    quint64 nextSequence = 0;
};

} // namespace WmiC
