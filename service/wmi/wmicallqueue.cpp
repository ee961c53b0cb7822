#include "wmicallqueue.h"

#include <algorithm>

namespace WmiC {

bool WmiCallQueue::push(WMIMessage message)
{
    QMutexLocker lock(&queueMutex);
    if (message.priority != PRIORITY_URGENT) {
        if (pendingPriorities.count(message.priority) != 0)
            return false;
        pendingPriorities.insert(message.priority);
    }
    message.sequence = nextSequence++;
    callQueue.push_back(message);
    std::push_heap(callQueue.begin(), callQueue.end(), CompareWmiPriority());
    return true;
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
    callQueue.erase(std::find_if(callQueue.begin(), callQueue.end(),
                                 [priority](const WMIMessage &message) { return message.priority == priority; }));
    std::make_heap(callQueue.begin(), callQueue.end(), CompareWmiPriority());
    return true;
}

} // namespace WmiC
