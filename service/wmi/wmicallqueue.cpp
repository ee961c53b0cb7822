/*
 * Keeps pending firmware calls in a heap built over a vector and ordered by CompareWmiPriority,
 * plus a set of the pending non-urgent priorities. push drops duplicates by priority, and pushOnce
 * drops them by method, kind and arguments. take pops the top call and frees its priority, and
 * withdraw removes one call and rebuilds the heap.
 */
#include "wmicallqueue.h"

#include <algorithm>
#include <cstring>

namespace WmiC {

bool WmiCallQueue::push(WMIMessage message)
{
    QMutexLocker lock(&queueMutex);
    if (message.priority != PRIORITY_URGENT) {
        // A second call of a pending non-urgent priority is refused; for example, with one
        // priority-3 call queued, the next push of priority 3 returns false.
        if (pendingPriorities.count(message.priority) != 0)
            return false;
        pendingPriorities.insert(message.priority);
    }
    message.rank = message.priority;
    insert(message);
    return true;
}

bool WmiCallQueue::pushOnce(WMIMessage message, std::initializer_list<int> behind)
{
    QMutexLocker lock(&queueMutex);
    const bool pending = std::any_of(callQueue.cbegin(), callQueue.cend(), [&message](const WMIMessage &queued) {
        return queued.methodId == message.methodId && queued.serviceCall == message.serviceCall
               && std::memcmp(&queued.args, &message.args, sizeof message.args) == 0;
    });
    if (pending)
        return false;
    message.rank = message.priority;
    // The rank is raised to the largest pending priority listed in behind; for example, a
    // priority-2 call with 5 pending ranks 5.
    for (const int priority : behind) {
        if (pendingPriorities.count(priority) != 0)
            message.rank = std::max(message.rank, priority);
    }
    insert(message);
    return true;
}

void WmiCallQueue::insert(WMIMessage &message)
{
    // Every queued call gets a distinct, increasing sequence number for the life of the queue.
    message.sequence = nextSequence++;
    callQueue.push_back(message);
    std::push_heap(callQueue.begin(), callQueue.end(), CompareWmiPriority());
}

std::optional<WMIMessage> WmiCallQueue::take()
{
    QMutexLocker lock(&queueMutex);
    if (callQueue.empty())
        return std::nullopt;
    std::pop_heap(callQueue.begin(), callQueue.end(), CompareWmiPriority());
    WMIMessage message = callQueue.back();
    callQueue.pop_back();
    pendingPriorities.erase(message.priority);
    return message;
}

bool WmiCallQueue::isEmpty() const
{
    QMutexLocker lock(&queueMutex);
    return callQueue.empty();
}

bool WmiCallQueue::contains(int priority) const
{
    QMutexLocker lock(&queueMutex);
    return pendingPriorities.count(priority) != 0;
}

bool WmiCallQueue::withdraw(int priority)
{
    QMutexLocker lock(&queueMutex);
    if (priority == PRIORITY_URGENT || pendingPriorities.erase(priority) == 0)
        return false;
    // Removes the first queued call of that priority; make_heap then restores the heap order after
    // the erase from the middle.
    callQueue.erase(std::find_if(callQueue.begin(), callQueue.end(),
                                 [priority](const WMIMessage &message) { return message.priority == priority; }));
    std::make_heap(callQueue.begin(), callQueue.end(), CompareWmiPriority());
    return true;
}

} // namespace WmiC
