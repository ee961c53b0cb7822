// The device list kept by the controller, with its real sender and receiver threads,
// over multicast on a veth pair in the test's own network namespace.

#include "messagecapture.h"
#include "multicastlink.h"
#include "multicastlistener.h"
#include "patience.h"
#include "privatenetwork.h"
#include "vyxrecord.h"

#include "multicast/multicastmessagecontroller.h"
#include "network/ownaddressrule.h"
#include "protocol/configurationstates.h"
#include "protocol/metatypes.h"
#include "protocol/multicastannouncement.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QUdpSocket>

#include <atomic>
#include <map>
#include <memory>

using multicast::MulticastMessageController;
using vyxrecord::describe;
using vyxrecord::ipv4;

namespace {

const QByteArray ownKey = vyxrecord::keyA;
const QByteArray peerKey = vyxrecord::keyB;

ConfigVYXDetail record(const QByteArray &key, const QString &ip, const QList<QByteArray> &displays, int ports = 1)
{
    return vyxrecord::make(key, ipv4(ip), displays, ports);
}

// What the controller emits, from whichever thread it emits it.
class Emitted : public QObject
{
public:
    explicit Emitted(MulticastMessageController &controller) : controller(controller)
    {
        connect(
            &controller, &MulticastMessageController::notifyVYXListChanged, this, [this] { add("changed"); },
            Qt::DirectConnection);
        connect(
            &controller, &MulticastMessageController::notifyMulticastVYXListChanged, this,
            [this](const QList<ConfigVYXDetail> &list) {
                add(QStringLiteral("list:%1").arg(describe(list).join(QLatin1Char('|'))));
            },
            Qt::DirectConnection);
        connect(
            &controller, &MulticastMessageController::IncorrectConnection, this, [this] { add("incorrect"); },
            Qt::DirectConnection);
    }
    // The controller's threads call into this object directly: they end before it goes.
    ~Emitted() override { controller.stop(); }
    QStringList take()
    {
        QMutexLocker lock(&mutex);
        return std::exchange(events, {});
    }
    int size() const
    {
        QMutexLocker lock(&mutex);
        return events.size();
    }
    QString last() const
    {
        QMutexLocker lock(&mutex);
        return events.value(events.size() - 1);
    }

private:
    void add(const QString &event)
    {
        QMutexLocker lock(&mutex);
        events << event;
    }
    MulticastMessageController &controller;
    mutable QMutex mutex;
    QStringList events; // guarded by mutex
};

QString listEvent(const QList<ConfigVYXDetail> &list)
{
    return QStringLiteral("list:%1").arg(describe(list).join(QLatin1Char('|')));
}

// What the controller under test sent (of one type, or all), of what the listener heard.
QList<HeardDatagram> fromThisDevice(const MulticastListener &listener, int type = 0)
{
    QList<HeardDatagram> heard = listener.heard();
    heard.removeIf([type](const HeardDatagram &d) {
        return d.sender != QHostAddress(multicastlink::firstAddress) || (type != 0 && d.type() != type);
    });
    return heard;
}

} // namespace

class TestMulticastMessageController : public QObject
{
    Q_OBJECT

private:
    // This device as its identity reports it; changed by the tests in the main thread.
    ConfigVYXDetail own;
    std::shared_ptr<std::atomic<quint32>> bindAddress = std::make_shared<std::atomic<quint32>>();
    std::shared_ptr<std::atomic<qint64>> clockSeconds = std::make_shared<std::atomic<qint64>>();
    int ownRecordUpdates = 0;
    // The addresses the controller learnt, from whichever thread it told them.
    QMutex learntMutex;
    QList<QPair<QByteArray, quint32>> learnt; // guarded by learntMutex
    std::unique_ptr<QUdpSocket> peer;
    // The group's members on each end of the link before the controller was made (the test's
    // own listener, when it has one).
    multicastlink::GroupMembers membersBeforeController;

