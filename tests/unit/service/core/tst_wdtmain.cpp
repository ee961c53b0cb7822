// The main controller built in-process on a simulated failover-capable player:
// every connection of the object graph that exists so far is made, and the local
// IPC answers through them, firmware calls included (with the WMI worker's pace
// shortened); once the firmware has answered, the player announces itself.

#include "applicationpeer.h"
#include "core/wdtmain.h"
#include "failover/deviceidentity.h"
#include "heartbeat/heartbeatcontroller.h"
#include "multicast/multicastmessagecontroller.h"
#include "multicastlink.h"
#include "multicastlistener.h"
#include "network/vyxipaddress.h"
#include "privatenetwork.h"
#include "programdirectory.h"
#include "protocol/ipcmessageid.h"
#include "protocol/listpayloads.h"
#include "protocol/metatypes.h"
#include "protocol/multicastannouncement.h"
#include "protocol/socketmessageformat.h"
#include "settings/xmlreadwritecontrollerbase.h"
#include "simdevice.h"
#include "wirebytes.h"
#include "wmi/vyxwmimethods.h"
#include "wmi/wmicontroller.h"

#include <QtTest>

namespace {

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
        QVERIFY2(multicastlink::setUp(&error), qPrintable(error));  // the player's LAN port
    }

    void buildsAndWiresTheService()
    {
        SimDevice sim;
        ProgramDirectory dir;
        dir.installFactoryCopies({QStringLiteral("Advanced.settings.xml"), QStringLiteral("VyxPlayerFailover.xml")});
        dataB::XMLReadWriteControllerbase::Inst()->setProgramDirectory(dir.path());

        WmiC::WmiTiming fast;
        // Slow enough that the first hot-plug results come after the wiring, as at the real pace.
        fast.callInterval = std::chrono::milliseconds(200);
        WmiC::WmiController::m_pInstance = std::make_shared<WmiC::WmiController>(VyxWmiMethods::Instance(), fast);

        src::WDTMain *main = src::WDTMain::getInst();
        QVERIFY(main->getPlatformCapability());
        QVERIFY(main->getDriverAvailability());
        QList<int> expected;
        for (int number = 1; number <= 33; ++number)
            expected << number;
        expected << 46 << 48 << 49 << 51 << src::WDTMain::restoreWatchdogConnection;
        QCOMPARE(main->madeConnections(), expected);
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
            answered = reply->command == qint32(GET_SERVICE_VERSION);  // heartbeat notices may come first
            if (answered)
                QCOMPARE(reply->data, QByteArray("4.0.0.6"));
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
        QCOMPARE(int(payload->output.bytes[2]), 1);  // only the first port has a display

        // Through 17: an LED request reaches the simulated LEDs.
        LedCallPayload led;
        led.byteNumber = LedByte::LAN_PORT_2;
        led.value = LAN_SERVERS_DISAGREE;
        QVERIFY(peer.send(SocketMessageFormatCommand{INVOKE_LED_WMI_CALL, wire::toBytes(led)}.toDatagram()));
        QTRY_COMPARE(ledByte(sim, LedByte::LAN_PORT_2), int(LAN_SERVERS_DISAGREE));

        // Through 51: once the firmware reported the ports, this device heads the device
        // list, the application gets that list, and the player announces itself.
        multicast::MulticastMessageController *multicastController = multicast::MulticastMessageController::getInst();
        QTRY_COMPARE(multicastController->getVyxList().size(), 1);
        const ConfigVYXDetail own = multicastController->getVyxList().first();
        QCOMPARE(own.keyText(), playerfailover::deviceidentity::ownVyxUid());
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
        QTRY_VERIFY(!lan.types().isEmpty());
        const auto announced = announcement::decodeDevice(lan.heard().first().data);
        QVERIFY(announced);
        QCOMPARE(announced->keyText(), own.keyText());
        QCOMPARE(announced->ip, own.ip);

        // Through 29 and 30: another player showing this device's display is reported to the application.
        emit multicastController->IncorrectConnection();
        const auto incorrect = peer.nextStartingWith(wirebytes::le(INCORRECT_CONNECTION), 2000);
        QVERIFY(incorrect);
        QCOMPARE(*incorrect, wirebytes::le(INCORRECT_CONNECTION) + wirebytes::le(1) + wirebytes::le(4) + wirebytes::le(1));

        // Through 46 and 48: the application switches player failover on; it is stored,
        // heartbeat monitoring starts and the device list starts again from this device.
        heartbeat::HeartBeatController *heartbeat = heartbeat::HeartBeatController::getInst();
        QVERIFY(!heartbeat->isInitialised());
        QVERIFY(peer.send(SocketMessageFormatCommand{PLAYER_FAILOVER_SETTING_CHANGE, wirebytes::le(1)}.toDatagram()));
        QTRY_VERIFY(heartbeat->isInitialised());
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
        QCOMPARE(SocketMessageFormatResponse::fromDatagram(*monitored)->data, listpayload::encodePairingList({watched}));
        heartbeat->setHeartBeatMonitoringIPlist({});
        emit heartbeat->notifyNetworkConnectionDown();
        QVERIFY(peer.nextStartingWith(wirebytes::le(NETWORK_CONNECTION_DOWN), 2000));
        heartbeat->invokeHeartBeatAmberColor(LED_AMBER);
        QTRY_COMPARE(ledByte(sim, LedByte::HEARTBEAT_LED_C), int(LED_AMBER));

        // The hot-plug polls follow the simulated display: its loss turns LED C red.
        QTRY_COMPARE(WmiC::WmiController::getInst()->getCurrentVyx().portsConnected, 1);
        QCOMPARE(sim.simctl({QStringLiteral("unplug"), QStringLiteral("1")}), 0);
        QTRY_COMPARE(ledByte(sim, LedByte::HEARTBEAT_LED_C), int(LED_RED));
        QCOMPARE(WmiC::WmiController::getInst()->getCurrentVyx().portsConnected, 0);

        // Taking the service down stops the heartbeat thread before the receiver goes
        // and releases the local port.
        delete main;
        peer.drain();
        QVERIFY(peer.silentFor(1500));
        QVERIFY(!src::WDTMain::existingInst());
    }
};

VESK_TEST_MAIN_IN_PRIVATE_NETWORK(TestWDTMain)
#include "tst_wdtmain.moc"
