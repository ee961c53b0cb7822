// Caught signals reach the event loop, also those caught before anyone listened.

#include "patience.h"
#include "system/unixsignals.h"

#include <QTest>

#include <csignal>

class TestUnixSignals : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void signalsAreHandledInTheEventLoop()
    {
        catchUnixSignals({SIGUSR1, SIGUSR2});
        ::raise(SIGUSR1); // before delivery starts: kept in the pipe
        QList<int> received;
        QObject context;
        unixsignals::deliverTo(&context, [&received](int number) { received.append(number); });
        QVERIFY(received.isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(received, QList<int>{SIGUSR1}, patience::busyMachineMs);
        ::raise(SIGUSR2);
        ::raise(SIGUSR1);
        QTRY_COMPARE_WITH_TIMEOUT(received, QList<int>({SIGUSR1, SIGUSR2, SIGUSR1}), patience::busyMachineMs);
    }
};

QTEST_GUILESS_MAIN(TestUnixSignals)
#include "tst_unixsignals.moc"
