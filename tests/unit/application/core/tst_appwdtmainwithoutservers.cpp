// The main controller on a platform without hardware LEDs and without server
// monitoring: the window hands over only the application monitor. Against a
// fake service in a private network namespace.

#include "applicationstorefiles.h"
#include "backbonetesting.h"
#include "core/applicationmetatypes.h"
#include "fakeservicepeer.h"
#include "logcapture.h"
#include "patience.h"
#include "programdirectory.h"
#include "protocol/ipcmessageid.h"
#include "settings/xmlreadwritecontroller.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace backbonetesting;

// The slots run in order against one started controller, so the peer's request record, the
// window's lines and nowMs carry over; each test clears or advances what it checks before acting.
class TestAppWDTMainWithoutServers : public QObject
{
    Q_OBJECT

private:
    ProgramDirectory programDirectory;
    std::unique_ptr<FakeServicePeer> peer;
    std::unique_ptr<MainWindowDouble> window;
    wdt::WDTMain *main = nullptr;
    // The service-alive clock read through setServiceAliveClock; only the tests move it, so the
    // 60-second supervision depends on the numbers added below, not on real time.
    qint64 nowMs = 5000000;
    QStringList startLines;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(inPrivateNamespace(), "binds the suite's fixed ports: run in a private network namespace");
        application::registerMetaTypes();
        installApplicationStoreFiles(programDirectory, false);
        data::XMLReadWriteController::setProgramDirectory(programDirectory.path());
        data::XMLReadWriteController *store = data::XMLReadWriteController::Inst();
        // A server with only a name is stored, yet serverListIsNotPublished expects an empty
        // server table: without server-monitor timing the list is not handed over.
        ServerMonitorStruct server;
        server.serverName = QStringLiteral("example.org");
        store->setXmlServerData({server});

        peer = std::make_unique<FakeServicePeer>();
        QVERIFY(peer->isListening());
        window = std::make_unique<MainWindowDouble>();
        main = wdt::WDTMain::getInst();
        main->setServiceAliveClock([this] { return nowMs; });
        noteRequests(*window);
        // With std::nullopt the start sends no LED request; the lines are kept right away because
        // requests are noted synchronously, in sequence with the window's calls.
        window->startMonitoring(std::nullopt);
        startLines = window->lines();
    }

    void cleanupTestCase()
    {
        window.reset();
        peer.reset();
    }

    void startsWithTheAdvancedSettings()
    {
        QVERIFY(peer->waitForRequests(5));
        // The 300 ms wait shows no sixth request follows, unlike the platform with LEDs, which
        // also sends an LED request first.
        QVERIFY(!QTest::qWaitFor([&] { return peer->requests().size() > 5; }, 300));
        QCOMPARE(commandsOf(peer->requests()),
                 (QList<quint32>{ADVANCED_SETTING_CHANGE, GET_VYX_LIST, GET_HEARTBEAT_MONITOR_LIST,
                                 GET_HEARTBEAT_SENDER_LIST, GET_SERVICE_VERSION}));
        QCOMPARE(startLines,
                 (QStringList{"updateAppList", "showWDTSettingsChanged 1", "request 30000002",
                              "enableHardwareWDTChanged 1", "request 40000001", "request 40000003", "request 40000002",
                              QStringLiteral("updateApplicationVersionInfo ") + VESK_VERSION, "request 10000004"}));
    }

    void serverListIsNotPublished()
    {
        // Waiting for the version answer first means the start's answers have been handled before
        // the rows are counted.
        QVERIFY(window->waitFor(QStringLiteral("updateServiceVersionInfo")));
        QCOMPARE(main->getRemoteServerTableModel()->rowCount(), 0);
    }

    void firstHeartbeatRestartsTheCount_data()
    {
        QTest::addColumn<qint32>("value");
        QTest::addColumn<bool>("first");
        // A heartbeat value of 0 marks the first one after a service start: it resets the network
        // flags and asks the service its version.
        QTest::newRow("first after a service start") << 0 << true;
        QTest::newRow("ordinary") << 1 << false;
    }

    void firstHeartbeatRestartsTheCount()
    {
        QFETCH(qint32, value);
        QFETCH(bool, first);
        LogCapture log;
        peer->clearRequests();
        // The clock moves before the heartbeat, so the notice itself must restart the count; from
        // there 59 s is silent but allowed, and 59 + 2 = 61 s exceeds 60 s, raising exactly one
        // missing call.
        nowMs += 59000;
        QSignalSpy handled(main->getIPCMessageReceiver(), &ipc::IPCMessageReceiver::notifyServiceHeartBeatReceived);
        peer->sendDatagram(notice(SERVICE_HEARTBEAT, le(quint32(value))));
        QVERIFY(handled.wait(patience::busyMachineMs));
        QCOMPARE(LogCapture::messages().contains(QStringLiteral("All network status flag are reseted")), first);

        // Cleared after the heartbeat so only the checks' calls remain.
        window->clear();
        nowMs += 59000;
        main->checkServiceHeartBeat();
        QVERIFY(window->lines().isEmpty());
        nowMs += 2000;
        main->checkServiceHeartBeat();
        QCOMPARE(window->lines(), QStringList{"onServiceHeartBeatMissing"});
        // Without a server monitor nothing is sent for the port LEDs; a service that has just
        // started is asked its version, and nothing else.
        if (first)
            QVERIFY(peer->waitForRequests(1));
        // The fixed wait lets any stray request arrive before the record is compared.
        QTest::qWait(300);
        QCOMPARE(commandsOf(peer->requests()), first ? QList<quint32>{GET_SERVICE_VERSION} : QList<quint32>());
    }
};

QTEST_GUILESS_MAIN(TestAppWDTMainWithoutServers)
#include "tst_appwdtmainwithoutservers.moc"
