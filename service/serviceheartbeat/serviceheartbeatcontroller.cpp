/*
 * Runs a worker thread that emits notifyServiceHeartbeatToSocket once per period until it is
 * stopped. Start creates the thread; stop clears running under the mutex, wakes the wait and joins
 * the thread.
 */
#include "serviceheartbeatcontroller.h"

namespace serviceheartbeat {

std::shared_ptr<serviceheartbeatController> serviceheartbeatController::getInst()
{
    static const std::shared_ptr<serviceheartbeatController> instance = std::make_shared<serviceheartbeatController>();
    return instance;
}

serviceheartbeatController::serviceheartbeatController(std::chrono::milliseconds period, QObject *parent)
    : QObject(parent), period(period)
{
}

serviceheartbeatController::~serviceheartbeatController()
{
    stopserviceheartbeat();
}

void serviceheartbeatController::startserviceheartbeat()
{
    // Once a worker exists, every later start is ignored, even after stop has joined it, because
    // worker is never reset.
    if (worker)
        return;
    running = true;
    worker = std::make_unique<std::thread>(&serviceheartbeatController::WdtServiceHeartbeatTickTimer, this);
}

void serviceheartbeatController::stopserviceheartbeat()
{
    {
        std::lock_guard<std::mutex> lock(wakeMutex);
        // running is cleared under wakeMutex so the worker cannot test the predicate and then miss
        // the notify.
        running = false;
    }
    wake.notify_all();
    if (worker && worker->joinable())
        worker->join();
}

void serviceheartbeatController::WdtServiceHeartbeatTickTimer()
{
    while (running) {
        // Paced from the steady clock, so a slow send does not stretch the period.
        const auto due = std::chrono::steady_clock::now() + period;
        Q_EMIT notifyServiceHeartbeatToSocket();
        std::unique_lock<std::mutex> lock(wakeMutex);
        // The wait ends at due, or earlier when stop clears running; the predicate sends a
        // spurious wake-up back to waiting.
        wake.wait_until(lock, due, [this] { return !running; });
    }
}

} // namespace serviceheartbeat
