// The failover-state client: what it asks the service, and the lists it keeps
// and passes on, against a fake service peer in a private network namespace.

#include "failover/appplayerfailovercontroller.h"
#include "fakeservicepeer.h"
#include "ipcclientfixture.h"
#include "patience.h"
#include "protocol/ipcmessageid.h"
#include "protocol/listpayloads.h"
#include "settingssamples.h"
#include "vyxrecord.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

using playerfailover::AppPlayerfailovercontroller;
using settingssamples::keyA;
using settingssamples::keyB;
using vyxrecord::pairing;

namespace {

using RequestSignal = void (AppPlayerfailovercontroller::*)();

// The connections the main controller makes between this client and the IPC objects.
void wireToClient(AppPlayerfailovercontroller &controller, IpcClient &client)
{
    using C = AppPlayerfailovercontroller;
    // The three list notices from the receiver go to the controller's setters, which store each
    // list and pass it on.
    QObject::connect(&client.receiver, &ipc::IPCMessageReceiver::notifyVyxListChanged, &controller, &C::setVyxList);
    QObject::connect(&client.receiver, &ipc::IPCMessageReceiver::notifyHeartBeatMonitorList, &controller,
                     &C::setHeartBeatMonitorList);
    QObject::connect(&client.receiver, &ipc::IPCMessageReceiver::notifyHeartBeatSenderList, &controller,
                     &C::setHeartBeatSenderList);
    QObject::connect(&controller, &C::getVYXList, &client.sender, &ipc::IPCSocketSender::getVYXList);
    // getHeartBeatMonitorList also names a const read accessor, so the cast picks the request
    // signal, which takes no arguments.
    QObject::connect(&controller, static_cast<RequestSignal>(&C::getHeartBeatMonitorList), &client.sender,
                     &ipc::IPCSocketSender::getHeartBeatMonitorList);
    QObject::connect(&controller, static_cast<RequestSignal>(&C::getHeartBeatSenderList), &client.sender,
                     &ipc::IPCSocketSender::getHeartBeatSenderList);
}

} // namespace

class TestAppPlayerFailoverController : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<FakeServicePeer> peer;
    std::unique_ptr<IpcClient> client;
    std::unique_ptr<AppPlayerfailovercontroller> controller;
    std::unique_ptr<QSignalSpy> vyxSpy;
    std::unique_ptr<QSignalSpy> monitorSpy;
    std::unique_ptr<QSignalSpy> traySpy;
    std::unique_ptr<QSignalSpy> senderSpy;

    // The read accessors share their names with the request signals; they are the const ones.
    const AppPlayerfailovercontroller &stored() const { return *controller; }

    // The first argument of the most recent tray signal.
    QList<HeartBeatMonitor> lastTrayList() const { return traySpy->last().at(0).value<QList<HeartBeatMonitor>>(); }