    std::unique_ptr<MulticastMessageController> makeController(
        std::chrono::milliseconds rebuildPause = MulticastMessageController::receiverRebuildPause,
        std::function<bool(quint32)> learnable = [](quint32) { return true; })
    {
        membersBeforeController = multicastlink::groupMembers();
        MulticastMessageController::Sources sources;
        sources.rebuildPause = rebuildPause;
        sources.learnable = std::move(learnable);
        sources.ownRecord = [this] { return own; };
        sources.localAddress = [a = bindAddress] { return a->load(); };
        sources.afterOwnRecordUpdate = [this] { ++ownRecordUpdates; };
        sources.addressLearnt = [this](const QByteArray &key, quint32 address, quint32) {
            QMutexLocker lock(&learntMutex);
            learnt << qMakePair(key, address);
        };
        sources.clock = [s = clockSeconds] {
            return std::chrono::steady_clock::time_point(std::chrono::seconds(s->load()));
        };
        return std::make_unique<MulticastMessageController>(sources);
    }

    // Hosts with addresses of their own on the peer's end of the link, by number.
    std::map<QString, std::unique_ptr<QUdpSocket>> strangers;

    static QString strangerAddress(int host) { return QStringLiteral("10.43.21.%1").arg(100 + host); }

    // One announcement of the peer player, from its own address.
    void announce(const ConfigVYXDetail &device)
    {
        peer->writeDatagram(announcement::encodeSystemDetails(device), QHostAddress("239.255.43.21"), 45454);
    }

    // One announcement from a stranger's address (added on first use).
    void announceFrom(const QString &address, const ConfigVYXDetail &device)
    {
        std::unique_ptr<QUdpSocket> &socket = strangers[address];
        if (!socket) {
            QString error;
            QVERIFY2(privatenetwork::ip({"addr", "add", address + "/24", "dev", "vmc1"}, &error), qPrintable(error));
            socket = std::make_unique<QUdpSocket>();
            QVERIFY(socket->bind(QHostAddress(address), 0));
        }
        socket->writeDatagram(announcement::encodeSystemDetails(device), QHostAddress("239.255.43.21"), 45454);
    }

    // Waits until the receiver (the joins-th of the controller) has joined the group on both
    // ends of the link. Its log line for an interface comes a moment before the join, and a
    // datagram sent in between would be lost; a receiver that went has left the group.
    bool waitForReceiver(const MessageCapture &log, int joins = 1)
    {
        return QTest::qWaitFor(
            [&] {
                return log.messages().filter("Ip Address:: 10.43.21.2").size() >= joins
                       && multicastlink::joinedOnBothEnds(membersBeforeController);
            },
            patience::busyMachineMs);
    }

    // Announces the device once and waits until the list holds it.
    bool announcedAndListed(const MulticastMessageController &controller, const ConfigVYXDetail &device)
    {
        announce(device);
        const QString listed = describe({device}).first();
        return QTest::qWaitFor([&] { return describe(controller.getVyxList()).contains(listed); },
                               patience::busyMachineMs);
    }

    const ConfigVYXDetail peerRecord = record(peerKey, multicastlink::secondAddress, {"A", "B"});

private Q_SLOTS:
    void initTestCase()
    {
        protocol::registerMetaTypes();
        QString error;
        QVERIFY2(multicastlink::setUp(&error), qPrintable(error));
        peer = std::make_unique<QUdpSocket>();
        QVERIFY(peer->bind(QHostAddress(multicastlink::secondAddress), 0));
    }

    void init()
    {
        own = record(ownKey, multicastlink::firstAddress, {"X", "Y"});
        bindAddress->store(ipv4(multicastlink::firstAddress));
        clockSeconds->store(1000);
        ownRecordUpdates = 0;
        QMutexLocker lock(&learntMutex);
        learnt.clear();
    }

    void callsThatNeedTheSenderDoNothingBeforeInit()
    {
        MulticastListener listener;
        auto controller = makeController();
        Emitted emitted(*controller);
        PairedInfoStruct status;
        status.ip = ipv4(multicastlink::firstAddress);
        controller->UpdateVYXInfo();
        controller->refreshMulticastSender();
        controller->setHeartBeatStatus(status);
        controller->vyxIpRefresh(true);
        controller->refreshConnection();
        QTest::qWait(1200);
        QCOMPARE(emitted.take(), QStringList());
        QVERIFY(controller->getVyxList().isEmpty());
        QCOMPARE(ownRecordUpdates, 0);
        QCOMPARE(listener.heard().size(), 0);
    }

