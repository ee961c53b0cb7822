// Heartbeats on real sockets in the test's own network namespace, over a veth pair
// with the addresses 10.43.21.1 and 10.43.21.2: the sender's rhythm and source
// address, what the receiver hands on, and two controllers keeping each other alive
// until one stops sending.

#include "accountsocket.h"
#include "datagramwait.h"
#include "failoverbench.h"
#include "messagecapture.h"
#include "multicastlink.h"
#include "patience.h"
#include "privatenetwork.h"
#include "programdirectory.h"
#include "unreachableproxy.h"
#include "vyxrecord.h"

#include "heartbeat/heartbeatmessagereceiver.h"
#include "heartbeat/heartbeatmessagesender.h"
#include "heartbeat/heartbeatport.h"
#include "protocol/metatypes.h"
#include "settings/xmlreadwritecontrollerbase.h"

#include <QNetworkDatagram>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QUdpSocket>

#include <limits>

#include <unistd.h>

using namespace std::chrono_literals;
using heartbeat::HeartBeatMessageReceiver;
using heartbeat::HeartBeatMessageSender;
using vyxrecord::ipv4;
using vyxrecord::watched;

namespace {

const QByteArray keyA = vyxrecord::keyA;
const QByteArray keyB = vyxrecord::keyB;
constexpr quint16 port = 9083;
constexpr uid_t otherAccount = 47302; // an account of nobody on this machine

HeartBeatMessageSender::AddressSource fixedAddress(const QString &address)
{
    return [ip = ipv4(address)] { return ip; };
}

struct Heard {
    QByteArray data;
    QHostAddress source;
    qint64 atMs = 0; // when it arrived (lastArrivalMs)
};

// A socket that records what reaches one address's heartbeat port.
class Listener
{
public:
    explicit Listener(const QString &address)
    {
        QVERIFY(socket.bind(QHostAddress(address), port));
        noteArrivalTimes(int(socket.socketDescriptor()));
    }
    QList<Heard> take()
    {
        QList<Heard> heard;
        while (socket.hasPendingDatagrams()) {
            const QNetworkDatagram d = socket.receiveDatagram();
            heard.append({d.data(), d.senderAddress(), lastArrivalMs(int(socket.socketDescriptor()))});
        }
        return heard;
    }
    // Collects for the given time, or until that many came.
    QList<Heard> collect(int ms, qsizetype enough = std::numeric_limits<qsizetype>::max())
    {
        QList<Heard> heard;
        const QDeadlineTimer deadline(ms);
        while (!deadline.hasExpired() && heard.size() < enough) {
            socket.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())));
            heard += take();
        }
        return heard;
    }

private:
    QUdpSocket socket;
};

// The sender's loop in a thread of its own, as the controller runs it.
class RunningSender
{
public:
    explicit RunningSender(const QString &ownAddress, std::chrono::milliseconds interval =
                                                          std::chrono::milliseconds(HeartBeatMessageSender::intervalMs))
        : sender(new HeartBeatMessageSender(fixedAddress(ownAddress), port, interval))
    {
        sender->moveToThread(&thread);
        QObject::connect(&thread, &QThread::started, sender, &HeartBeatMessageSender::HeartBeatSender);
        QObject::connect(&thread, &QThread::finished, sender, &QObject::deleteLater);
    }
    // A test may have ended the thread already, and with it the sender.
    ~RunningSender()
    {
        if (thread.isRunning())
            sender->setThreadlive(false);
        thread.quit();
        thread.wait();
        delete sender.data(); // still there only when the thread never ran
    }
    QPointer<HeartBeatMessageSender> sender;
    QThread thread;
};

ConfigVYXDetail player(const QByteArray &key, const QString &ip)
{
    return vyxrecord::make(key, ipv4(ip), {"D-" + key.left(4)}, 1, DISPLAY_MODE_PERSISTENT);
}

} // namespace

