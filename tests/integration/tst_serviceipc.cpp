// The service process answers the monitoring application over the local IPC:
// every request it handles, byte for byte, its notices, and malformed datagrams.

#include "advancedsettingpayload.h"
#include "applicationpeer.h"
#include "patience.h"
#include "serviceprocess.h"
#include "simdevice.h"
#include "wirebytes.h"

#include "protocol/ipcmessageid.h"
#include "protocol/socketmessageformat.h"

#include <QDomDocument>
#include <QElapsedTimer>
#include <QTest>

using wirebytes::le;

namespace {

// An empty payload gives a header-only datagram, which is what most requests here send.
QByteArray request(quint32 command, const QByteArray &payload = QByteArray())
{
    return SocketMessageFormatCommand{command, payload}.toDatagram();
}

// The next datagram that is not a service-alive notice.
std::optional<QByteArray> nextReply(ApplicationPeer &peer, int timeoutMs = patience::busyMachineMs)
{
    // Heartbeat notices arrive once a second whatever the test does, so they are skipped. Each
    // wait gets only the time that is left, so the whole search stays within timeoutMs.
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < timeoutMs) {
        const std::optional<QByteArray> datagram = peer.next(int(timeoutMs - clock.elapsed()));
        // A wait that ran out ends the search at once; no other reply can arrive in the time left.
        if (!datagram)
            return std::nullopt;
        if (!datagram->startsWith(le(SERVICE_HEARTBEAT)))
            return datagram;
    }
    return std::nullopt;
}

// Proves that requests went unanswered: this returns true only if the whole period passes with
// nothing but heartbeats, so it always waits the full timeoutMs unless something else arrives.
bool onlyHeartbeatsFor(ApplicationPeer &peer, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < timeoutMs) {
        const std::optional<QByteArray> datagram = peer.next(int(timeoutMs - clock.elapsed()));
        // An empty wait does not end the loop; only the clock does.
        if (datagram && !datagram->startsWith(le(SERVICE_HEARTBEAT)))
            return false;
    }
    return true;
}

} // namespace

// The members are held on the heap so initTestCase can order them: the peer is bound before the
// service starts, so it catches the first notice, and cleanupTestCase stops the service only if it
// was created.
class TestServiceIpc : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<SimDevice> sim;
    std::unique_ptr<ServiceProcess> service;
    std::unique_ptr<ApplicationPeer> peer;