    void ownRecordJoinsOnceTheFirmwareAnswered()
    {
        MessageCapture log;
        MulticastListener listener;
        auto controller = makeController();
        Emitted emitted(*controller);
        controller->init(false);
        QVERIFY(waitForReceiver(log));
        QCOMPARE(emitted.take(), QStringList());

        // Until the firmware has answered, only other players fill the list; the sender is silent.
        QVERIFY(announcedAndListed(*controller, peerRecord));
        QCOMPARE(describe(controller->getVyxList()), describe({peerRecord}));
        // Announced by the receiver thread after it stored the list.
        QTRY_COMPARE_WITH_TIMEOUT(emitted.size(), 2, patience::busyMachineMs);
        QCOMPARE(emitted.take(), (QStringList{"changed", listEvent({peerRecord})}));
        QTRY_VERIFY_WITH_TIMEOUT(!listener.heard().isEmpty(), patience::busyMachineMs);
        QTest::qWait(600);
        QCOMPARE(fromThisDevice(listener).size(), 0);

        // The own record goes over index 0, whatever it held; the player returns with its next announcement.
        controller->onWMICallExecutedForVYXInfo();
        QCOMPARE(describe(controller->getVyxList()), describe({own}));
        QCOMPARE(emitted.take(), (QStringList{"changed", listEvent({own})}));
        QCOMPARE(ownRecordUpdates, 1);
        announce(peerRecord);
        QTRY_COMPARE_WITH_TIMEOUT(describe(controller->getVyxList()), describe({own, peerRecord}),
                                  patience::busyMachineMs);
        QTRY_VERIFY_WITH_TIMEOUT(!fromThisDevice(listener).isEmpty(), patience::busyMachineMs);
        QCOMPARE(fromThisDevice(listener).first().type(), 2);
        const auto announced = announcement::decodeDevice(fromThisDevice(listener).first().data);
        QVERIFY(announced);
        QCOMPARE(announced->keyText(), ownKey);
        QCOMPARE(announced->edidList, own.edidList);
    }

    // A restarted player hears the tool's state messages before its first hot-plug poll: the
    // updates they cause must not announce it as unplugged.
    void firstAnnouncementCarriesThePortsAsRead()
    {
        MessageCapture log;
        MulticastListener listener;
        auto controller = makeController();
        controller->init(false);
        QVERIFY(waitForReceiver(log));

        own.portsConnected = 0;
        controller->UpdateVYXInfo();
        QTest::qWait(3 * multicast::MulticastSender::stepMs);
        QCOMPARE(fromThisDevice(listener).size(), 0);

        own.portsConnected = 1;
        controller->onWMICallExecutedForVYXInfo();
        const auto devices = [&listener] { return fromThisDevice(listener, 2); };
        QTRY_VERIFY_WITH_TIMEOUT(!devices().isEmpty(), patience::busyMachineMs);
        for (const HeardDatagram &datagram : devices()) {
            const auto announced = announcement::decodeDevice(datagram.data);
            QVERIFY(announced);
            QCOMPARE(announced->portsConnected, 1);
        }
    }