class TestHeartBeatMessages : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        protocol::registerMetaTypes();
        QString error;
        QVERIFY2(multicastlink::setUp(&error), qPrintable(error));
    }

    void senderSendsTheKeyFromTheOwnAddressEveryTwoSeconds()
    {
        Listener second(multicastlink::secondAddress);
        RunningSender running(multicastlink::firstAddress);
        running.sender->setAddressList({QHostAddress(multicastlink::secondAddress)});
        running.sender->startHeartBeatMessage(keyA + QByteArray("\0tail", 5));
        running.thread.start();

        // Switched off (as it starts): the loop turns, nothing leaves.
        QCOMPARE(second.collect(2500).size(), 0);

        running.sender->setHeartBeatSendStatus(true);
        const QList<Heard> heard = second.collect(patience::busyMachineMs, 2);
        QCOMPARE(heard.size(), 2);
        for (const Heard &h : heard) {
            QCOMPARE(h.data, keyA); // up to the first zero byte
            QCOMPARE(h.source, QHostAddress(multicastlink::firstAddress));
        }
        // Every two seconds: never sooner, and no freeze between two.
        const qint64 interval = heard.at(1).atMs - heard.at(0).atMs;
        QVERIFY2(interval >= 1900 && interval < patience::freezeMs, qPrintable(QString::number(interval)));

        // An empty list sends nothing.
        running.sender->setAddressList({});
        second.collect(2100);
        QCOMPARE(second.collect(2100).size(), 0);
    }

    void stopEndsTheLoopMidPause()
    {
        // A pause no wait of this test outlasts: a stop that waited it out would hang.
        Listener second(multicastlink::secondAddress);
        RunningSender running(multicastlink::firstAddress, std::chrono::hours(1));
        running.sender->setAddressList({QHostAddress(multicastlink::secondAddress)});
        running.sender->startHeartBeatMessage(keyA);
        running.sender->setHeartBeatSendStatus(true);
        running.thread.start();
        QCOMPARE(second.collect(patience::busyMachineMs, 1).size(), 1);
        running.sender->setThreadlive(false);
        running.thread.quit();
        QVERIFY(running.thread.wait(patience::busyMachineMs));
    }

    void oneHeartbeatToEachAddressPerCycle()
    {
        Listener first(multicastlink::firstAddress);
        Listener second(multicastlink::secondAddress);
        RunningSender running(multicastlink::secondAddress);
        running.sender->setAddressList(
            {QHostAddress(multicastlink::firstAddress), QHostAddress(multicastlink::secondAddress)});
        running.sender->startHeartBeatMessage(keyB);
        running.sender->setHeartBeatSendStatus(true);
        running.thread.start(); // the first cycle runs at once
        const QList<Heard> toFirst = first.collect(patience::busyMachineMs, 2);
        const QList<Heard> toSecond = second.collect(patience::busyMachineMs, 2);
        QCOMPARE(toFirst.size(), 2);
        QCOMPARE(toSecond.size(), 2);
        // One per cycle: the second heartbeat to an address waited for the next cycle.
        for (const QList<Heard> &heard : {toFirst, toSecond})
            QVERIFY2(heard.at(1).atMs - heard.at(0).atMs >= 1900,
                     qPrintable(QString::number(heard.at(1).atMs - heard.at(0).atMs)));
        QCOMPARE(toFirst.first().source, QHostAddress(multicastlink::secondAddress));
    }

    void heartbeatsPassBesideAProxyForTheInternet()
    {
        UnreachableProxy proxy;
        HeartBeatMessageReceiver receiver(fixedAddress(multicastlink::firstAddress), port);
        receiver.createHeartBeatReceiver();
        QSignalSpy received(&receiver, &HeartBeatMessageReceiver::notifyMessageReceived);
        RunningSender running(multicastlink::secondAddress);
        running.sender->setAddressList({QHostAddress(multicastlink::firstAddress)});
        running.sender->startHeartBeatMessage(keyB);
        running.sender->setHeartBeatSendStatus(true);
        running.thread.start();
        QTRY_VERIFY_WITH_TIMEOUT(!received.isEmpty(), 10000);
        QCOMPARE(received.first().first().toString(), QString::fromLatin1(keyB));
        QCOMPARE(received.first().at(1).value<quint32>(), ipv4(multicastlink::secondAddress));
    }

    void receiverHandsOnOnlyKeys_data()
    {
        QTest::addColumn<QByteArray>("datagram");
        QTest::addColumn<bool>("handedOn");
        QTest::newRow("a key") << keyB << true;
        QTest::newRow("31 characters") << keyB.left(31) << false;
        QTest::newRow("33 characters") << keyB + "0" << false;
        QTest::newRow("upper case") << keyB.toUpper() << false;
        QTest::newRow("zero byte inside") << keyB.left(10) + QByteArray(1, '\0') + keyB.mid(11) << false;
        QTest::newRow("empty") << QByteArray() << false;
        QTest::newRow("not hexadecimal") << QByteArray(32, 'g') << false;
    }

    void receiverHandsOnOnlyKeys()
    {
        QFETCH(QByteArray, datagram);
        QFETCH(bool, handedOn);
        HeartBeatMessageReceiver receiver(fixedAddress(multicastlink::firstAddress), port);
        receiver.createHeartBeatReceiver();
        QSignalSpy received(&receiver, &HeartBeatMessageReceiver::notifyMessageReceived);
        QUdpSocket peer;
        QVERIFY(peer.bind(QHostAddress(multicastlink::secondAddress), 0));
        if (!handedOn)
            QTest::ignoreMessage(QtWarningMsg,
                                 qPrintable(QStringLiteral("Heartbeat datagram of %1 bytes from [%2] is not a key; "
                                                           "dropped")
                                                .arg(datagram.size())
                                                .arg(multicastlink::secondAddress)));
        // A valid key behind the datagram shows when the datagram has been handled.
        peer.writeDatagram(datagram, QHostAddress(multicastlink::firstAddress), port);
        peer.writeDatagram(keyA, QHostAddress(multicastlink::firstAddress), port);
        QTRY_COMPARE_WITH_TIMEOUT(received.size(), handedOn ? 2 : 1, patience::busyMachineMs);
        if (handedOn)
            QCOMPARE(received.first().first().toString(), QString::fromLatin1(datagram));
        QCOMPARE(received.last().first().toString(), QString::fromLatin1(keyA));
        QCOMPARE(received.last().at(1).value<quint32>(), ipv4(multicastlink::secondAddress));
    }

    void receiverWithoutAnOwnAddressBindsNothing()
    {
        MessageCapture log;
        HeartBeatMessageReceiver receiver([] { return quint32(0); }, port);
        receiver.createHeartBeatReceiver();
        QVERIFY(log.messages().isEmpty());
        // The port is still free.
        QUdpSocket other;
        QVERIFY(other.bind(QHostAddress(multicastlink::firstAddress), port));
    }

    // The service holds the heartbeat port of every address; the receiver binds the own address
    // beside it, and a new receiver binds the new address when it changes. Each takes what is
    // sent to its address; no other account can bind the port at any address, neither beside a
    // receiver nor while there is none.
    void receiversBindBesideTheHeldPort()
    {
        if (::geteuid() != 0)
            QSKIP("needs root: sockets of another account");
        const heartbeat::HeartbeatPort held(port);
        const auto anotherAccountBinds = [] {
            QStringList won;
            for (const QString &address : {QStringLiteral("0.0.0.0"), multicastlink::firstAddress,
                                           multicastlink::secondAddress, QStringLiteral("127.0.0.1")}) {
                for (const bool reuseAddress : {false, true}) {
                    AccountSocket::Options options{QHostAddress(address), port, reuseAddress};
                    for (const bool reusePort : {false, true}) {
                        options.reusePort = reusePort;
                        if (AccountSocket(otherAccount, otherAccount, options).isValid())
                            won << QStringLiteral("%1 %2 %3").arg(address).arg(reuseAddress).arg(reusePort);
                    }
                }
            }
            return won;
        };
        // A socket of another account is made at all: the refusals below are the port's.
        QVERIFY(
            AccountSocket(otherAccount, otherAccount, AccountSocket::Options{QHostAddress::LocalHost, 0}).isValid());
        QCOMPARE(anotherAccountBinds(), QStringList());

        for (const QString &own : {multicastlink::firstAddress, multicastlink::secondAddress}) {
            MessageCapture log;
            HeartBeatMessageReceiver receiver(fixedAddress(own), port);
            receiver.createHeartBeatReceiver();
            QCOMPARE(log.messages().filter(QStringLiteral("Binding failed")), QStringList());
            QSignalSpy received(&receiver, &HeartBeatMessageReceiver::notifyMessageReceived);
            QUdpSocket peer;
            QVERIFY(peer.bind(QHostAddress(QHostAddress::LocalHost), 0));
            peer.writeDatagram(keyA, QHostAddress(QHostAddress::LocalHost), port); // not its address
            peer.writeDatagram(keyB, QHostAddress(own), port);
            QTRY_COMPARE_WITH_TIMEOUT(received.size(), 1, patience::busyMachineMs);
            QCOMPARE(received.first().first().toString(), QString::fromLatin1(keyB));
            QCOMPARE(anotherAccountBinds(), QStringList());
        }
        QCOMPARE(anotherAccountBinds(), QStringList());
    }

    void twoControllersKeepEachOtherAliveUntilOneStopsSending()
    {
        ProgramDirectory dir;
        dataB::XMLReadWriteControllerbase::Inst()->setProgramDirectory(dir.path());
        dataB::XMLReadWriteControllerbase::Inst()->setPlayerFailOverValue(1);
        dataB::XMLReadWriteControllerbase::Inst()->setHardwareLEDSupportSetting(1);
        const ConfigVYXDetail a = player(keyA, multicastlink::firstAddress);
        const ConfigVYXDetail b = player(keyB, multicastlink::secondAddress);
        FailoverBench benchA(a, port);
        FailoverBench benchB(b, port);
        for (FailoverBench *bench : {&benchA, &benchB}) {
            bench->setDevices({a, b});
            bench->heartbeat().setPairedInfoMap({{keyA, keyB}, {keyB, keyA}});
            bench->heartbeat().init(1);
        }
        benchA.heartbeat().setHeartBeatSenderList({int(b.ip)});
        benchA.heartbeat().setHeartBeatMonitoringIPlist({watched(b, keyA)});
        benchB.heartbeat().setHeartBeatSenderList({int(a.ip)});
        benchB.heartbeat().setHeartBeatMonitoringIPlist({watched(a, keyB)});
        QSignalSpy bDown(&benchA.heartbeat(), &heartbeat::HeartBeatController::notifyVyxIsDown);
        QSignalSpy aDown(&benchB.heartbeat(), &heartbeat::HeartBeatController::notifyVyxIsDown);
        benchA.heartbeat().StartHeartBeatSender(keyA);
        benchB.heartbeat().StartHeartBeatSender(keyB);

        // Each fake second that passes, the real heartbeats of the last 2.2 s came in.
        const auto passEightSeconds = [&] {
            for (int i = 0; i < 4; ++i) {
                QTest::qWait(2200);
                for (FailoverBench *bench : {&benchA, &benchB}) {
                    bench->advance(2000ms);
                    bench->heartbeat().checkVYXLive();
                }
            }
        };
        passEightSeconds();
        QCOMPARE(aDown.size(), 0);
        QCOMPARE(bDown.size(), 0);

        benchA.heartbeat().setHeartBeatSendStatus(false);
        passEightSeconds();
        QCOMPARE(aDown.size(), 1);
        QCOMPARE(aDown.first().first().toString(), QString::fromLatin1(keyA));
        QCOMPARE(bDown.size(), 0);
    }
};

VESK_TEST_MAIN_IN_PRIVATE_NETWORK(TestHeartBeatMessages)
#include "tst_heartbeatmessages.moc"
