// The monitoring application's main controller with its tray and advanced-settings
// controllers, driven through a double of the main window against a fake service
// in a private network namespace, on a platform with hardware LEDs and server
// monitoring: what it asks the service at start, the service-alive supervision,
// the advanced settings, the tray's lists, the notices it relays and the request
// it sends at quit.

#include "advancedsettings/advancedtabcontroller.h"
#include "applicationstorefiles.h"
#include "backbonetesting.h"
#include "core/applicationmetatypes.h"
#include "fakeservicepeer.h"
#include "hdmicec/hdmiceccontroller.h"
#include "logcapture.h"
#include "monitoredprogram.h"
#include "patience.h"
#include "protocol/ipcmessageid.h"
#include "protocol/ledrecords.h"
#include "protocol/listpayloads.h"
#include "servermonitorfixture.h"
#include "settings/xmlreadwritecontroller.h"
#include "settingssamples.h"
#include "vyxrecord.h"

#include <QDomDocument>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <memory>

using namespace backbonetesting;
using settingssamples::keyA;
using settingssamples::keyB;
using vyxrecord::pairing;

namespace {

data::XMLReadWriteController *store()
{
    return data::XMLReadWriteController::Inst();
}

QByteArray heartbeat(qint32 value)
{
    return notice(SERVICE_HEARTBEAT, le(quint32(value)));
}

QByteArray ledRequest(int byteNumber, int value)
{
    return le(INVOKE_LED_WMI_CALL) + le(12) + le(SET_UPDATE_LED_GROUP_ATTRIBUTE) + le(byteNumber) + le(value);
}

} // namespace

class TestAppWDTMain : public QObject
{
    Q_OBJECT

private:
    ServerMonitorFixture fixture;
    std::unique_ptr<FakeServicePeer> peer;
    std::unique_ptr<MainWindowDouble> window;
    wdt::WDTMain *main = nullptr;
    qint64 nowMs = 1000000; // the service-alive clock; it moves only when a test moves it
    QStringList startLines;
    QList<QByteArray> startRequests;

    QString advancedAttribute(const QString &name) const
    {
        QDomDocument document;
        document.setContent(fixture.directory().read(QStringLiteral("Advanced.settings.xml")));
        return document.documentElement().attribute(name);
    }

    // The window's calls without the requests noted between them.
    QStringList windowCalls() const
    {
        QStringList calls = window->lines();
        calls.removeIf([](const QString &line) { return line.startsWith(QStringLiteral("request ")); });
        return calls;
    }

    // The program's folder watch tells it of its own saves too, and the window shows the saved
    // settings again (both flags of the advanced settings, a file at a time): waits until every
    // save so far has been told.
    void waitForOwnSavesShown()
    {
        QTRY_VERIFY_WITH_TIMEOUT(main->sharedFilesWatch().isUpToDate(), patience::busyMachineMs);
    }

    // Waits until the service's heartbeat notice has been handled.
    void deliverHeartbeat(qint32 value)
    {
        QSignalSpy handled(main->getIPCMessageReceiver(), &ipc::IPCMessageReceiver::notifyServiceHeartBeatReceived);
        peer->sendDatagram(heartbeat(value));
        QVERIFY(handled.wait(patience::busyMachineMs));
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(inPrivateNamespace(), "binds the suite's fixed ports: run in a private network namespace");
        application::registerMetaTypes();
        installApplicationStoreFiles(fixture.directory(), true);
        store()->readSettingsFiles();
        ServerMonitorStruct server = ServerMonitorFixture::server(QStringLiteral("example.org"));
        server.monitoringEnabled = false; // listed, never checked
        store()->setXmlServerData({server});
        fixture.plugIn();

        peer = std::make_unique<FakeServicePeer>();
        QVERIFY(peer->isListening());
        ConfigVYXDetail device;
        device.ip = 0x0A000002;
        device.setKey(keyB);
        device.edidList = {"DELL P2419H"};
        peer->setDeviceList({device});
        peer->setSenderList({0x0A000003});

        window = std::make_unique<MainWindowDouble>();
        main = wdt::WDTMain::getInst();
        main->setServiceAliveClock([this] { return nowMs; });
        noteRequests(*window);
        window->startMonitoring(ServerMonitorFixture::fastTiming());
        startLines = window->lines();
        QVERIFY(peer->waitForRequests(6));
        startRequests = peer->requests().mid(0, 6);
    }