    void mergesEachChangeOnceAndReportsSharedDisplays()
    {
        MessageCapture log;
        auto controller = makeController();
        Emitted emitted(*controller);
        controller->init(true);
        QCOMPARE(emitted.take(), (QStringList{"changed", listEvent({own})}));
        QVERIFY(waitForReceiver(log));

        QVERIFY(announcedAndListed(*controller, peerRecord));
        QTRY_COMPARE_WITH_TIMEOUT(emitted.size(), 2, patience::busyMachineMs);
        QCOMPARE(emitted.take(), (QStringList{"changed", listEvent({own, peerRecord})}));

        // Only the configuration state and host name differ: nothing changes.
        ConfigVYXDetail sameAgain = peerRecord;
        sameAgain.configState = 6;
        sameAgain.setHostName("renamed");
        announce(sameAgain);
        QTest::qWait(300);
        QCOMPARE(emitted.take(), QStringList());

        const ConfigVYXDetail bothPorts = record(peerKey, multicastlink::secondAddress, {"A", "B"}, 3);
        announce(bothPorts);
        QTRY_COMPARE_WITH_TIMEOUT(emitted.size(), 2, patience::busyMachineMs);
        QCOMPARE(emitted.take(), (QStringList{"changed", listEvent({own, bothPorts})}));
        QVERIFY(log.contains(QStringLiteral("vyx list is changed, vyx ip[10.43.21.2]")));

        // The peer shows this device's first display: reported when that begins, not again
        // while the peer keeps showing it, however often it announces.
        const ConfigVYXDetail cabled = record(peerKey, multicastlink::secondAddress, {"X", "B"}, 3);
        announce(cabled);
        QTRY_COMPARE_WITH_TIMEOUT(emitted.size(), 3, patience::busyMachineMs);
        QCOMPARE(emitted.take(), (QStringList{"incorrect", "changed", listEvent({own, cabled})}));
        QVERIFY(controller->hasIncorrectConnection());
        for (int i = 0; i < 50; ++i)
            announce(cabled);
        announce(bothPorts); // heard after the 50: when it changed the list, they had all been merged
        QTRY_COMPARE_WITH_TIMEOUT(emitted.size(), 2, patience::busyMachineMs);
        QCOMPARE(emitted.take(), (QStringList{"changed", listEvent({own, bothPorts})}));

        // Not reported for a few announcement periods: it has cleared; showing it again reports it again.
        *clockSeconds += multicast::IncorrectConnectionWatch::clearsAfter.count();
        QVERIFY(!controller->hasIncorrectConnection());
        announce(cabled);
        QTRY_COMPARE_WITH_TIMEOUT(emitted.size(), 3, patience::busyMachineMs);
        QCOMPARE(emitted.take(), (QStringList{"incorrect", "changed", listEvent({own, cabled})}));
    }

