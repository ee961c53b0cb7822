// What the receiver accepts of what it hears, on its own and over real multicast on a
// veth pair in the test's own network namespace.

#include "messagecapture.h"
#include "multicastlink.h"
#include "patience.h"
#include "privatenetwork.h"
#include "unreachableproxy.h"
#include "vyxrecord.h"

#include "multicast/multicastreceiver.h"
#include "multicast/multicastsender.h"
#include "protocol/multicastannouncement.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QUdpSocket>

#include <atomic>
#include <memory>

using multicast::MulticastReceiver;

namespace {

using vyxrecord::keyA;
using vyxrecord::keyB; // this device's

const QHostAddress own(multicastlink::firstAddress);
const QHostAddress peer(multicastlink::secondAddress);

// The record claims the given address, with keyA and two display strings by default.
// acceptsOnlyCheckedAnnouncements reads the 3, 3 and 6 back as portsConnected, displayMode and
// configState, and reads "peer-host" back as the host name.
ConfigVYXDetail announced(const QHostAddress &address, const QByteArray &key = keyA,
                          const QList<QByteArray> &displays = {"DEL-A1B2", "SAM-0042"})
{
    return vyxrecord::make(key, address.toIPv4Address(), displays, 3, 3, 6, "peer-host");
}

// Only ip and key are filled in. The rows that refuse a looped-back copy of this device's
// announcement, or its key arriving from another host, rest on these two fields.
ConfigVYXDetail ownRecord()
{
    ConfigVYXDetail d;
    d.ip = own.toIPv4Address();
    d.setKey(keyB);
    return d;
}

// A steady clock that moves only when told.
struct ManualClock {
    // The counter sits behind a shared pointer, so every Clock handed out reads the same value
    // that advance moves. It is atomic, so reads and advances need no lock. It starts at 1000
    // seconds.
    std::shared_ptr<std::atomic<qint64>> seconds = std::make_shared<std::atomic<qint64>>(1000);
    MulticastReceiver::Clock clock() const
    {
        // The lambda holds its own copy of the shared pointer, so the clock stays usable even if
        // the ManualClock is destroyed first.
        return [s = seconds] { return std::chrono::steady_clock::time_point(std::chrono::seconds(s->load())); };
    }
    void advance(qint64 by) const { *seconds += by; }
};

// The strings are distinct, for example displays(2) is {"D0", "D1"}, so a test can tell which of
// them survived.
QList<QByteArray> displays(int count)
{
    QList<QByteArray> list;
    for (int i = 0; i < count; ++i)
        list << "D" + QByteArray::number(i);
    return list;
}

} // namespace