private Q_SLOTS:
    void init()
    {
        peer = std::make_unique<FakeServicePeer>();
        QVERIFY(peer->isListening());
        client = std::make_unique<IpcClient>();
        controller = std::make_unique<AppPlayerfailovercontroller>();
        // The spies are made after the wiring, so they count only the signals the tests cause.
        wireToClient(*controller, *client);
        using C = AppPlayerfailovercontroller;
        vyxSpy = std::make_unique<QSignalSpy>(controller.get(), &C::vyxListChanged);
        monitorSpy = std::make_unique<QSignalSpy>(controller.get(), &C::heartBeatMonitorListChanged);
        traySpy = std::make_unique<QSignalSpy>(controller.get(), &C::SystraySetHeartBeatMonitorList);
        senderSpy = std::make_unique<QSignalSpy>(controller.get(), &C::heartBeatSenderListChanged);
    }

    void cleanup()
    {
        // Spies go first, before the controller they watch, and the controller goes before the
        // client it is connected to; the peer goes last.
        vyxSpy.reset();
        monitorSpy.reset();
        traySpy.reset();
        senderSpy.reset();
        controller.reset();
        client.reset();
        peer.reset();
    }

    void nothingBeforeTheServiceSpeaks()
    {
        // With no init call, the controller sends no request and receives no list, so after 200 ms
        // nothing is stored and no signal has fired.
        QTest::qWait(200);
        QVERIFY(stored().getVyxList().isEmpty());
        QVERIFY(stored().getHeartBeatMonitorList().isEmpty());
        QVERIFY(stored().getHeartBeatSenderList().isEmpty());
        QCOMPARE(vyxSpy->count() + monitorSpy->count() + traySpy->count() + senderSpy->count(), 0);
        QVERIFY(!peer->anyRequestWithin(0));
    }

    void initAsksForTheThreeListsAndKeepsTheAnswers()
    {
        ConfigVYXDetail device;
        device.ip = 0x0A000002;
        device.setKey(keyB);
        device.edidList = {"DELL P2419H", "SAMSUNG"};
        peer->setDeviceList({device});
        peer->setSenderList({0x0A000003});

        // init sends three requests. The peer sees them in this order, each a message id followed
        // by a zero field, and it answers two of them.
        controller->init();
        QVERIFY(peer->waitForRequests(3));
        QCOMPARE(peer->requests(),
                 (QList<QByteArray>{le(0x40000001) + le(0), le(0x40000003) + le(0), le(0x40000002) + le(0)}));

        QTRY_COMPARE_WITH_TIMEOUT(vyxSpy->count(), 1, patience::busyMachineMs);
        QTRY_COMPARE_WITH_TIMEOUT(senderSpy->count(), 1, patience::busyMachineMs);
        QCOMPARE(stored().getHeartBeatSenderList(), QList<int>{0x0A000003});
        QCOMPARE(senderSpy->first().at(0).value<QList<int>>(), QList<int>{0x0A000003});

        const QList<VYXDetail> devices = stored().getVyxList();
        QCOMPARE(devices.size(), 1);
        QCOMPARE(devices.first().ipv4, 0x0A000002);
        QCOMPARE(devices.first().uniqueIdText(), keyB);
        // The stored key is terminated at index 32.
        QCOMPARE(devices.first().uniqueId[32], '\0');
        // Each EDID entry is padded with zeros to 256 bytes: 11 + 245 for the first and 7 + 249
        // for the second.
        QCOMPARE(devices.first().edidList,
                 (QList<QByteArray>{QByteArray("DELL P2419H") + zeros(245), QByteArray("SAMSUNG") + zeros(249)}));
        QCOMPARE(vyxSpy->first().at(0).value<QList<VYXDetail>>().size(), 1);

        // The monitor-list request is not answered; that list arrives with the service's next notice.
        QTest::qWait(200);
        QCOMPARE(monitorSpy->count(), 0);
        QCOMPARE(traySpy->count(), 0);
    }

    void monitorListReachesWindowAndTray()
    {
        const QList<PairedInfoStruct> pairs = {pairing(0x0A000005, keyA, keyB, HEARTBEAT_ALIVE),
                                               pairing(0x0A000006, keyB, keyA, HEARTBEAT_DOWN)};
        // The peer pushes the monitor list as a notice, with no request from the controller.
        peer->sendDatagram(FakeServicePeer::notice(GET_HEARTBEAT_MONITOR_LIST, listpayload::encodePairingList(pairs)));
        QVERIFY(traySpy->wait(patience::busyMachineMs));
        QCOMPARE(monitorSpy->count(), 1);
        QCOMPARE(stored().getHeartBeatMonitorList().size(), 2);
        // The stored list keeps each pair's own key, and the second pair was built with keyA in
        // that place.
        QCOMPARE(stored().getHeartBeatMonitorList().at(1).selfKey(), keyA);

        const QList<HeartBeatMonitor> tray = lastTrayList();
        QCOMPARE(tray.size(), 2);
        QCOMPARE(tray.at(0).ipv4, 0x0A000005);
        // The tray's entries carry the paired key instead, along with the address and the status
        // as an int.
        QCOMPARE(tray.at(0).pairedKeyText(), keyA);
        QCOMPARE(tray.at(0).status, int(HEARTBEAT_ALIVE));
        QCOMPARE(tray.at(1).ipv4, 0x0A000006);
        QCOMPARE(tray.at(1).pairedKeyText(), keyB);
        QCOMPARE(tray.at(1).status, int(HEARTBEAT_DOWN));

        // An empty list reaches the tray too, so it drops the players it showed.
        peer->sendDatagram(FakeServicePeer::notice(GET_HEARTBEAT_MONITOR_LIST, {}));
        QVERIFY(traySpy->wait(patience::busyMachineMs));
        QVERIFY(lastTrayList().isEmpty());
        QVERIFY(stored().getHeartBeatMonitorList().isEmpty());
        QCOMPARE(monitorSpy->count(), 2);
    }

    void monitorListIgnoresTrailingBytes()
    {
        // Seventy-five zero bytes follow one complete pairing; the controller reads only that
        // pairing.
        const QByteArray payload = listpayload::encodePairingList({pairing(0x0A000005, keyA, keyB, HEARTBEAT_ALIVE)})
                                   + zeros(75);
        peer->sendDatagram(FakeServicePeer::notice(GET_HEARTBEAT_MONITOR_LIST, payload));
        QVERIFY(traySpy->wait(patience::busyMachineMs));
        QCOMPARE(lastTrayList().size(), 1);
        QCOMPARE(stored().getHeartBeatMonitorList().size(), 1);
    }

    void deviceListKeepsOnlyTheDevicesThatFit()
    {
        ConfigVYXDetail first;
        first.ip = 0x0A000002;
        first.setKey(keyA);
        first.edidList = {"EDID-A"};
        ConfigVYXDetail second = first;
        second.setKey(keyB);
        QByteArray payload = listpayload::encodeDeviceList({first, second});
        payload[0] = 4;   // announces four devices
        payload.chop(10); // and cuts the second one's EDID short
        // The count says four devices, but only the first is complete, so only that one is kept.
        peer->sendDatagram(FakeServicePeer::notice(GET_VYX_LIST, payload));
        QVERIFY(vyxSpy->wait(patience::busyMachineMs));
        QCOMPARE(stored().getVyxList().size(), 1);
        QCOMPARE(stored().getVyxList().first().uniqueIdText(), keyA);
    }

    void unsolicitedListsReplaceStoredOnes()
    {
        // Two ints with no request before them; the list is stored and signalled all the same.
        peer->sendDatagram(FakeServicePeer::notice(GET_HEARTBEAT_SENDER_LIST, le(1) + le(2)));
        QVERIFY(senderSpy->wait(patience::busyMachineMs));
        QCOMPARE(stored().getHeartBeatSenderList(), (QList<int>{1, 2}));
        // An empty payload replaces the stored list with an empty one and signals that empty list.
        peer->sendDatagram(FakeServicePeer::notice(GET_HEARTBEAT_SENDER_LIST, {}));
        QVERIFY(senderSpy->wait(patience::busyMachineMs));
        QVERIFY(stored().getHeartBeatSenderList().isEmpty());
        QVERIFY(senderSpy->last().at(0).value<QList<int>>().isEmpty());
    }

    void trayKeyIsTerminatedInsideItsField()
    {
        PairedInfoStruct pair;
        // The paired key field is filled to its end with no terminator, yet pairedKeyText still
        // gives exactly 32 characters, because the copy is terminated at index 32.
        std::memset(pair.PairedVYXKey, 'k', sizeof(pair.PairedVYXKey));
        const HeartBeatMonitor monitor = HeartBeatMonitor::fromPairing(pair);
        QCOMPARE(monitor.pairedKeyText(), QByteArray(32, 'k'));
        QCOMPARE(monitor.pairedKey[32], '\0');
    }

    void singletonIsOneObject()
    {
        // getInst returns a non-null pointer, and the same pointer on each call.
        QVERIFY(AppPlayerfailovercontroller::getInst());
        QCOMPARE(AppPlayerfailovercontroller::getInst(), AppPlayerfailovercontroller::getInst());
    }
};

QTEST_GUILESS_MAIN(TestAppPlayerFailoverController)
#include "tst_appplayerfailovercontroller.moc"
