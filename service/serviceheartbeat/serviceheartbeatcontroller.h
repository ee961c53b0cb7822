#pragma once

#include <QObject>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace serviceheartbeat {

// Tells the local monitoring application once per period that the service is
// alive. The worker is a plain thread without event loop: whatever the signal
// is connected to (directly) runs in it.
class serviceheartbeatController : public QObject
{
    Q_OBJECT

public:
    static std::shared_ptr<serviceheartbeatController> getInst();

    explicit serviceheartbeatController(std::chrono::milliseconds period = std::chrono::milliseconds(1000),
                                        QObject *parent = nullptr);
    // Stops and joins the worker.
    ~serviceheartbeatController() override;

    // Starts the worker; the first notice goes out at once. Only the first call counts.
    void startserviceheartbeat();
    // Stops and joins the worker; no notice is emitted after it returns. The
    // owner calls it before the notice's receiver goes away.
    void stopserviceheartbeat();

Q_SIGNALS:
    void notifyServiceHeartbeatToSocket();

private:
    void WdtServiceHeartbeatTickTimer();

    const std::chrono::milliseconds period;
    std::atomic<bool> running{true};
    std::mutex wakeMutex; // pairs with wake, so a stop ends the wait at once
    std::condition_variable wake;
    std::unique_ptr<std::thread> worker; // touched only by the owning thread
};

} // namespace serviceheartbeat
