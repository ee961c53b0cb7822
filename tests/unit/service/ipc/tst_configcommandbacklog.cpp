// The bound between the configuration-tool endpoint's thread and the main thread.

#include "ipc/configcommandbacklog.h"
#include "messagecapture.h"
#include "patience.h"
#include "protocol/metatypes.h"

#include <QTest>
#include <QThread>

using ipc::ConfigCommandBacklog;

namespace {

// Runs the admissions in a thread of their own, as the endpoint does, and waits for them.
void admitFromEndpointThread(ConfigCommandBacklog &backlog, quint32 firstSeq, quint32 lastSeq)
{
    std::unique_ptr<QThread> endpoint(QThread::create([&backlog, firstSeq, lastSeq] {
        for (quint32 seq = firstSeq; seq <= lastSeq; ++seq)
            backlog.admit(ConfigSocketMessageFormatCommand{0, 0x2, seq, QByteArray(4, '\0')});
    }));
    endpoint->start();
    QVERIFY(endpoint->wait(30000));
}

} // namespace

class TestConfigCommandBacklog : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { protocol::registerMetaTypes(); }

    void commandsBeyondTheBoundWaitForTheMainThread()
    {
        ConfigCommandBacklog backlog(4);
        QList<quint32> passed;          // endpoint thread, read after it ended
        QList<quint32> handled;         // main thread
        QList<int> waitingWhileHandled; // main thread
        connect(
            &backlog, &ConfigCommandBacklog::admitted, &backlog,
            [&passed](ConfigSocketMessageFormatCommand command) { passed.append(command.seqId); },
            Qt::DirectConnection);
        // The command's own work in the main thread, queued as the service's connections are.
        QObject mainThreadWork;
        connect(
            &backlog, &ConfigCommandBacklog::admitted, &mainThreadWork,
            [&](ConfigSocketMessageFormatCommand command) {
                handled.append(command.seqId);
                waitingWhileHandled.append(backlog.waiting());
            },
            Qt::QueuedConnection);
        MessageCapture log;

        // The main thread is busy (it runs no events here): four pass, six are dropped.
        admitFromEndpointThread(backlog, 1, 10);
        QCOMPARE(passed, QList<quint32>({1, 2, 3, 4}));
        QCOMPARE(backlog.waiting(), 4);
        QVERIFY(handled.isEmpty());
        // The drops are logged once for the burst, not once each.
        QCOMPARE(log.messages(QtWarningMsg),
                 QStringList(QStringLiteral("Dropped 1 P2P command(s), not acknowledged: 4 wait for the main thread "
                                            "(last Message ID[2] Seq ID[5])")));

        // A command counts until its own work in the main thread is done.
        QTRY_COMPARE_WITH_TIMEOUT(backlog.waiting(), 0, patience::busyMachineMs);
        QCOMPARE(handled, QList<quint32>({1, 2, 3, 4}));
        QCOMPARE(waitingWhileHandled, QList<int>({4, 3, 2, 1}));

        admitFromEndpointThread(backlog, 11, 11);
        QCOMPARE(passed.constLast(), 11u);
        QTRY_COMPARE_WITH_TIMEOUT(handled.constLast(), 11u, patience::busyMachineMs);
    }
};

QTEST_GUILESS_MAIN(TestConfigCommandBacklog)
#include "tst_configcommandbacklog.moc"
