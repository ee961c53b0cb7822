// The service-alive pulse: its thread, its pace and its stop.

#include "patience.h"
#include "serviceheartbeat/serviceheartbeatcontroller.h"

#include <QTest>
#include <QThread>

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

// The worker paces from the steady clock: the k-th pulse comes no earlier than
// k periods after the start, however late the machine wakes it. A second worker
// (or a wait cut short) puts a pulse ahead of that schedule.
void verifyNeverAheadOfPace(Pulses &pulses, std::chrono::steady_clock::time_point started,
                            std::chrono::milliseconds period)
{
    std::lock_guard<std::mutex> lock(pulses.mutex);
    for (std::size_t k = 0; k < pulses.times.size(); ++k) {
        const auto due = started + period * int(k);
        QVERIFY2(
            pulses.times[k] >= due,
            qPrintable(QStringLiteral("pulse %1 came %2 us early")
                           .arg(k)
                           .arg(std::chrono::duration_cast<std::chrono::microseconds>(due - pulses.times[k]).count())));
    }
}

// Every pulse comes from one thread, not the caller's.
void verifyOneWorkerThread(Pulses &pulses)
{
    std::lock_guard<std::mutex> lock(pulses.mutex);
    QVERIFY(!pulses.threads.empty());
    QVERIFY(pulses.threads.front() != QThread::currentThreadId());
    for (const Qt::HANDLE thread : pulses.threads)
        QCOMPARE(thread, pulses.threads.front());
}

} // namespace

class TestServiceHeartbeatController : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void pulsesFromItsOwnThreadAtItsPace()
    {
        constexpr std::chrono::milliseconds period(100);
        auto pulses = std::make_shared<Pulses>();
        serviceheartbeatController controller(period);
        listen(controller, pulses);
        QCOMPARE(pulses->count(), std::size_t(0)); // idle until started

        const auto started = std::chrono::steady_clock::now();
        controller.startserviceheartbeat();
        QTRY_VERIFY_WITH_TIMEOUT(pulses->count() >= 6, 30000);
        controller.stopserviceheartbeat();

        verifyNeverAheadOfPace(*pulses, started, period);
        verifyOneWorkerThread(*pulses);
        // Not slower than its own period either: the default pace (a second) would take
        // ten periods a pulse; a loaded machine's late wake-ups stay far below that.
        std::lock_guard<std::mutex> lock(pulses->mutex);
        const auto meanGap = (pulses->times.back() - pulses->times.front()) / (pulses->times.size() - 1);
        QVERIFY2(meanGap < 5 * period,
                 qPrintable(QString::number(std::chrono::duration_cast<std::chrono::milliseconds>(meanGap).count())));
    }

    // The first notice does not wait for a period (an hour here), and a stop does not wait
    // out the period either.
    void firstPulseAtOnceAndStopEndsTheWait()
    {
        auto pulses = std::make_shared<Pulses>();
        serviceheartbeatController controller(std::chrono::hours(1));
        listen(controller, pulses);
        controller.startserviceheartbeat();
        QTRY_COMPARE_WITH_TIMEOUT(pulses->count(), std::size_t(1), 30000);

        QElapsedTimer clock;
        clock.start();
        controller.stopserviceheartbeat();
        QVERIFY2(clock.elapsed() < 30000, qPrintable(QString::number(clock.elapsed())));
        controller.stopserviceheartbeat(); // a second stop is harmless
        QCOMPARE(pulses->count(), std::size_t(1));
    }

    void startTwiceRunsOneThread()
    {
        constexpr std::chrono::milliseconds period(100);
        auto pulses = std::make_shared<Pulses>();
        serviceheartbeatController controller(period);
        listen(controller, pulses);
        const auto started = std::chrono::steady_clock::now();
        controller.startserviceheartbeat();
        controller.startserviceheartbeat();
        QTRY_VERIFY_WITH_TIMEOUT(pulses->count() >= 4, 30000);
        controller.stopserviceheartbeat();

        // A second worker would pulse beside the first: ahead of the pace, from another thread.
        verifyNeverAheadOfPace(*pulses, started, period);
        verifyOneWorkerThread(*pulses);
    }

    void nothingAfterDestruction()
    {
        auto pulses = std::make_shared<Pulses>();
        {
            serviceheartbeatController controller(5ms);
            listen(controller, pulses);
            controller.startserviceheartbeat();
            QTRY_VERIFY_WITH_TIMEOUT(pulses->count() >= 3, patience::busyMachineMs);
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