    // Each test starts once the window has shown the saves before it again.
    void init() { waitForOwnSavesShown(); }

    void cleanupTestCase()
    {
        window.reset();
        peer.reset();
    }

    void startUpRequestsInOrder()
    {
        QCOMPARE(commandsOf(startRequests),
                 (QList<quint32>{INVOKE_LED_WMI_CALL, ADVANCED_SETTING_CHANGE, GET_VYX_LIST, GET_HEARTBEAT_MONITOR_LIST,
                                 GET_HEARTBEAT_SENDER_LIST, GET_SERVICE_VERSION}));
        QCOMPARE(startRequests.at(0), ledRequest(LedByte::POWER_LED_A, PowerLed::ALL_APPLICATIONS_WELL));
        QCOMPARE(startRequests.at(1), le(ADVANCED_SETTING_CHANGE) + le(524) + advancedPayload(1, 1, 300));

        // Sent synchronously, each after what the window was shown before it; the
        // application's version reaches the tray before the service is asked for its own.
        QCOMPARE(startLines,
                 (QStringList{"request 50000005", "updateAppList", "showWDTSettingsChanged 1", "request 30000002",
                              "enableHardwareWDTChanged 1", "request 40000001", "request 40000003", "request 40000002",
                              QStringLiteral("updateApplicationVersionInfo ") + VESK_VERSION, "request 10000004"}));

        // The answers once the event loop runs; the answer to the first settings
        // request shows no message.
        QVERIFY(window->waitFor(QStringLiteral("updateServiceVersionInfo")));
        QTRY_COMPARE_WITH_TIMEOUT(window->linesStartingWith(QStringLiteral("onHeartBeatSenderListChange")),
                                  QStringList{"onHeartBeatSenderListChange a000003"}, patience::busyMachineMs);
        QCOMPARE(window->linesStartingWith(QStringLiteral("updateServiceVersionInfo")),
                 QStringList{QStringLiteral("updateServiceVersionInfo ") + QLatin1String(SERVICE_VERSION)});
        QCOMPARE(window->linesStartingWith(QStringLiteral("onVYXListAdd")),
                 QStringList{"onVYXListAdd a000002/" + QString::fromLatin1(keyB)});
        // The answer's watchdog flag, besides the start's and those of the settings shown again.
        waitForOwnSavesShown();
        const qsizetype shownAgain = window->linesStartingWith(QStringLiteral("showWDTSettingsChanged")).size() - 1;
        QCOMPARE(window->linesStartingWith(QStringLiteral("enableHardwareWDTChanged")),
                 QStringList(2 + shownAgain, QStringLiteral("enableHardwareWDTChanged 1")));
        QVERIFY(window->linesStartingWith(QStringLiteral("showMessageBox")).isEmpty());
        QCOMPARE(advancedAttribute(QStringLiteral("EnableWDT")), QStringLiteral("1"));

        // The server monitor's list reached the server table.
        QCOMPARE(main->getRemoteServerTableModel()->rowCount(), 1);
    }

    void serviceMissingAfterSixtySilentSeconds()
    {
        deliverHeartbeat(1);
        window->clear();
        nowMs += 60000;
        main->checkServiceHeartBeat();
        QVERIFY(windowCalls().isEmpty());

        // The 6-second check finds more than 60 s of silence.
        nowMs += 1000;
        QVERIFY(window->waitFor(QStringLiteral("onServiceHeartBeatMissing"), main->heartbeatCheckIntervalMs + 1000));
        // Raised again at every check while the silence lasts.
        const qsizetype raised = windowCalls().size();
        main->checkServiceHeartBeat();
        QCOMPARE(windowCalls().size(), raised + 1);
        QCOMPARE(windowCalls().last(), QStringLiteral("onServiceHeartBeatMissing"));

        // A notice starts the count again.
        deliverHeartbeat(1);
        window->clear();
        nowMs += 60000;
        main->checkServiceHeartBeat();
        QVERIFY(windowCalls().isEmpty());
        deliverHeartbeat(1);
    }