    // Hosts that announce from addresses of their own: ever new keys from many addresses
    // fill the list, one row per address; the partner, not yet listed, still gets its place
    // with its first announcement; one host cannot move it to its address nor take a second
    // row; and whatever they send, a line per sender and interval is logged, not one per datagram.
    void floodsAreLoggedAtTheBoundedRateAndPartnersKeepTheirPlace()
    {
        MessageCapture log;
        auto controller = makeController();
        Emitted emitted(*controller);
        controller->setPartners({{ownKey, 0}, {peerKey, 0}});
        controller->init(true);
        QCOMPARE(emitted.take(), (QStringList{"changed", listEvent({own})}));
        QVERIFY(waitForReceiver(log));

        // More hosts than the list has places, each announcing ever new keys. Each listed host
        // has its second and third key refused, and one line logged for them; each host left
        // out one line. A host sends when the previous one's line is there: a slow receiver
        // (a loaded machine, a sanitizer) would otherwise see the socket's buffer overflow and
        // miss datagrams, as a real flood may make it.
        constexpr int hosts = MulticastMessageController::maxVyxListSize + 16;
        constexpr int listed = MulticastMessageController::maxVyxListSize - 1;
        const auto linesAboutHosts = [&log] {
            return log.messages().filter(QStringLiteral("; refused")).size()
                   + log.messages().filter(QStringLiteral("is not listed")).size();
        };
        for (int host = 0; host < hosts; ++host) {
            const QString address = strangerAddress(host);
            for (int key = 0; key < 3; ++key)
                announceFrom(address,
                             record(QByteArray::number(host * 3 + key).rightJustified(32, 'e'), address, {"S"}));
            QTRY_COMPARE_WITH_TIMEOUT(linesAboutHosts(), host + 1, patience::busyMachineMs);
        }
        QTRY_COMPARE_WITH_TIMEOUT(controller->getVyxList().size(), MulticastMessageController::maxVyxListSize,
                                  patience::busyMachineMs);
        QTRY_COMPARE_WITH_TIMEOUT(log.messages().filter(QStringLiteral("; refused")).size(), listed,
                                  patience::busyMachineMs);
        QTRY_COMPARE_WITH_TIMEOUT(log.messages().filter(QStringLiteral("is not listed")).size(), hosts - listed,
                                  patience::busyMachineMs);
        QTest::qWait(300);
        QStringList addresses;
        for (const ConfigVYXDetail &device : controller->getVyxList())
            addresses << QHostAddress(device.ip).toString();
        QCOMPARE(addresses.removeDuplicates(), qsizetype(0));
        QVERIFY(!addresses.contains(multicastlink::secondAddress));
        QCOMPARE(log.messages().filter(QStringLiteral("; refused")).first(),
                 QStringLiteral("Announcement of [%1] came from [%2], which announces [%3]; refused")
                     .arg(QString::fromLatin1(QByteArray::number(1).rightJustified(32, 'e')), strangerAddress(0),
                          QString::fromLatin1(QByteArray::number(0).rightJustified(32, 'e'))));
        QCOMPARE(log.messages().filter(QStringLiteral("; refused")).size(), listed);
        QCOMPARE(log.messages().filter(QStringLiteral("is not listed")).size(), hosts - listed);

        // The partner, heard for the first time into the full list.
        emitted.take();
        announce(peerRecord);
        QTRY_VERIFY_WITH_TIMEOUT(describe(controller->getVyxList()).contains(describe({peerRecord}).first()),
                                 patience::busyMachineMs);
        QCOMPARE(controller->getVyxList().size(), MulticastMessageController::maxVyxListSize);

        // A host announcing the partner's key from its own address is refused while the partner announces.
        const QString impostor = strangerAddress(hosts);
        for (int i = 0; i < 40; ++i) {
            announceFrom(impostor, record(peerKey, impostor, {"A", "B"}));
            if (i % 10 == 0)
                announce(peerRecord);
        }
        const QString refusedPeer = QStringLiteral(
                                        "Announcement of [%1] came from [%2], while vyx ip[%3] announces it; "
                                        "refused")
                                        .arg(QString::fromLatin1(peerKey), impostor, multicastlink::secondAddress);
        QTRY_VERIFY_WITH_TIMEOUT(log.contains(refusedPeer), patience::busyMachineMs);
        QTest::qWait(300);
        QCOMPARE(log.messages().count(refusedPeer), 1);
        QVERIFY(describe(controller->getVyxList()).contains(describe({peerRecord}).first()));

        // The partner flapping its record as fast as a host can send, its displays there and
        // gone: what the list shows is published when it changed, at most once an interval,
        // not once per datagram, and the last publication shows the list as the flapping left
        // it; one line is logged.
        constexpr int flaps = 400;
        const ConfigVYXDetail withoutDisplays = record(peerKey, multicastlink::secondAddress, {});
        const ConfigVYXDetail lastRecord = record(peerKey, multicastlink::secondAddress, {"A", "B"}, 3);
        emitted.take();
        QElapsedTimer flapping;
        flapping.start();
        for (int i = 0; i < flaps; ++i)
            announce(i % 2 ? peerRecord : withoutDisplays);
        // Until heard: a burst may overflow the receiver's socket buffer, as a real flood may.
        const auto lastPublished = [&] {
            const QList<ConfigVYXDetail> list = controller->getVyxList();
            return describe(list).contains(describe({lastRecord}).first()) && emitted.last() == listEvent(list);
        };
        QVERIFY(QTest::qWaitFor(
            [&] {
                announce(lastRecord);
                return QTest::qWaitFor(lastPublished, 2 * int(MulticastMessageController::publishInterval.count()));
            },
            patience::busyMachineMs));
        const qint64 elapsedMs = flapping.elapsed();
        const QStringList lists = emitted.take().filter(QStringLiteral("list:"));
        qInfo("%d flaps: %d lists published in %lld ms", flaps, int(lists.size()), elapsedMs);
        QVERIFY2(lists.size() <= elapsedMs / MulticastMessageController::publishInterval.count() + 2,
                 qPrintable(QStringLiteral("%1 lists in %2 ms").arg(lists.size()).arg(elapsedMs)));
        for (qsizetype i = 1; i < lists.size(); ++i)
            QVERIFY2(lists.at(i) != lists.at(i - 1), "a list was published that showed nothing new");
        const qsizetype lines = log.messages().filter(QStringLiteral("vyx list is changed")).size();
        QVERIFY2(lines >= 1 && lines <= 1 + elapsedMs / 10000, qPrintable(QString::number(lines)));
    }

