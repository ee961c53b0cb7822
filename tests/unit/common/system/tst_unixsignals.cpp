// Caught signals reach the event loop, also those caught before anyone listened.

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
        QTRY_COMPARE(received, QList<int>{SIGUSR1});
        ::raise(SIGUSR2);
        ::raise(SIGUSR1);
        QTRY_COMPARE(received, QList<int>({SIGUSR1, SIGUSR2, SIGUSR1}));
    }
};

QTEST_GUILESS_MAIN(TestUnixSignals)
#include "tst_unixsignals.moc"
