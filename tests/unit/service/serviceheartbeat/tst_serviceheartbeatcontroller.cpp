// The service-alive pulse: its thread, its pace and its stop.

#include "serviceheartbeat/serviceheartbeatcontroller.h"

#include <QThread>
#include <QtTest>

#include <chrono>
#include <memory>
#include <mutex>
#include <vector>

using namespace std::chrono_literals;
using serviceheartbeat::serviceheartbeatController;

namespace {

// Emissions as the worker thread delivers them (direct connection).
struct Pulses {
    std::mutex mutex; // guards both lists
    std::vector<std::chrono::steady_clock::time_point> times;
    std::vector<Qt::HANDLE> threads;

    void record()
    {
        std::lock_guard<std::mutex> lock(mutex);
        times.push_back(std::chrono::steady_clock::now());
        threads.push_back(QThread::currentThreadId());
    }
    std::size_t count()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return times.size();
    }
};

void listen(serviceheartbeatController &controller, const std::shared_ptr<Pulses> &pulses)
{
    QObject::connect(
        &controller, &serviceheartbeatController::notifyServiceHeartbeatToSocket, &controller,
        [pulses] { pulses->record(); }, Qt::DirectConnection);
}

} // namespace

class TestServiceHeartbeatController : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void pulsesFromItsOwnThreadAtItsPace()
    {
        auto pulses = std::make_shared<Pulses>();
        serviceheartbeatController controller(100ms);
        listen(controller, pulses);
        QCOMPARE(pulses->count(), std::size_t(0)); // idle until started

        const auto started = std::chrono::steady_clock::now();
        controller.startserviceheartbeat();
        QTRY_VERIFY_WITH_TIMEOUT(pulses->count() >= 5, 2000);
        controller.stopserviceheartbeat();

        std::lock_guard<std::mutex> lock(pulses->mutex);
        QVERIFY(pulses->times.front() - started < 50ms); // the first pulse at once
        for (std::size_t i = 1; i < pulses->times.size(); ++i) {
            const auto gap = pulses->times[i] - pulses->times[i - 1];
            QVERIFY2(gap > 80ms && gap < 400ms,
                     qPrintable(QString::number(std::chrono::duration_cast<std::chrono::milliseconds>(gap).count())));
            QCOMPARE(pulses->threads[i], pulses->threads.front());
        }
        QVERIFY(pulses->threads.front() != QThread::currentThreadId());
    }

    void startTwiceRunsOneThread()
    {
        auto pulses = std::make_shared<Pulses>();
        serviceheartbeatController controller(100ms);
        listen(controller, pulses);
        controller.startserviceheartbeat();
        controller.startserviceheartbeat();
        QTest::qWait(450);
        controller.stopserviceheartbeat();
        // One thread gives about 5 pulses, two would give about 10.
        QVERIFY2(pulses->count() >= 3 && pulses->count() <= 7, qPrintable(QString::number(pulses->count())));
    }

    void stopEndsTheWaitAtOnce()
    {
        auto pulses = std::make_shared<Pulses>();
        serviceheartbeatController controller(10s);
        listen(controller, pulses);
        controller.startserviceheartbeat();
        QTRY_COMPARE(pulses->count(), std::size_t(1));

        QElapsedTimer clock;
        clock.start();
        controller.stopserviceheartbeat();
        QVERIFY2(clock.elapsed() < 500, qPrintable(QString::number(clock.elapsed())));
        controller.stopserviceheartbeat(); // a second stop is harmless
    }

    void nothingAfterDestruction()
    {
        auto pulses = std::make_shared<Pulses>();
        {
            serviceheartbeatController controller(5ms);
            listen(controller, pulses);
            controller.startserviceheartbeat();
            QTRY_VERIFY(pulses->count() >= 3);
        }
        const std::size_t atDestruction = pulses->count();
        QTest::qWait(100);
        QCOMPARE(pulses->count(), atDestruction);
    }

    void oneProcessWideInstance()
    {
        const auto first = serviceheartbeatController::getInst();
        QVERIFY(first);
        QCOMPARE(serviceheartbeatController::getInst(), first);
    }
};

QTEST_GUILESS_MAIN(TestServiceHeartbeatController)
#include "tst_serviceheartbeatcontroller.moc"