    // A partner stored without an address has the one it announces itself and sends its
    // heartbeats from learnt, once both went on for a minute with no other address heard for its
    // key: a host announcing the key from elsewhere and sending its heartbeats holds it back (one
    // line) until a minute after.
    void learnsTheAddressOfAPartnerStoredWithoutOne()
    {
        MessageCapture log;
        auto controller = makeController();
        Emitted emitted(*controller);
        controller->setPartners({{ownKey, 0}, {peerKey, 0}});
        controller->init(true);
        QVERIFY(waitForReceiver(log));
        const auto learntSoFar = [this] {
            QMutexLocker lock(&learntMutex);
            return learnt;
        };

        const quint32 peerIp = ipv4(multicastlink::secondAddress);
        const QString impostor = strangerAddress(0);
        const int contestAt = 10;
        const int learntAt = contestAt + int(multicast::PartnerAddressLearning::learnAfter.count());
        for (int second = 0; second <= learntAt; ++second) {
            clockSeconds->store(1000 + second);
            // Ports that change every second, so the list shows when it was heard.
            QVERIFY(announcedAndListed(*controller,
                                       record(peerKey, multicastlink::secondAddress, {"A", "B"}, second % 2 ? 3 : 1)));
            controller->noteHeartbeat(peerKey, peerIp);
            if (second == contestAt) {
                announceFrom(impostor, record(peerKey, impostor, {"A", "B"}));
                controller->noteHeartbeat(peerKey, ipv4(impostor));
                QTRY_VERIFY_WITH_TIMEOUT(
                    log.contains(
                        QStringLiteral("Address of paired player [%1] not learnt: it is heard from [%2] and [%3]")
                            .arg(QString::fromLatin1(peerKey), multicastlink::secondAddress, impostor)),
                    patience::busyMachineMs);
            }
            if (second < learntAt)
                QVERIFY2(learntSoFar().isEmpty(), qPrintable(QString::number(second)));
        }
        QCOMPARE(learntSoFar(), (QList<QPair<QByteArray, quint32>>{qMakePair(peerKey, peerIp)}));
        // Learnt once.
        clockSeconds->store(1000 + learntAt + 1);
        controller->noteHeartbeat(peerKey, peerIp);
        QCOMPARE(learntSoFar().size(), 1);
    }

    // A host of another subnet announcing a partner's key and sending its heartbeats, for longer
    // than learning takes, is never learnt for it, nor holds back the partner's own address.
    void aHostOfAnotherSubnetIsNeverLearnt_data()
    {
        QTest::addColumn<bool>("partnerSpeaks");
        QTest::newRow("the partner silent") << false;
        QTest::newRow("the partner speaking beside it") << true;
    }

