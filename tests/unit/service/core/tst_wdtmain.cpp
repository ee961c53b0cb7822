// The main controller built in-process on a simulated player (the WMI worker's pace
// shortened): which objects and numbered connections exist on a platform with and
// without player failover; the local IPC and the configuration tool's commands answer
// through them, firmware calls included; an interrupted port check resumes at start;
// taking the service down ends the endpoint's thread first and frees its ports.
// The singletons of player failover outlive a build (as they outlive the main controller
// in the service) and keep the first build's WMI controller, so announcements are
// looked at in the first build only.

#include "applicationpeer.h"
#include "configtoolclient.h"
#include "core/wdtmain.h"
#include "failover/deviceidentity.h"
#include "hdmi/hdmiportmanager.h"
#include "heartbeat/heartbeatcontroller.h"
#include "messagecapture.h"
#include "multicast/multicastmessagecontroller.h"
#include "multicastlink.h"
#include "multicastlistener.h"
#include "network/vyxipaddress.h"
#include "patience.h"
#include "privatenetwork.h"
#include "programdirectory.h"
#include "protocol/configurationstates.h"
#include "protocol/ipcmessageid.h"
#include "protocol/listpayloads.h"
#include "protocol/metatypes.h"
#include "protocol/multicastannouncement.h"
#include "protocol/socketmessageformat.h"
#include "protocol/vyxuid.h"
#include "settings/xmlreadwritecontrollerbase.h"
#include "simdevice.h"
#include "wirebytes.h"
#include "wmi/vyxwmimethods.h"
#include "wmi/wmicontroller.h"

#include <QDomDocument>
#include <QPointer>
#include <QRegularExpression>
#include <QTest>

#include <memory>

namespace {

using wirebytes::le;

// The numbered wiring of the service and the type of each connection. 34 to 48 exist
// only on failover-capable platforms; 52 is the watchdog's re-arm after a failed reboot;
// 53 and 55 to 57, failover-capable only, carry the configuration tools' commands on to their
// work and to the tool presence, the end of a quiet run and the tools the player announces;
// 54 answers a player-failover change.
// There is no 21: the firmware controller takes the failover's verdict without the device list.
QMap<int, Qt::ConnectionType> expectedWiring(bool failover)
{
    const QList<int> direct = {2, 18, 19, 25, 26, 31, 32, 33, 34, 35, 36, 38, 39, 44, 45, 49, 53, 56, 57};
    QMap<int, Qt::ConnectionType> wiring;
    for (int number = 1; number <= src::WDTMain::toolRecordConnection; ++number) {
        if (number == 21 || (!failover && ((number >= 34 && number <= 48) || number == 53 || number >= 55)))
            continue;
        wiring.insert(number, number == 51              ? Qt::QueuedConnection
                              : direct.contains(number) ? Qt::DirectConnection
                                                        : Qt::AutoConnection);
    }
    return wiring;
}

QString deviceStateAttribute(const ProgramDirectory &dir, const QString &name)
{
    QDomDocument document;
    document.setContent(dir.read(QStringLiteral("VyxState.settings.xml")));
    return document.documentElement().attribute(name);
}

QByteArray notice(quint32 command, const QByteArray &payload)
{
    return le(command) + le(1) + le(quint32(payload.size())) + payload;
}

// The service built on its own simulated device and program folder, taken down at the end.
struct ServiceBuild {
    explicit ServiceBuild(const QByteArray &biosVersion = QByteArray())
    {
        if (!biosVersion.isEmpty())
            sim.setBiosVersion(biosVersion);
        dir.installFactoryCopies({QStringLiteral("Advanced.settings.xml"), QStringLiteral("VyxPlayerFailover.xml")});
        dataB::XMLReadWriteControllerbase::Inst()->setProgramDirectory(dir.path());
    }
    // The WMI device is closed with its last controller; the next build opens it afresh.
    ~ServiceBuild()
    {
        delete src::WDTMain::existingInst();
        WmiC::WmiController::m_pInstance.reset();
        VyxWmiMethods::m_pInstance.reset();
    }