    void firstHeartbeatAfterServiceStartSendsPortLedsAgain()
    {
        // lo stands in as LAN#1 without servers routed over it: its LED was set green once.
        QTRY_VERIFY_WITH_TIMEOUT(peer->requests().contains(ledRequest(LedByte::LAN_PORT_1, LAN_ALL_REACHABLE)),
                                 patience::busyMachineMs);
        peer->clearRequests();
        QVERIFY(!peer->anyRequestWithin(300));

        deliverHeartbeat(1);
        QVERIFY(!peer->anyRequestWithin(300));

        // A service that (re)started is asked its version as well: it may be another one. The
        // window is cleared so that the wait below sees this answer, not the start's.
        window->clear();
        deliverHeartbeat(0);
        QVERIFY(peer->waitForRequests(2));
        QList<QByteArray> requests = peer->requests();
        std::sort(requests.begin(), requests.end());
        QList<QByteArray> expected{ledRequest(LedByte::LAN_PORT_1, LAN_ALL_REACHABLE), le(GET_SERVICE_VERSION) + le(0)};
        std::sort(expected.begin(), expected.end());
        QCOMPARE(requests, expected);
        // The answer reaches the tray here, not in a later test's window.
        QVERIFY(window->waitFor(QStringLiteral("updateServiceVersionInfo")));
    }

    void advancedSettingsSavedAndSent_data()
    {
        QTest::addColumn<bool>("showOnRestart");
        QTest::addColumn<bool>("hardwareWatchdog");
        QTest::addColumn<int>("answerEnabled");
        QTest::addColumn<int>("answerResult");
        QTest::addColumn<QString>("storedEnabled");
        QTest::addColumn<int>("messageBox");

        QTest::newRow("watchdog off, confirmed") << false << false << 0 << 1 << "0" << 1;
        // A confirmed answer stores the user's choice, whatever state it reports.
        QTest::newRow("watchdog on, confirmed while still reported off") << true << true << 0 << 1 << "1" << 1;
        QTest::newRow("refused: the service's state is kept") << true << false << 1 << 0 << "1" << 0;
        QTest::newRow("result 2 counts as failed") << false << true << 0 << 2 << "0" << 0;
    }

    void advancedSettingsSavedAndSent()
    {
        QFETCH(bool, showOnRestart);
        QFETCH(bool, hardwareWatchdog);
        QFETCH(int, answerEnabled);
        QFETCH(int, answerResult);
        peer->setAdvancedStatus({answerEnabled, showOnRestart, answerResult});
        peer->clearRequests();
        window->clear();
        const QString enabledBefore = advancedAttribute(QStringLiteral("EnableWDT"));

        Q_EMIT window->notifySaveButtonPressed(showOnRestart, hardwareWatchdog);
        // The show-on-restart flag is in the file before the service answers; the watchdog flag waits for it.
        QCOMPARE(advancedAttribute(QStringLiteral("AlwaysShow")), QString::number(showOnRestart));
        QCOMPARE(advancedAttribute(QStringLiteral("EnableWDT")), enabledBefore);
        QVERIFY(peer->waitForRequests(1));
        QCOMPARE(peer->requests().first(),
                 le(ADVANCED_SETTING_CHANGE) + le(524) + advancedPayload(showOnRestart, hardwareWatchdog, 300));

        QVERIFY(window->waitFor(QStringLiteral("showMessageBox")));
        QFETCH(QString, storedEnabled);
        QFETCH(int, messageBox);
        QCOMPARE(window->linesStartingWith(QStringLiteral("showMessageBox")),
                 QStringList{"showMessageBox " + QString::number(messageBox)});
        // The answer's watchdog flag once, besides the settings shown again after each save
        // (the file as it was then, whenever that was told): the window ends on the stored one.
        waitForOwnSavesShown();
        const QStringList shownAgain = window->linesStartingWith(QStringLiteral("showWDTSettingsChanged"));
        QCOMPARE(shownAgain,
                 QStringList(shownAgain.size(), "showWDTSettingsChanged " + QString::number(showOnRestart)));
        const QStringList enabled = window->linesStartingWith(QStringLiteral("enableHardwareWDTChanged"));
        QCOMPARE(enabled.size(), shownAgain.size() + 1);
        QCOMPARE(enabled.last(), "enableHardwareWDTChanged " + storedEnabled);
        QCOMPARE(advancedAttribute(QStringLiteral("EnableWDT")), storedEnabled);
        QCOMPARE(advancedAttribute(QStringLiteral("TimeOutValue")), QStringLiteral("300"));
    }

