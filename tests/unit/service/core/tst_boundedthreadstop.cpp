// Stopping a thread waits a bounded time and never deletes a thread that still runs.

#include "patience.h"

#include "core/boundedthreadstop.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QSemaphore>
#include <QTest>
#include <QThread>

// A thread that ends on quit is deleted and reported true; one stuck in its own code is reported
// false, outlives the wait, and is deleted once it ends.
class TestBoundedThreadStop : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void aThreadThatFinishesIsDeleted()
    {
        QPointer<QThread> thread = new QThread;
        thread->start();
        QVERIFY(quitAndDeleteThread(thread, 3000));
        QVERIFY(thread.isNull());
        // A null thread counts as already stopped.
        QVERIFY(quitAndDeleteThread(nullptr, 3000));
    }

    void aBlockedThreadIsLeftToEndOnItsOwn()
    {
        QSemaphore unblock;
        // The thread blocks in acquire with no event loop, so a quit request cannot end it until
        // release is called.
        QPointer<QThread> thread = QThread::create([&unblock] { unblock.acquire(); });
        thread->start();
        QElapsedTimer clock;
        clock.start();
        QVERIFY(!quitAndDeleteThread(thread, 300));
        // It waited its bound, and not for ever.
        QVERIFY2(clock.elapsed() >= 300 && clock.elapsed() < patience::busyMachineMs,
                 qPrintable(QString::number(clock.elapsed())));
        QVERIFY(!thread.isNull());
        QVERIFY(thread->isRunning());

        unblock.release();
        // No further call is made: the thread is deleted on its own once its function returns.
        QTRY_VERIFY_WITH_TIMEOUT(thread.isNull(), patience::busyMachineMs);
    }
};

QTEST_GUILESS_MAIN(TestBoundedThreadStop)
#include "tst_boundedthreadstop.moc"