    src::WDTMain *build()
    {
        WmiC::WmiTiming fast;
        // Slow enough that the first hot-plug results come after the wiring, as at the real pace.
        fast.callInterval = std::chrono::milliseconds(200);
        WmiC::WmiController::m_pInstance = std::make_shared<WmiC::WmiController>(VyxWmiMethods::Instance(), fast);
        return src::WDTMain::getInst();
    }

    SimDevice sim;
    ProgramDirectory dir;
};

int ledByte(const SimDevice &sim, int offset)
{
    const QByteArray leds = QByteArray::fromHex(sim.state().value(QStringLiteral("leds")).toLatin1());
    return offset < leds.size() ? int(quint8(leds.at(offset))) : -1;
}

} // namespace

class TestWDTMain : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        protocol::registerMetaTypes();
        QString error;
        QVERIFY2(multicastlink::setUp(&error), qPrintable(error)); // the player's LAN port
    }

    void buildsAndWiresTheService()
    {
        ServiceBuild service;
        SimDevice &sim = service.sim;
        ProgramDirectory &dir = service.dir;
        src::WDTMain *main = service.build();
        QVERIFY(main->getPlatformCapability());
        QVERIFY(main->getDriverAvailability());
        QCOMPARE(main->madeConnections(), expectedWiring(true));
        QVERIFY(main->getHdmiPortManager());
        MulticastListener lan;

        // Through connections 1, 7 and 2: the version request is answered.
        ApplicationPeer peer;
        QVERIFY(peer.isValid());
        QVERIFY(peer.send(SocketMessageFormatCommand{GET_SERVICE_VERSION, {}}.toDatagram()));
        bool answered = false;
        for (int i = 0; i < 5 && !answered; ++i) {
            const auto datagram = peer.next();
            QVERIFY(datagram);
            const auto reply = SocketMessageFormatResponse::fromDatagram(*datagram);
            QVERIFY(reply);
            answered = reply->command == qint32(GET_SERVICE_VERSION); // heartbeat notices may come first
            if (answered)
                QCOMPARE(reply->data, QByteArray(VESK_VERSION));
        }
        QVERIFY(answered);

        // Through 16, the worker, 18, 19 and 2: a firmware call of the application.
        WmiCallPayload call;
        call.methodId = GET_SYSTEM_HDMI_PORT_PROPERTY_ID;
        call.args = {1, 0, 0, 0};
        QVERIFY(peer.send(SocketMessageFormatCommand{INVOKE_WMI_CALL, wire::toBytes(call)}.toDatagram()));
        const auto datagram = peer.nextStartingWith(wirebytes::le(INVOKE_WMI_CALL), 5000);
        QVERIFY(datagram);
        const auto result = SocketMessageFormatResponse::fromDatagram(*datagram);
        QVERIFY(result);
        QCOMPARE(result->status, 1);
        const auto payload = wire::fromBytes<WmiResultPayload>(result->data);
        QVERIFY(payload && result->data.size() == 260);
        QCOMPARE(payload->methodId, qint32(GET_SYSTEM_HDMI_PORT_PROPERTY_ID));
        QCOMPARE(int(payload->output.bytes[0]), 0);
        QCOMPARE(int(payload->output.bytes[2]), 1); // only the first port has a display

        // Through 17: an LED request reaches the simulated LEDs.
        LedCallPayload led;
        led.byteNumber = LedByte::LAN_PORT_2;
        led.value = LAN_SERVERS_DISAGREE;
        QVERIFY(peer.send(SocketMessageFormatCommand{INVOKE_LED_WMI_CALL, wire::toBytes(led)}.toDatagram()));
        QTRY_COMPARE_WITH_TIMEOUT(ledByte(sim, LedByte::LAN_PORT_2), int(LAN_SERVERS_DISAGREE),
                                  patience::busyMachineMs);

        // Through 51: once the firmware reported the ports, this device heads the device
        // list, the application gets that list, and the player announces itself.
        multicast::MulticastMessageController *multicastController = multicast::MulticastMessageController::getInst();
        QTRY_COMPARE_WITH_TIMEOUT(multicastController->getVyxList().size(), 1, patience::busyMachineMs);
        const ConfigVYXDetail own = multicastController->getVyxList().first();
        QCOMPARE(own.keyText(), ownVyxUid());
        QCOMPARE(own.hostNameText(), playerfailover::deviceidentity::ownHostName());
        QCOMPARE(own.ip, playerfailover::VYXIPAddress().getIP());
        QVERIFY(own.ip != 0);
        QCOMPARE(own.portsConnected, 1);
        QCOMPARE(own.displayMode, 1);
        QVERIFY(peer.send(SocketMessageFormatCommand{GET_VYX_LIST, {}}.toDatagram()));
        const auto listReply = peer.nextStartingWith(wirebytes::le(GET_VYX_LIST), 2000);
        QVERIFY(listReply);
        const auto devices = listpayload::decodeDeviceList(SocketMessageFormatResponse::fromDatagram(*listReply)->data);
        QVERIFY(devices && devices->size() == 1);
        QCOMPARE(devices->first().keyText(), own.keyText());
        QCOMPARE(devices->first().ip, own.ip);
        QTRY_VERIFY_WITH_TIMEOUT(!lan.types().isEmpty(), patience::busyMachineMs);
        const auto announced = announcement::decodeDevice(lan.heard().first().data);
        QVERIFY(announced);
        QCOMPARE(announced->keyText(), own.keyText());
        QCOMPARE(announced->ip, own.ip);

        // Through 29 and 30: another player showing this device's display is reported to the application.
        Q_EMIT multicastController->IncorrectConnection();
        const auto incorrect = peer.nextStartingWith(wirebytes::le(INCORRECT_CONNECTION), 2000);
        QVERIFY(incorrect);
        QCOMPARE(*incorrect,
                 wirebytes::le(INCORRECT_CONNECTION) + wirebytes::le(1) + wirebytes::le(4) + wirebytes::le(1));

        // Through 46, 54 and 48: the application switches player failover on; it is stored and
        // answered so, heartbeat monitoring starts and the device list starts again from this device.
        heartbeat::HeartBeatController *heartbeat = heartbeat::HeartBeatController::getInst();
        QVERIFY(!heartbeat->isInitialised());
        QVERIFY(peer.send(SocketMessageFormatCommand{PLAYER_FAILOVER_SETTING_CHANGE, wirebytes::le(1)}.toDatagram()));
        const auto stored = peer.nextStartingWith(wirebytes::le(PLAYER_FAILOVER_SETTING_CHANGE), 2000);
        QVERIFY(stored);
        QCOMPARE(*stored, notice(PLAYER_FAILOVER_SETTING_CHANGE, wirebytes::le(1)));
        QVERIFY(heartbeat->isInitialised());
        QVERIFY(dir.read(QStringLiteral("Advanced.settings.xml")).contains("PlayerFailOverValue=\"1\""));
        QCOMPARE(multicastController->getVyxList().size(), 1);

        // Through 15, 13 and 6: the heartbeat sender list, empty without a pairing.
        QVERIFY(peer.send(SocketMessageFormatCommand{GET_HEARTBEAT_SENDER_LIST, {}}.toDatagram()));
        const auto senders = peer.nextStartingWith(wirebytes::le(GET_HEARTBEAT_SENDER_LIST), 2000);
        QVERIFY(senders);
        QCOMPARE(SocketMessageFormatResponse::fromDatagram(*senders)->data, listpayload::encodeAddressList({}));

        // Through 14 and 5, 27 and 28, 24: what the heartbeat controller reports reaches the
        // application and LED C.
        PairedInfoStruct watched;
        watched.ip = QHostAddress(multicastlink::secondAddress).toIPv4Address();
        watched.status = HEARTBEAT_ALIVE;
        watched.setSelfKey("fedcba9876543210fedcba9876543210");
        heartbeat->setHeartBeatMonitoringIPlist({watched});
        const auto monitored = peer.nextStartingWith(wirebytes::le(GET_HEARTBEAT_MONITOR_LIST), 2000);
        QVERIFY(monitored);
        QCOMPARE(SocketMessageFormatResponse::fromDatagram(*monitored)->data,
                 listpayload::encodePairingList({watched}));
        heartbeat->setHeartBeatMonitoringIPlist({});
        Q_EMIT heartbeat->notifyNetworkConnectionDown();
        QVERIFY(peer.nextStartingWith(wirebytes::le(NETWORK_CONNECTION_DOWN), patience::busyMachineMs));
        heartbeat->invokeHeartBeatAmberColor(LED_AMBER);
        QTRY_COMPARE_WITH_TIMEOUT(ledByte(sim, LedByte::HEARTBEAT_LED_C), int(LED_AMBER), patience::busyMachineMs);

        // The hot-plug polls follow the simulated display: its loss turns LED C red.
        QTRY_COMPARE_WITH_TIMEOUT(WmiC::WmiController::getInst()->getCurrentVyx().portsConnected, 1,
                                  patience::busyMachineMs);
        QCOMPARE(sim.simctl({QStringLiteral("unplug"), QStringLiteral("1")}), 0);
        QTRY_COMPARE_WITH_TIMEOUT(ledByte(sim, LedByte::HEARTBEAT_LED_C), int(LED_RED), patience::busyMachineMs);
        QCOMPARE(WmiC::WmiController::getInst()->getCurrentVyx().portsConnected, 0);

        // Taking the service down ends the endpoint's thread (freeing 9088), deletes the port
        // manager, stops the heartbeat thread before the receiver goes, stops the watchdog
        // and releases the local port and the heartbeat port.
        QVERIFY(privatenetwork::udpPortBound(vesk::ports::configToolCommand));
        QVERIFY(privatenetwork::udpPortBound(vesk::ports::heartbeat));
        QCOMPARE(sim.state().value(QStringLiteral("wdt.armed")), QStringLiteral("1"));
        const QPointer<HDMIPortManager> ports = main->getHdmiPortManager();
        delete main;
        QVERIFY(ports.isNull());
        QVERIFY(!privatenetwork::udpPortBound(vesk::ports::configToolCommand));
        QVERIFY(!privatenetwork::udpPortBound(vesk::ports::serviceIpc));
        QVERIFY(!privatenetwork::udpPortBound(vesk::ports::heartbeat));
        QCOMPARE(sim.state().value(QStringLiteral("wdt.armed")), QStringLiteral("0"));
        peer.drain();
        QVERIFY(peer.silentFor(1500));
        QVERIFY(!src::WDTMain::existingInst());
    }

    // The tool's commands through connections 34 to 43, 45, 47 and 50 to the real port
    // manager, multicast controller and local application.
    void configurationToolCommandsTakeEffect()
    {
        ServiceBuild service;
        service.build();
        const QHostAddress player(multicastlink::firstAddress);
        ApplicationPeer application;
        ConfigToolClient tool;
        MulticastListener lan;
        QVERIFY(application.isValid() && tool.isValid());
        QTRY_VERIFY_WITH_TIMEOUT(privatenetwork::udpPortBound(vesk::ports::configToolCommand), patience::busyMachineMs);
        const auto nextNotice = [&](quint32 command) {
            return application.nextStartingWith(le(command), 5000).value_or("none");
        };

        // State 8: acknowledged (34, 36), the run starts on the player (43) and the
        // application is told (39); player failover is switched on in the file.
        auto ack = tool.request(player, CONFIGURATION_STATE, le(TOOL_STARTED));
        QVERIFY(ack);
        QCOMPARE(ack->playerAddress, playerfailover::VYXIPAddress().getIP());
        QCOMPARE(nextNotice(CONFIGURATION_STATE), notice(CONFIGURATION_STATE, le(TOOL_STARTED)));
        QTRY_VERIFY_WITH_TIMEOUT(
            service.dir.read(QStringLiteral("Advanced.settings.xml")).contains("PlayerFailOverValue=\"1\""),
            patience::busyMachineMs);
        QTRY_COMPARE_WITH_TIMEOUT(deviceStateAttribute(service.dir, QStringLiteral("ConfigStatus")),
                                  QStringLiteral("1"), patience::busyMachineMs);

        // A port action: the 24-byte acknowledgement (35), the forward (31), the check in
        // the port manager (37) finds the first port cabled and sends instruction 6 (38, 49).
        ack = tool.request(player, MANAGE_HDMI_PORT, le(WAIT_FIRST_PORT_CONNECTED));
        QVERIFY(ack);
        QCOMPARE(ack->datagram.size(), 24);
        QCOMPARE(nextNotice(MANAGE_HDMI_PORT), notice(MANAGE_HDMI_PORT, le(WAIT_FIRST_PORT_CONNECTED)));
        QCOMPARE(nextNotice(MANAGE_HDMI_PORT), notice(MANAGE_HDMI_PORT, le(TOOL_STOPPING)));
        QTRY_COMPARE_WITH_TIMEOUT(deviceStateAttribute(service.dir, QStringLiteral("CurrentVyxDisplayState")),
                                  QString::number(TOOL_STOPPING), patience::busyMachineMs);

        // The primary display identifier (40) reaches the firmware side and the announcement.
        QVERIFY(tool.request(player, PRIMARY_EDID, "VYX-A:_own"));
        QTRY_COMPARE_WITH_TIMEOUT(WmiC::WmiController::getInst()->getCurrentVyx().edidList,
                                  QList<QByteArray>{"VYX-A:_own"}, patience::busyMachineMs);
        QVERIFY(tool.request(player, COMPATIBILITY_CHECK, le(1)));
        QCOMPARE(nextNotice(COMPATIBILITY_CHECK), notice(COMPATIBILITY_CHECK, le(1)));

        // The pair table (42, 32) is stored by state 9, which the application hears of (39)
        // and which starts the heartbeat-status announcements (50).
        PairedInfoStruct pair;
        pair.setSelfKey(ownVyxUid());
        pair.setPairedKey("fedcba9876543210fedcba9876543210");
        const QByteArray table = wire::toBytes(pair);
        QVERIFY(tool.request(player, PAIRED_INFO, table));
        QCOMPARE(nextNotice(PAIRED_INFO), notice(PAIRED_INFO, table));
        QVERIFY(!lan.types().contains(announcement::HEARTBEAT_DETAILS));
        QVERIFY(tool.request(player, CONFIGURATION_STATE, le(TOOL_STOPPED)));
        QCOMPARE(nextNotice(CONFIGURATION_STATE), notice(CONFIGURATION_STATE, le(TOOL_STOPPED)));
        QTRY_VERIFY_WITH_TIMEOUT(service.dir.read(QStringLiteral("PairedInfoDetails.xml")).contains(pair.selfKey()),
                                 patience::busyMachineMs);
        QTRY_VERIFY_WITH_TIMEOUT(lan.types().contains(announcement::HEARTBEAT_DETAILS), patience::busyMachineMs);

        // State 6 is stored and becomes the player's own record.
        QVERIFY(tool.request(player, CONFIGURATION_STATE, le(FULLY_CONFIGURED)));
        QCOMPARE(nextNotice(CONFIGURATION_STATE), notice(CONFIGURATION_STATE, le(FULLY_CONFIGURED)));
        QTRY_COMPARE_WITH_TIMEOUT(deviceStateAttribute(service.dir, QStringLiteral("CurrentVyxState")),
                                  QString::number(FULLY_CONFIGURED), patience::busyMachineMs);
        QCOMPARE(WmiC::WmiController::getInst()->getCurrentVyx().configState, int(FULLY_CONFIGURED));
    }

    // A restart while a port action was under way: after all connections exist, the
    // port manager takes the stored display state up again (44), once.
    void resumesAnInterruptedPortCheck_data()
    {
        QTest::addColumn<int>("configurationState");
        QTest::addColumn<int>("displayState");
        QTest::addColumn<int>("emulation");
        QTest::addColumn<int>("resumed");            // the port action taken up, -1 none
        QTest::addColumn<QByteArray>("instruction"); // to the application, if any
        QTest::addColumn<int>("displayStateAfter");

        QTest::newRow("port check, first port cabled")
            << int(PORT_CHECK) << int(WAIT_FIRST_PORT_CONNECTED) << 1 << int(WAIT_FIRST_PORT_CONNECTED)
            << notice(MANAGE_HDMI_PORT, le(TOOL_STOPPING)) << int(TOOL_STOPPING);
        QTest::newRow("persistent emulation on after the reboot")
            << int(PERSISTENT_MODE_ENABLE) << int(ENABLE_PERSISTENT_EMULATION) << 3 << int(ENABLE_PERSISTENT_EMULATION)
            << notice(MANAGE_HDMI_PORT, le(TOOL_STOPPING)) << int(TOOL_STOPPING);
        QTest::newRow("persistent emulation off after the reboot")
            << int(PERSISTENT_MODE_DISABLE) << int(DISABLE_PERSISTENT_EMULATION) << 1
            << int(DISABLE_PERSISTENT_EMULATION) << notice(MANAGE_HDMI_PORT, le(TOOL_STOPPING)) << int(TOOL_STOPPING);
        QTest::newRow("partial configuration, second port not cabled")
            << int(PARTIAL_CONFIG) << int(WAIT_SECOND_PORT_CONNECTED) << 1 << int(WAIT_SECOND_PORT_CONNECTED)
            << QByteArray() << int(WAIT_SECOND_PORT_CONNECTED);
        QTest::newRow("fully configured") << int(FULLY_CONFIGURED) << int(ENABLE_PERSISTENT_EMULATION) << 3 << -1
                                          << QByteArray() << int(ENABLE_PERSISTENT_EMULATION);
        QTest::newRow("primary EDID stage") << int(PRIMARY_EDID_STAGE) << int(WAIT_FIRST_PORT_CONNECTED) << 1 << -1
                                            << QByteArray() << int(WAIT_FIRST_PORT_CONNECTED);
    }

    void resumesAnInterruptedPortCheck()
    {
        QFETCH(int, configurationState);
        QFETCH(int, displayState);
        QFETCH(int, emulation);
        QFETCH(int, resumed);
        QFETCH(QByteArray, instruction);
        QFETCH(int, displayStateAfter);

        ServiceBuild service;
        QCOMPARE(service.sim.simctl({QStringLiteral("emulation"), QString::number(emulation)}), 0);
        QCOMPARE(service.sim.simctl({QStringLiteral("boot")}), 0);
        service.dir.write(
            QStringLiteral("VyxState.settings.xml"),
            QStringLiteral("<VyxConfigurationSetting CurrentVyxDisplayState=\"%1\" CurrentVyxState=\"%2\" "
                           "ConfigStatus=\"0\"/>\n")
                .arg(displayState)
                .arg(configurationState)
                .toUtf8());
        ApplicationPeer application;
        QVERIFY(application.isValid());
        MessageCapture capture;
        service.build();

        const QStringList log = capture.messages();
        const QStringList starts = log.filter(QStringLiteral("Setting VYX to Display state to ["));
        if (resumed < 0) {
            QVERIFY(starts.isEmpty());
        } else {
            QCOMPARE(starts, QStringList{QStringLiteral("Setting VYX to Display state to [%1]").arg(resumed)});
            // After the wiring, before the end of the start.
            const qsizetype at = log.indexOf(starts.first());
            QVERIFY(at > log.lastIndexOf(QRegularExpression(QStringLiteral("^Platform Capability "))));
            QVERIFY(at < log.lastIndexOf(QStringLiteral("End")));
        }
        if (instruction.isEmpty())
            QVERIFY(!application.nextStartingWith(le(MANAGE_HDMI_PORT), 1500));
        else
            QCOMPARE(application.nextStartingWith(le(MANAGE_HDMI_PORT), patience::busyMachineMs).value_or("none"),
                     instruction);
        QTRY_COMPARE_WITH_TIMEOUT(deviceStateAttribute(service.dir, QStringLiteral("CurrentVyxDisplayState")),
                                  QString::number(displayStateAfter), patience::busyMachineMs);
        // Nothing asked the firmware to change the display emulation.
        QVERIFY(!service.sim.calledFunctions().contains(QStringLiteral("set_display_emulation_for_swctrl")));
    }

    // A stop while heartbeats are sent leaves the record; the next start sends them at once
    // from the recorded ports, before its first survey, which then has the last word: a first
    // port unplugged meanwhile stops them again. A start without a record waits for the survey.
    void restartResumesHeartbeatsUntilTheSurveySaysMore_data()
    {
        QTest::addColumn<bool>("firstPortKept");
        QTest::newRow("first port kept") << true;
        QTest::newRow("first port unplugged while stopped") << false;
    }

    void restartResumesHeartbeatsUntilTheSurveySaysMore()
    {
        QFETCH(bool, firstPortKept);
        ServiceBuild service;
        service.dir.write(QStringLiteral("Advanced.settings.xml"),
                          "<AdvancedSetting AlwaysShow=\"1\" EnableWDT=\"1\" TimeOutValue=\"300\" ApplicationPath=\"\" "
                          "PlayerFailOverValue=\"1\"/>\n");
        heartbeat::HeartBeatController *heartbeat = heartbeat::HeartBeatController::getInst();
        const QString resumed = QStringLiteral("heartbeats go on from its port state [1]");
        const auto resumeLines = [&](const MessageCapture &log) { return log.messages().filter(resumed).size(); };
        {
            MessageCapture log;
            service.build();
            QTRY_VERIFY_WITH_TIMEOUT(heartbeat->getHeartBeatSendStatus(), patience::busyMachineMs);
            QCOMPARE(resumeLines(log), 0);
            delete src::WDTMain::existingInst();
        }
        QVERIFY(service.dir.exists(QStringLiteral("HeartbeatResume.state")));
        if (!firstPortKept)
            QCOMPARE(service.sim.simctl({QStringLiteral("unplug"), QStringLiteral("1")}), 0);
        WmiC::WmiController::m_pInstance.reset();
        VyxWmiMethods::m_pInstance.reset();

        MessageCapture log;
        service.build();
        QCOMPARE(resumeLines(log), 1);
        QVERIFY(!service.dir.exists(QStringLiteral("HeartbeatResume.state")));
        QTRY_VERIFY_WITH_TIMEOUT(log.messages().contains(QStringLiteral(
                                     "Emit signal to notify and setup Current VYX info in muticast message")),
                                 patience::busyMachineMs);
        QTRY_COMPARE_WITH_TIMEOUT(heartbeat->getHeartBeatSendStatus(), firstPortKept, patience::busyMachineMs);
        QCOMPARE(log.messages().contains(QStringLiteral("First port survey: HDMI port 1 not connected. Stopping "
                                                        "HeartBeat Status")),
                 !firstPortKept);
    }

    void withoutFailoverOnlyTheCommonPartIsBuilt()
    {
        ServiceBuild service("QOFEX.86A.1\n");
        src::WDTMain *main = service.build();
        QVERIFY(main->getPlatformCapability());
        QVERIFY(main->getDriverAvailability());
        QCOMPARE(main->madeConnections().size(), 37);
        QCOMPARE(main->madeConnections(), expectedWiring(false));
        QVERIFY(!main->getHdmiPortManager());
        QVERIFY(!privatenetwork::udpPortBound(vesk::ports::configToolCommand));
    }
};

VESK_TEST_MAIN_IN_PRIVATE_NETWORK(TestWDTMain)
#include "tst_wdtmain.moc"