    void windowAndHdmiRequestsReachTheService()
    {
        peer->clearRequests();
        Q_EMIT window->notifyPlayerFailoverSettingChange(true);
        Q_EMIT window->notifyPlayerFailoverSettingChange(false);
        QVERIFY(peer->waitForRequests(2));
        QCOMPARE(peer->requests(), (QList<QByteArray>{le(PLAYER_FAILOVER_SETTING_CHANGE) + le(4) + le(1),
                                                      le(PLAYER_FAILOVER_SETTING_CHANGE) + le(4) + le(0)}));

        // The HDMI-CEC page's command travels to the service; its result comes back decoded.
        wmi_output_t result{};
        result.bytes[1] = 0x21;
        result.bytes[2] = 0x30;
        result.bytes[3] = 4;
        peer->setWmiOutput(201, result);
        peer->clearRequests();
        hdmicec::HDMICECController *hdmiCec = hdmicec::HDMICECController::getInst();
        QSignalSpy physical(hdmiCec, &hdmicec::HDMICECController::notfyPhysicalAddressChanged);
        hdmiCec->onInvokeWMICall(201, 2, 0);
        QVERIFY(physical.wait(patience::busyMachineMs));
        QCOMPARE(peer->requests(),
                 QList<QByteArray>{le(INVOKE_WMI_CALL) + le(8) + le(201) + QByteArray("\x02\0\0\0", 4)});
        QCOMPARE(physical.first().at(0).toString(), QStringLiteral("2.1.3.0"));
        QCOMPARE(hdmiCec->cecLogicalAddress(), 4);
    }

    void noticesReachTheWindow_data()
    {
        QTest::addColumn<QByteArray>("datagram");
        QTest::addColumn<QStringList>("shown");

        QTest::newRow("incorrect connection") << notice(INCORRECT_CONNECTION) << QStringList{"OnIncorrectConnection"};
        QTest::newRow("HDMI port message") << notice(MANAGE_HDMI_PORT, le(2)) << QStringList{"OnShowHDMIPortMessage 2"};
        QTest::newRow("paired info") << notice(
            PAIRED_INFO, listpayload::encodePairingList({pairing(0x0A000005, keyA, keyB, HEARTBEAT_ALIVE)}))
                                     << QStringList{"slotSetPairedInfo a000005/" + QString::fromLatin1(keyB) + "/1"};
        QTest::newRow("network down is not acted on") << notice(NETWORK_CONNECTION_DOWN) << QStringList{};
    }

    void noticesReachTheWindow()
    {
        QFETCH(QByteArray, datagram);
        QFETCH(QStringList, shown);
        window->clear();
        peer->sendDatagram(datagram);
        // A version answer behind it shows when the notice has been handled.
        peer->sendDatagram(notice(GET_SERVICE_VERSION, "9.9"));
        QVERIFY(window->waitFor(QStringLiteral("updateServiceVersionInfo 9.9")));
        const QStringList calls = windowCalls();
        QVERIFY2(calls == (shown << QStringLiteral("updateServiceVersionInfo 9.9")),
                 qPrintable(calls.join(QStringLiteral(" | "))));
    }