    void aHostOfAnotherSubnetIsNeverLearnt()
    {
        QFETCH(bool, partnerSpeaks);
        // This player's own address on the pair's LAN, as the address watch chose it.
        OwnAddressRule::Choice own;
        own.address = ipv4(multicastlink::firstAddress);
        own.prefixLength = 24;
        own.interfaceName = QStringLiteral("vmc0");
        own.reason = OwnAddressRule::Reason::PartnersHeard;
        own.pairNetwork = true;
        OwnAddressRule::setCurrent(own);
        const auto forgetOwn = qScopeGuard([] { OwnAddressRule::setCurrent({}); });

        MessageCapture log;
        auto controller = makeController(MulticastMessageController::receiverRebuildPause,
                                         &OwnAddressRule::onCurrentPairSubnet);
        Emitted emitted(*controller);
        controller->setPartners({{ownKey, 0}, {peerKey, 0}});
        controller->init(true);
        QVERIFY(waitForReceiver(log));

        const QString elsewhere = QStringLiteral("10.99.0.5");
        const quint32 peerIp = ipv4(multicastlink::secondAddress);
        const int learntAt = int(multicast::PartnerAddressLearning::learnAfter.count());
        for (int second = 0; second <= learntAt + 1; ++second) {
            clockSeconds->store(1000 + second);
            // Ports that change every second, so the list shows when each was heard. The partner
            // goes first: the key stays with the address the list heard first.
            const ConfigVYXDetail stranger = record(peerKey, elsewhere, {"A", "B"}, second % 2 ? 3 : 1);
            const ConfigVYXDetail heard = partnerSpeaks ? record(peerKey, multicastlink::secondAddress, {"A", "B"},
                                                                 second % 2 ? 3 : 1)
                                                        : stranger;
            const QString listed = describe({heard}).first();
            if (partnerSpeaks) {
                announce(heard);
                controller->noteHeartbeat(peerKey, peerIp);
            } else {
                announceFrom(elsewhere, stranger);
            }
            QTRY_VERIFY_WITH_TIMEOUT(describe(controller->getVyxList()).contains(listed), patience::busyMachineMs);
            if (partnerSpeaks)
                announceFrom(elsewhere, stranger);
            controller->noteHeartbeat(peerKey, ipv4(elsewhere));
        }
        QMutexLocker lock(&learntMutex);
        QCOMPARE(learnt, partnerSpeaks ? (QList<QPair<QByteArray, quint32>>{qMakePair(peerKey, peerIp)})
                                       : (QList<QPair<QByteArray, quint32>>{}));
        QVERIFY(log.messages().filter(QStringLiteral("not learnt")).isEmpty());
    }

    void silentReceiverIsRebuiltAfterMoreThanTwentySeconds()
    {
        MessageCapture log;
        auto controller = makeController();
        controller->init(true);
        controller->onWMICallExecutedForVYXInfo();
        QVERIFY(waitForReceiver(log));
        QVERIFY(announcedAndListed(*controller, peerRecord));

        *clockSeconds += 20;
        controller->refreshConnection();
        QVERIFY(!log.contains(QStringLiteral("Refreshing Multicast Connection")));

        *clockSeconds += 1;
        QElapsedTimer rebuild;
        rebuild.start();
        controller->refreshConnection();
        QVERIFY(log.contains(QStringLiteral("Refreshing Multicast Connection")));
        QVERIFY(waitForReceiver(log, 2));
        QVERIFY(rebuild.elapsed() >= MulticastMessageController::receiverRebuildPause.count());
        // The list is kept, and the new receiver hears.
        QCOMPARE(describe(controller->getVyxList()), describe({own, peerRecord}));
        const ConfigVYXDetail bothPorts = record(peerKey, multicastlink::secondAddress, {"A", "B"}, 3);
        QVERIFY(announcedAndListed(*controller, bothPorts));
        QCOMPARE(describe(controller->getVyxList()), describe({own, bothPorts}));
        // Having heard, it is not rebuilt at the next tick.
        controller->refreshConnection();
        QCOMPARE(log.messages().count(QStringLiteral("Refreshing Multicast Connection")), 1);
    }

    void addressChangeRestartsTheListAndRebindsTheSender()
    {
        MessageCapture log;
        MulticastListener listener;
        auto controller = makeController();
        Emitted emitted(*controller);
        controller->init(true);
        controller->onWMICallExecutedForVYXInfo();
        QVERIFY(waitForReceiver(log));
        QVERIFY(announcedAndListed(*controller, peerRecord));
        QTRY_COMPARE_WITH_TIMEOUT(emitted.last(), listEvent({own, peerRecord}), patience::busyMachineMs);
        emitted.take();

        // As the IP watch does it when this device got a new address.
        own.ip = ipv4(multicastlink::secondAddress);
        bindAddress->store(own.ip);
        listener.clear();
        controller->refreshMulticastSender();
        controller->vyxIpRefresh(true);
        QCOMPARE(emitted.take(), (QStringList{"changed", listEvent({}), "changed", listEvent({})}));
        QVERIFY(controller->getVyxList().isEmpty());
        controller->init(true);
        QCOMPARE(emitted.take(), (QStringList{"changed", listEvent({own})}));
        QVERIFY(waitForReceiver(log, 2));

        // From the refresh on, whatever leaves from the new address announces the new one.
        const auto fromNewAddress = [&] {
            QList<HeardDatagram> fromNew;
            for (const HeardDatagram &datagram : listener.heard()) {
                if (datagram.sender == QHostAddress(multicastlink::secondAddress))
                    fromNew.append(datagram);
            }
            return fromNew;
        };
        QTRY_VERIFY_WITH_TIMEOUT(fromNewAddress().size() >= 2, patience::busyMachineMs);
        for (const HeardDatagram &datagram : fromNewAddress()) {
            const std::optional<ConfigVYXDetail> device = announcement::decodeDevice(datagram.data);
            const std::optional<ConfigToolRecord> tools = announcement::decodeToolDetails(datagram.data);
            QVERIFY(device || tools);
            QCOMPARE(device ? device->ip : tools->ip, own.ip);
        }
        // The new own address is that of the peer socket: its announcements are now this device's own.
        announce(peerRecord);
        QTest::qWait(300);
        QCOMPARE(describe(controller->getVyxList()), describe({own}));
    }