class TestMulticastReceiver : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Every test below uses the multicast link set up here. If setUp fails, the text it wrote into
    // error becomes the failure message and no test function runs.
    void initTestCase()
    {
        QString error;
        QVERIFY2(multicastlink::setUp(&error), qPrintable(error));
    }

    void acceptsOnlyCheckedAnnouncements_data()
    {
        QTest::addColumn<QByteArray>("datagram");
        QTest::addColumn<QHostAddress>("source");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("warning"); // what the log says of a dropped one; empty: nothing

        const ConfigVYXDetail fromPeer = announced(peer);
        // Both datagram kinds are accepted when the ip inside the record equals the source
        // address.
        QTest::newRow("type 2 from its own address")
            << announcement::encodeSystemDetails(fromPeer) << peer << true << QString();
        QTest::newRow("type 1 from its own address")
            << announcement::encodeDevice(fromPeer) << peer << true << QString();
        // A looped-back copy of this device's own announcement is dropped without any warning,
        // unlike the refused and dropped rows below.
        QTest::newRow("this device's own, looped back")
            << announcement::encodeSystemDetails(announced(own)) << own << false << QString();
        // keyB is this device's key. The warning names that key and the source, 10.43.21.2.
        QTest::newRow("this device's key from another host")
            << announcement::encodeSystemDetails(announced(peer, keyB)) << peer << false
            << "Announcement of this device's key [" + QString::fromLatin1(keyB) + "] came from [10.43.21.2]; refused";
        QTest::newRow("another player's address from this source")
            << announcement::encodeSystemDetails(announced(QHostAddress("10.43.21.9"))) << peer << false
            << "Announcement of vyx ip[10.43.21.9] came from [10.43.21.2]; dropped";
        // The record holds an IPv4 address that an IPv6 source can never equal, so this row gets
        // the same message as a mismatched address.
        QTest::newRow("over IPv6 the source cannot be checked")
            << announcement::encodeSystemDetails(fromPeer) << QHostAddress("fe80::1") << false
            << "Announcement of vyx ip[10.43.21.2] came from [fe80::1]; dropped";
        // An upper-cased keyA fails the key check, and so does an empty key. Both give the same
        // warning.
        QTest::newRow("upper-case key") << announcement::encodeDevice(announced(peer, keyA.toUpper())) << peer << false
                                        << "Announcement of vyx ip[10.43.21.2] has a malformed key; dropped";
        QTest::newRow("empty key") << announcement::encodeDevice(announced(peer, QByteArray())) << peer << false
                                   << "Announcement of vyx ip[10.43.21.2] has a malformed key; dropped";
        // Cutting a valid type 2 datagram to 85 bytes makes it too short. The warning reports the
        // byte count that actually arrived.
        QTest::newRow("short type 2") << announcement::encodeSystemDetails(fromPeer).left(85) << peer << false
                                      << "Multicast datagram of 85 bytes from [10.43.21.2] is too short; dropped";
        QTest::newRow("three bytes") << QByteArray("\2\0\0", 3) << peer << false
                                     << "Multicast datagram of 3 bytes from [10.43.21.2] is too short; dropped";
        // A heartbeat whose ip matches the source is still ignored silently, and so are 100 bytes
        // of an unknown type.
        PairedInfoStruct status;
        status.ip = peer.toIPv4Address();
        QTest::newRow("heartbeat status is not for the service")
            << announcement::encodeHeartbeatDetails(status) << peer << false << QString();
        QTest::newRow("unknown type") << QByteArray(100, '\x7f') << peer << false << QString();
    }

    // A LAN host flooding the group fills no log: its first drop is logged, the rest counted.
    void floodOfDropsIsLoggedOncePerSender()
    {
        ManualClock clock;
        MulticastReceiver receiver(clock.clock());
        receiver.SetVYXIp(ownRecord());
        QSignalSpy heard(&receiver, &MulticastReceiver::notifyVYXInfoRecived);
        const QHostAddress other(QStringLiteral("10.43.21.3"));
        MessageCapture log;
        // 1500 rounds from two sources make 3000 drops. Only two warnings are expected, one for
        // each source address, and nothing is emitted.
        for (int i = 0; i < 1500; ++i) {
            receiver.parseMulticastMessage(QByteArray("\2\0\0", 3), peer);
            receiver.parseMulticastMessage(QByteArray("\2\0\0", 3), other);
        }
        QCOMPARE(heard.size(), 0);
        QCOMPARE(log.messages(QtWarningMsg),
                 (QStringList{"Multicast datagram of 3 bytes from [10.43.21.2] is too short; dropped",
                              "Multicast datagram of 3 bytes from [10.43.21.3] is too short; dropped"}));
    }

    void acceptsOnlyCheckedAnnouncements()
    {
        QFETCH(QByteArray, datagram);
        QFETCH(QHostAddress, source);
        QFETCH(bool, accepted);
        QFETCH(QString, warning);

        ManualClock clock;
        MulticastReceiver receiver(clock.clock());
        receiver.SetVYXIp(ownRecord());
        QSignalSpy heard(&receiver, &MulticastReceiver::notifyVYXInfoRecived);
        // The clock moves 30 seconds after construction and before the datagram. So the silence
        // reads 0 if the datagram reset it, and 30 if it did not.
        clock.advance(30);
        MessageCapture log;

        receiver.parseMulticastMessage(datagram, source);

        QCOMPARE(heard.size(), accepted ? 1 : 0);
        QCOMPARE(log.messages(QtWarningMsg), warning.isEmpty() ? QStringList() : QStringList{warning});
        // Only an accepted announcement counts as heard.
        QCOMPARE(receiver.getLastMessageTimeStamp(), accepted ? 0 : 30);
        if (!accepted)
            return;
        // The record arrives as the signal's first argument, wrapped in a QVariant.
        const auto record = heard.first().first().value<ConfigVYXDetail>();
        // Only SYSTEM_DETAILS datagrams carry a host name. A device datagram yields an empty one.
        const bool withHostName = announcement::typeOf(datagram) == announcement::SYSTEM_DETAILS;
        QCOMPARE(record.ip, peer.toIPv4Address());
        QCOMPARE(record.keyText(), keyA);
        QCOMPARE(record.hostNameText(), withHostName ? QByteArray("peer-host") : QByteArray());
        QCOMPARE(record.edidList, (QList<QByteArray>{"DEL-A1B2", "SAM-0042"}));
        QCOMPARE(record.portsConnected, 3);
        QCOMPARE(record.displayMode, 3);
        QCOMPARE(record.configState, 6);
    }

    void keepsAtMostTwoDisplayStrings()
    {
        MulticastReceiver receiver;
        receiver.SetVYXIp(ownRecord());
        QSignalSpy heard(&receiver, &MulticastReceiver::notifyVYXInfoRecived);
        MessageCapture log;

        receiver.parseMulticastMessage(announcement::encodeDevice(announced(peer, keyA, displays(2))), peer);
        // The seven-string datagram is still accepted, but its record keeps only D0 and D1, and
        // one warning reports the count. The two-string datagram logs nothing.
        receiver.parseMulticastMessage(announcement::encodeDevice(announced(peer, keyA, displays(7))), peer);

        QCOMPARE(heard.size(), 2);
        QCOMPARE(heard.at(0).first().value<ConfigVYXDetail>().edidList, displays(2));
        QCOMPARE(heard.at(1).first().value<ConfigVYXDetail>().edidList, displays(2));
        QCOMPARE(
            log.messages(QtWarningMsg),
            QStringList{"Announcement of vyx ip[10.43.21.2] carries 7 display strings; only the first 2 are kept"});
    }

    void silenceIsCountedInWholeSecondsOnASteadyClock()
    {
        ManualClock clock;
        MulticastReceiver receiver(clock.clock());
        // Trace: the receiver is built at 1000 s, so it reads 0. After 25 s it reads 25. The
        // accepted datagram at 1025 s resets it, and 3 seconds later it reads 3.
        QCOMPARE(receiver.getLastMessageTimeStamp(), 0);
        clock.advance(25);
        QCOMPARE(receiver.getLastMessageTimeStamp(), 25);
        receiver.parseMulticastMessage(announcement::encodeDevice(announced(peer)), peer);
        clock.advance(3);
        QCOMPARE(receiver.getLastMessageTimeStamp(), 3);
    }

    void hearsThePeerOverTheLanInItsOwnThread()
    {
        MessageCapture log;
        QThread thread;
        // A QPointer lets the test see when deleteLater, queued on the thread's finished signal,
        // has destroyed the receiver.
        QPointer<MulticastReceiver> receiver = new MulticastReceiver;
        receiver->SetVYXIp(ownRecord());
        receiver->moveToThread(&thread);
        // createMulitcastReciever runs in the worker thread once that thread starts, so the socket
        // is created there.
        connect(&thread, &QThread::started, receiver, &MulticastReceiver::createMulitcastReciever);
        connect(&thread, &QThread::finished, receiver, &QObject::deleteLater);

        QMutex heardMutex;
        QList<ConfigVYXDetail> heard; // guarded by heardMutex
        QSet<Qt::HANDLE> heardIn;     // guarded by heardMutex
        // DirectConnection runs the lambda in whichever thread emits. The mutex is needed because
        // the test thread reads heard and heardIn while the worker may be writing them.
        connect(
            receiver, &MulticastReceiver::notifyVYXInfoRecived, receiver,
            [&](const ConfigVYXDetail &record) {
                QMutexLocker lock(&heardMutex);
                heard << record;
                heardIn << QThread::currentThreadId();
            },
            Qt::DirectConnection);
        const auto heardCount = [&] {
            QMutexLocker lock(&heardMutex);
            return heard.size();
        };
        // This snapshot lets joinedOnBothEnds distinguish a fresh join from membership that
        // already existed.
        const multicastlink::GroupMembers membersBefore = multicastlink::groupMembers();
        thread.start();
        QTRY_VERIFY_WITH_TIMEOUT(
            log.contains(QStringLiteral("Ip Address:: 10.43.21.2 Protocol::IPv4Protocol  interface "
                                        "humanReadableName:: vmc1")),
            patience::busyMachineMs);
        // The line comes a moment before the join; the receiver hears once it has joined.
        QTRY_VERIFY_WITH_TIMEOUT(multicastlink::joinedOnBothEnds(membersBefore), patience::busyMachineMs);

        QUdpSocket peerSocket;
        QVERIFY(peerSocket.bind(peer, 0));
        QUdpSocket ownSocket;
        QVERIFY(ownSocket.bind(own, 0));
        const QHostAddress group(QStringLiteral("239.255.43.21"));
        // This device's own announcement and a forged one go first, then the peer's.
        ownSocket.writeDatagram(announcement::encodeSystemDetails(announced(own)), group, 45454);
        peerSocket.writeDatagram(announcement::encodeSystemDetails(announced(QHostAddress("10.43.21.9"))), group,
                                 45454);
        peerSocket.writeDatagram(announcement::encodeSystemDetails(announced(peer)), group, 45454);
        QTRY_VERIFY_WITH_TIMEOUT(heardCount() > 0, patience::busyMachineMs);
        QTest::qWait(200);

        {
            QMutexLocker lock(&heardMutex);
            // Looped back and over the wire: one datagram may arrive more than once.
            for (const ConfigVYXDetail &record : std::as_const(heard)) {
                QCOMPARE(record.ip, peer.toIPv4Address());
                QCOMPARE(record.hostNameText(), QByteArray("peer-host"));
            }
            // Every emission came from a single thread, and it was not the test thread, so the
            // receiver did its work in the worker.
            QCOMPARE(heardIn.size(), 1);
            QVERIFY(!heardIn.contains(QThread::currentThreadId()));
        }

        // The IPv6 copy is not read.
        QUdpSocket ipv6Socket;
        // The datagram goes to an IPv6 group on the same port. No new record may appear within 300
        // ms.
        QVERIFY(ipv6Socket.bind(QHostAddress(QHostAddress::AnyIPv6), 0));
        const int before = heardCount();
        ipv6Socket.writeDatagram(announcement::encodeSystemDetails(announced(peer)), QHostAddress("ff12::2115"), 45454);
        QTest::qWait(300);
        QCOMPARE(heardCount(), before);

        // Quitting emits finished, which queues deleteLater. The QTRY then waits until the
        // receiver is actually gone.
        thread.quit();
        QVERIFY(thread.wait(1000));
        QTRY_VERIFY_WITH_TIMEOUT(receiver.isNull(), patience::busyMachineMs);
    }

    void hearsTheSenderBesideAProxyForTheInternet()
    {
        // With the proxy in scope, the receiver, which lives in the test thread, and the sender
        // must still exchange a datagram within 10 seconds.
        UnreachableProxy proxy;
        MulticastReceiver receiver;
        receiver.SetVYXIp(ownRecord());
        receiver.createMulitcastReciever();
        QSignalSpy heard(&receiver, &MulticastReceiver::notifyVYXInfoRecived);

        QThread thread;
        // The sender is given a function that returns peer's IPv4 address.
        QPointer<multicast::MulticastSender> sender = new multicast::MulticastSender(
            [] { return peer.toIPv4Address(); });
        sender->moveToThread(&thread);
        connect(&thread, &QThread::started, sender, &multicast::MulticastSender::sendDatagram);
        connect(&thread, &QThread::finished, sender, &QObject::deleteLater);
        // The guard clears the thread-live flag before quit and wait. It runs on every exit from
        // this test, including a failed check.
        const auto stop = qScopeGuard([&] {
            sender->setThreadlive(false);
            thread.quit();
            thread.wait();
        });
        thread.start();
        // The record to announce is handed over from the test thread after the worker has started.
        sender->SetVYXInfo(announced(peer));

        // QTRY spins the test thread's event loop, which is what lets this receiver's socket
        // deliver datagrams.
        QTRY_VERIFY_WITH_TIMEOUT(!heard.isEmpty(), 10000);
        QCOMPARE(heard.first().first().value<ConfigVYXDetail>().ip, peer.toIPv4Address());
    }

    void portTakenWithoutSharing()
    {
        QUdpSocket blocker;
        // Binding 45454 on every IPv4 address without sharing makes the receiver's own bind fail.
        // Exactly one info line reporting this is expected.
        QVERIFY(blocker.bind(QHostAddress(QHostAddress::AnyIPv4), 45454, QAbstractSocket::DontShareAddress));
        MessageCapture log;
        MulticastReceiver receiver;
        receiver.createMulitcastReciever();
        QCOMPARE(log.messages(QtInfoMsg).filter(QStringLiteral("Multicast socket unable to bind....")).size(), 1);
    }
};

VESK_TEST_MAIN_IN_PRIVATE_NETWORK(TestMulticastReceiver)
#include "tst_multicastreceiver.moc"