    void configurationToolStateIsRelayed()
    {
        QSignalSpy relayed(main, &wdt::WDTMain::notifyUpdateConfigToolState);
        peer->sendDatagram(notice(CONFIGURATION_STATE, le(8)));
        QVERIFY(relayed.wait(patience::busyMachineMs));
        QCOMPARE(relayed.first().at(0).toInt(), 8);
    }

    void trayListFollowsTheApplications()
    {
        MonitoredProgram program(MonitoredProgram::unique());
        QVERIFY(program.isValid());
        const QString line = "updateAppList " + program.name() + '/';
        window->clear();

        // What the window's add button leads to.
        main->getStatusModel()->onApplicationAdded(program.filePath());
        QCOMPARE(windowCalls(), QStringList{line + "NOT_RUNNING"});

        // A state change found by the monitor's threads reaches the tray.
        QVERIFY(program.start(QStringLiteral("run")) > 0);
        QTRY_VERIFY_WITH_TIMEOUT(windowCalls().contains(line + "RUNNING"), 10000);

        main->getStatusModel()->removeApp(0);
        QCOMPARE(windowCalls().last(), QStringLiteral("updateAppList"));
    }

    void trayListFollowsTheHeartbeatMonitor()
    {
        window->clear();
        const QList<PairedInfoStruct> pairs = {pairing(0x0A000005, keyA, keyB, HEARTBEAT_ALIVE),
                                               pairing(0x0A000006, keyB, keyA, HEARTBEAT_DOWN)};
        peer->sendDatagram(notice(GET_HEARTBEAT_MONITOR_LIST, listpayload::encodePairingList(pairs)));
        QVERIFY(window->waitFor(QStringLiteral("updateHeartBeatMonitorInfo")));
        const QString a = QString::fromLatin1(keyA);
        const QString b = QString::fromLatin1(keyB);
        QCOMPARE(windowCalls(), (QStringList{"onHeartBeatMonitorListChange a000005/" + b + "/1 a000006/" + a + "/0",
                                             "updateHeartBeatMonitorInfo a000005/" + a + "/1 a000006/" + b + "/0"}));

        // An empty list empties the tray's entries.
        window->clear();
        peer->sendDatagram(notice(GET_HEARTBEAT_MONITOR_LIST));
        QVERIFY(window->waitFor(QStringLiteral("updateHeartBeatMonitorInfo")));
        QCOMPARE(windowCalls(), (QStringList{"onHeartBeatMonitorListChange", "updateHeartBeatMonitorInfo"}));
    }

    void quitSendsTheDisableRequestWithTheSettings()
    {
        store()->setShowStartup(0);
        store()->setAdvanceSetting(1, 300);
        QVERIFY(store()->writeXML(XMLFileType::ADVANCED_SETTINGS));
        const QByteArray file = fixture.directory().read(QStringLiteral("Advanced.settings.xml"));
        peer->clearRequests();
        LogCapture log;

        main->TriggerCleanup();
        QVERIFY(peer->waitForRequests(1));
        QVERIFY(!QTest::qWaitFor([&] { return peer->requests().size() > 1; }, 300));
        const QByteArray datagram = peer->requests().first();
        QCOMPARE(datagram.size(), 532);
        QCOMPARE(datagram, le(DISABLE_WATCHDOG_TIMER) + le(524) + advancedPayload(0, 0, 300));
        QVERIFY(LogCapture::messages().contains(QStringLiteral("TriggerCleanup call send to service")));

        // The stored setting keeps the user's choice for the next start.
        const int *setting = store()->getAdvanceSetting();
        QCOMPARE((QList<int>{setting[0], setting[1], setting[2]}), (QList<int>{0, 1, 300}));
        QCOMPARE(fixture.directory().read(QStringLiteral("Advanced.settings.xml")), file);
    }
};

QTEST_GUILESS_MAIN(TestAppWDTMain)
#include "tst_appwdtmain.moc"
