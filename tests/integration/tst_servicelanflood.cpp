// A host of the LAN floods the configuration-tool endpoint with valid commands, pairs of
// display identifiers among them: the service keeps re-arming the watchdog on time,
// keeps answering the application and still ends at once on SIGTERM. The figures are
// printed for the run's record.

#include "applicationpeer.h"
#include "configtoolclient.h"
#include "patience.h"
#include "privatenetwork.h"
#include "processstatus.h"
#include "serviceprocess.h"
#include "simdevice.h"
#include "wirebytes.h"

#include "protocol/configurationstates.h"
#include "protocol/ipcmessageid.h"
#include "protocol/socketmessageformat.h"

#include <QElapsedTimer>
#include <QScopeGuard>
#include <QTest>
#include <QThread>
#include <QUdpSocket>

#include <atomic>
#include <chrono>
#include <csignal>
#include <memory>

using wirebytes::le;

namespace {

constexpr int watchdogTimeoutSeconds = 10; // re-armed every 4 s
constexpr int floodSeconds = 20;
constexpr int datagramsPerSecond = 2000;
const QHostAddress player(QStringLiteral("10.1.0.1"));

qint64 monotonicNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The commands a busy tool would send, over and over: each pair of identifiers asks for
// the EDID reads of a new second display.
QList<QByteArray> commandCycle(quint32 seq)
{
    return {ConfigToolClient::command(PRIMARY_EDID, seq, QByteArrayLiteral("DEL-4f2a")),
            ConfigToolClient::command(SECONDARY_EDID, seq + 1, QByteArrayLiteral("SAM-91c0")),
            ConfigToolClient::command(MANAGE_HDMI_PORT, seq + 2, le(qint32(WAIT_FIRST_PORT_CONNECTED))),
            ConfigToolClient::command(COMPATIBILITY_CHECK, seq + 3, le(qint32(1)))};
}

} // namespace

class TestServiceLanFlood : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void floodLeavesTheWatchdogRearmedOnTime()
    {
        QString error;
        QVERIFY2(privatenetwork::addWiredPort(QStringLiteral("enp1s0"), QStringLiteral("tool0"),
                                              QStringLiteral("10.1.0.1/24"), &error),
                 qPrintable(error));
        SimDevice sim;
        ApplicationPeer application;
        QVERIFY(application.isValid());
        ServiceProcess service(sim);
        service.programDirectory().writeAdvancedSettings(1, watchdogTimeoutSeconds);
        service.start();
        QVERIFY(service.waitForLogMessage(QStringLiteral("End"), 60000));
        QTRY_VERIFY_WITH_TIMEOUT(privatenetwork::udpPortBound(vesk::ports::configToolCommand), 30000);
        const qint64 rssBefore = processstatus::residentKiB(service.pid());

        std::atomic<bool> flooding{true};
        std::atomic<qint64> sent{0};
        std::unique_ptr<QThread> tool(QThread::create([&flooding, &sent] {
            QUdpSocket socket;
            QElapsedTimer pace;
            pace.start();
            quint32 seq = 1;
            while (flooding) {
                for (const QByteArray &datagram : commandCycle(seq)) {
                    if (socket.writeDatagram(datagram, player, vesk::ports::configToolCommand) == datagram.size())
                        ++sent;
                }
                seq += 4;
                // Held to the rate: ahead of it, the thread waits.
                while (flooding && sent * 1000 > pace.elapsed() * datagramsPerSecond)
                    QThread::msleep(1);
            }
        }));
        // However the test leaves, the flood ends before what it uses goes.
        const auto stopFlood = qScopeGuard([&flooding, &tool] {
            flooding = false;
            tool->wait();
        });
        const qint64 floodStartNs = monotonicNs();
        tool->start();

        // The application asks for the version twice a second; each request must be answered.
        QElapsedTimer flood;
        flood.start();
        qint64 slowestAnswerMs = 0;
        int answered = 0;
        while (flood.elapsed() < floodSeconds * 1000) {
            application.drain();
            QElapsedTimer answer;
            answer.start();
            QVERIFY(application.send(SocketMessageFormatCommand{GET_SERVICE_VERSION, {}}.toDatagram()));
            QVERIFY2(application.nextStartingWith(le(quint32(GET_SERVICE_VERSION)), patience::freezeMs),
                     "a version request went unanswered for 5 s");
            slowestAnswerMs = std::max(slowestAnswerMs, answer.elapsed());
            ++answered;
            QTest::qWait(500);
        }
        flooding = false;
        QVERIFY(tool->wait(30000));
        const qint64 floodEndNs = monotonicNs();
        const qint64 floodMs = (floodEndNs - floodStartNs) / 1000000;
        const qint64 rssAfter = processstatus::residentKiB(service.pid());

        // The watchdog never ran out, and each re-arm came on time.
        QCOMPARE(sim.state().value(QStringLiteral("wdt.expired")), QStringLiteral("0"));
        qint64 previousNs = floodStartNs;
        qint64 longestGapNs = 0;
        for (const SimCallRecord &call : sim.calls()) {
            if (call.function != QLatin1String("ReloadAndStartWdt") || call.monotonicNs < floodStartNs)
                continue;
            longestGapNs = std::max(longestGapNs, call.monotonicNs - previousNs);
            previousNs = call.monotonicNs;
        }
        longestGapNs = std::max(longestGapNs, floodEndNs - previousNs);
        const qint64 longestGapMs = longestGapNs / 1000000;

        const QStringList dropLines = service.logMessages().filter(
            QRegularExpression(QStringLiteral("^Dropped \\d+ P2P command")));
        qInfo("flood: %lld datagrams in %lld ms; re-arm every %d ms, longest gap %lld ms; %d version answers, slowest "
              "%lld ms; %d drop lines; RSS %lld kB before, %lld kB after",
              qint64(sent), floodMs, (watchdogTimeoutSeconds * 1000 * 2) / 5, longestGapMs, answered, slowestAnswerMs,
              int(dropLines.size()), rssBefore, rssAfter);
        // No re-arm came after the watchdog's time-out; how far past its period the flood
        // delays it on an idle machine is for bench/responsiveness to measure.
        QVERIFY2(longestGapMs < watchdogTimeoutSeconds * 1000, qPrintable(QString::number(longestGapMs)));
        // Drops are logged at a bounded rate (the first, then once a second at most), not once each.
        QVERIFY2(dropLines.size() <= floodMs / 1000 + 2, qPrintable(QString::number(dropLines.size())));

        QElapsedTimer stop;
        stop.start();
        service.sendSignal(SIGTERM);
        QVERIFY(service.waitForExit(30000));
        qInfo("SIGTERM after the flood: ended in %lld ms", stop.elapsed());
        QCOMPARE(service.exitCode(), 0);
    }
};

VESK_TEST_MAIN_IN_PRIVATE_NETWORK(TestServiceLanFlood)
#include "tst_servicelanflood.moc"