private Q_SLOTS:
    void initTestCase()
    {
        sim = std::make_unique<SimDevice>();
        peer = std::make_unique<ApplicationPeer>();
        QVERIFY(peer->isValid());
        service = std::make_unique<ServiceProcess>(*sim);
        // Watchdog enabled with timeout 60: the state the watchdog slots change from and then
        // restore.
        service->programDirectory().writeAdvancedSettings(1, 60);
        service->start();
        QVERIFY(service->waitForLogMessage(QStringLiteral("End")));
    }

    void cleanupTestCase()
    {
        if (service) {
            QCOMPARE(service->control(QStringLiteral("-t")), 0);
            QVERIFY(service->waitForExit());
        }
    }

    void heartbeatNoticesStartWithZero()
    {
        // The first notice went out before this test could listen for it only if
        // it arrived already; the peer was bound before the service started.
        QList<QByteArray> notices;
        QList<qint64> arrivals;
        while (notices.size() < 3) {
            const std::optional<QByteArray> datagram = peer->next();
            // If a wait runs out, fewer than three notices are collected and the count check
            // fails.
            if (!datagram)
                break;
            if (datagram->startsWith(le(SERVICE_HEARTBEAT))) {
                notices.append(*datagram);
                arrivals.append(peer->lastArrivalMs());
            }
        }
        QCOMPARE(notices.size(), 3);
        // Each notice is the command, status 1, payload size 4, then a 4-byte value: 0 in the
        // first notice and 1 after it.
        QCOMPARE(notices.at(0), le(SERVICE_HEARTBEAT) + le(1) + le(4) + le(0));
        QCOMPARE(notices.at(1), le(SERVICE_HEARTBEAT) + le(1) + le(4) + le(1));
        QCOMPARE(notices.at(2), le(SERVICE_HEARTBEAT) + le(1) + le(4) + le(1));
        // A notice a second: never sooner, and no freeze between two. How near the second they
        // come on an idle machine is for bench/responsiveness to measure.
        const qint64 gap = arrivals.at(2) - arrivals.at(1);
        qInfo("service notices %lld ms apart", gap);
        // 800 ms leaves 200 ms of slack below the one-second period for scheduling.
        QVERIFY2(gap > 800 && gap < patience::freezeMs, qPrintable(QString::number(gap)));
    }

    void versionReply()
    {
        peer->drain();
        QVERIFY(peer->send(request(GET_SERVICE_VERSION)));
        const auto reply = nextReply(*peer);
        QVERIFY(reply);
        // sizeof counts the terminating NUL, so the size is the text length: a 5-character version
        // gives le(5) followed by its 5 bytes.
        QCOMPARE(*reply, le(GET_SERVICE_VERSION) + le(1) + le(sizeof(VESK_VERSION) - 1) + QByteArray(VESK_VERSION));
    }

    void advancedSettingChangesTheWatchdog()
    {
        peer->drain();
        // The arguments are show-at-start-up 0, watchdog on, timeout 30, and the application path.
        QVERIFY(peer->send(request(ADVANCED_SETTING_CHANGE, advancedSettingPayload(0, 1, 30, "/opt/vesk/app"))));
        const auto reply = nextReply(*peer);
        QVERIFY(reply);
        // status = result; the status record tells the watchdog state after the change.
        QCOMPARE(*reply, le(ADVANCED_SETTING_CHANGE) + le(1) + le(12) + le(1) + le(0) + le(1));
        // Polled, because the reply can come before the simulated watchdog is reprogrammed.
        QTRY_COMPARE_WITH_TIMEOUT(sim->state().value(QStringLiteral("wdt.timeout")), QStringLiteral("30"),
                                  patience::busyMachineMs);
        QCOMPARE(sim->state().value(QStringLiteral("wdt.armed")), QStringLiteral("1"));

        QDomDocument document;
        // The change is also stored, so the settings file must carry the new attributes.
        QVERIFY(document.setContent(service->programDirectory().read(QStringLiteral("Advanced.settings.xml"))));
        const QDomElement root = document.documentElement();
        QCOMPARE(root.attribute(QStringLiteral("EnableWDT")), QStringLiteral("1"));
        QCOMPARE(root.attribute(QStringLiteral("TimeOutValue")), QStringLiteral("30"));
        QCOMPARE(root.attribute(QStringLiteral("ApplicationPath")), QStringLiteral("/opt/vesk/app"));

        // Switching the watchdog off is reported as off.
        QVERIFY(peer->send(request(ADVANCED_SETTING_CHANGE, advancedSettingPayload(1, 0, 30, "/opt/vesk/app"))));
        const auto off = nextReply(*peer);
        QVERIFY(off);
        // Watchdog 0, show-at-start-up 1, result 1.
        QCOMPARE(*off, le(ADVANCED_SETTING_CHANGE) + le(1) + le(12) + le(0) + le(1) + le(1));
        QTRY_COMPARE_WITH_TIMEOUT(sim->state().value(QStringLiteral("wdt.armed")), QStringLiteral("0"),
                                  patience::busyMachineMs);

        // Back to enabled with timeout 60, the starting state, for the slots that follow.
        QVERIFY(peer->send(request(ADVANCED_SETTING_CHANGE, advancedSettingPayload(1, 1, 60, "/opt/vesk/app"))));
        QVERIFY(nextReply(*peer));
        QTRY_COMPARE_WITH_TIMEOUT(sim->state().value(QStringLiteral("wdt.armed")), QStringLiteral("1"),
                                  patience::busyMachineMs);
    }

    void disableRequestStopsWithoutStoring()
    {
        const QByteArray before = service->programDirectory().read(QStringLiteral("Advanced.settings.xml"));
        peer->drain();
        // This command takes the same payload as a settings change but only stops the watchdog: it
        // sends no reply, and the file keeps its bytes.
        QVERIFY(peer->send(request(DISABLE_WATCHDOG_TIMER, advancedSettingPayload(1, 0, 60, "/opt/vesk/app"))));
        QTRY_COMPARE_WITH_TIMEOUT(sim->state().value(QStringLiteral("wdt.armed")), QStringLiteral("0"),
                                  patience::busyMachineMs);
        QVERIFY(onlyHeartbeatsFor(*peer, 1000));
        QCOMPARE(service->programDirectory().read(QStringLiteral("Advanced.settings.xml")), before);
    }

    void listsAndSilentRequests()
    {
        peer->drain();
        QVERIFY(peer->send(request(GET_VYX_LIST)));
        const auto devices = nextReply(*peer);
        QVERIFY(devices);
        // Status 1, size 4, and a single value of 0.
        QCOMPARE(*devices, le(GET_VYX_LIST) + le(1) + le(4) + le(0));

        // Answered by nobody: the monitor list comes only when the heartbeat controller
        // publishes it; unknown and reserved ids are dropped.
        for (quint32 id : {quint32(GET_HEARTBEAT_MONITOR_LIST), quint32(FETCH_PRIMARY_DISPLAY_DEVICE), 0x12345678u,
                           quint32(MANAGE_HDMI_PORT)})
            QVERIFY(peer->send(request(id, le(1))));
        // Any reply to one of the four requests within 1.5 s fails the test.
        QVERIFY(onlyHeartbeatsFor(*peer, 1500));
    }

    void malformedDatagramsAreDropped()
    {
        peer->drain();
        // Each entry breaks the framing in its own way: empty, shorter than a command id, a size
        // far beyond the data, size 10 with only 5 bytes, an advanced change shorter than its
        // handler reads, and a failover change with a 2-byte payload.
        const QList<QByteArray> malformed = {
            QByteArray(),
            QByteArray("\x04\x00\x00", 3),
            le(GET_SERVICE_VERSION) + le(0xFFFFFFFF),
            le(GET_SERVICE_VERSION) + le(10) + QByteArray("short"),
            le(ADVANCED_SETTING_CHANGE) + le(12) + le(1) + le(1) + le(1), // shorter than the 524 the handler reads
            le(PLAYER_FAILOVER_SETTING_CHANGE) + le(2) + QByteArray("\x01\x00", 2),
        };
        for (const QByteArray &datagram : malformed)
            QVERIFY(peer->send(datagram));
        QVERIFY(onlyHeartbeatsFor(*peer, 1000));
        // The service must outlive all of them and still answer a valid request afterwards.
        QVERIFY(service->isRunning());
        QVERIFY(peer->send(request(GET_SERVICE_VERSION)));
        QVERIFY(nextReply(*peer));
    }

    void burstsAreAnsweredWhole()
    {
        // Bursts small enough for a socket buffer: every request gets one whole reply.
        peer->drain();
        // 400 requests in all; each burst's replies are read before the next burst is sent, so no
        // more than 40 are ever waiting.
        constexpr int bursts = 10;
        constexpr int burstSize = 40;
        int replies = 0;
        for (int b = 0; b < bursts; ++b) {
            for (int i = 0; i < burstSize; ++i)
                QVERIFY(peer->send(request(GET_SERVICE_VERSION)));
            for (int i = 0; i < burstSize; ++i) {
                const auto reply = nextReply(*peer);
                QVERIFY(reply);
                // A split or merged reply would fail this byte-for-byte comparison.
                QCOMPARE(*reply,
                         le(GET_SERVICE_VERSION) + le(1) + le(sizeof(VESK_VERSION) - 1) + QByteArray(VESK_VERSION));
                ++replies;
            }
        }
        QCOMPARE(replies, bursts * burstSize);
    }
};

QTEST_GUILESS_MAIN(TestServiceIpc)
#include "tst_serviceipc.moc"