    void configToolStateOpensTheHeartbeatStatusAnnouncement()
    {
        MulticastListener listener;
        auto controller = makeController();
        QSignalSpy states(controller.get(), &MulticastMessageController::signalConfigState);
        controller->init(false);
        controller->onWMICallExecutedForVYXInfo();
        PairedInfoStruct status;
        status.ip = ipv4(multicastlink::firstAddress);
        status.status = HEARTBEAT_ALIVE;
        status.setSelfKey(ownKey);
        status.setPairedKey(peerKey);
        controller->setHeartBeatStatus(status);
        QTRY_VERIFY_WITH_TIMEOUT(listener.types().count(1) >= 2, patience::busyMachineMs);
        QVERIFY(!listener.types().contains(3));

        controller->slotConfigToolState(TOOL_STOPPED);
        QCOMPARE(states.size(), 1);
        QCOMPARE(states.first().first().toInt(), 9);
        QTRY_VERIFY_WITH_TIMEOUT(listener.types().contains(3), patience::busyMachineMs);
    }

    void clearingTheListKeepsTheOwnRecord()
    {
        MessageCapture log;
        auto controller = makeController();
        Emitted emitted(*controller);
        controller->init(false);
        QVERIFY(waitForReceiver(log));
        QVERIFY(announcedAndListed(*controller, peerRecord));
        QTRY_COMPARE_WITH_TIMEOUT(emitted.last(), listEvent({peerRecord}), patience::busyMachineMs);
        emitted.take();

        controller->clearMulticastList();
        QCOMPARE(describe(controller->getVyxList()), describe({own}));
        QCOMPARE(emitted.take(), (QStringList{"changed", listEvent({own})}));
    }

    void rebuildPauseIsSpentOutsideTheCaller()
    {
        // A pause twice as long as the bound below: a caller held for it fails the check.
        MessageCapture log;
        auto controller = makeController(2 * std::chrono::milliseconds(patience::busyMachineMs));
        controller->init(true);
        controller->onWMICallExecutedForVYXInfo();
        QVERIFY(waitForReceiver(log));

        *clockSeconds += 21;
        QElapsedTimer rebuild;
        rebuild.start();
        controller->refreshConnection();
        // The caller is the main thread of the service.
        QVERIFY2(rebuild.elapsed() < patience::busyMachineMs, qPrintable(QString::number(rebuild.elapsed())));
        QVERIFY(log.contains(QStringLiteral("Refreshing Multicast Connection")));
    }

    void destructionEndsBothThreadsWithinTheirBound()
    {
        MessageCapture log;
        auto controller = makeController();
        controller->init(true);
        controller->onWMICallExecutedForVYXInfo();
        QVERIFY(waitForReceiver(log));
        QTest::qWait(700); // the sender is between two announcements

        controller.reset();
        // Neither stop ran out its bound (that is logged as critical): the sender ends at once,
        // the receiver within its grace.
        QVERIFY(log.contains(QStringLiteral("END")));
        QVERIFY(log.messages(QtCriticalMsg).isEmpty());
    }
};

VESK_TEST_MAIN_IN_PRIVATE_NETWORK(TestMulticastMessageController)
#include "tst_multicastmessagecontroller.moc"
