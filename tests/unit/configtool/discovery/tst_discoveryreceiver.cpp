// What the tool's receiver makes of what it hears: the three announcement kinds with
// their length rules, the sender check, and real multicast on a veth pair in the test's
// own network namespace.

#include "messagecapture.h"
#include "multicastlink.h"
#include "patience.h"
#include "privatenetwork.h"
#include "vyxrecord.h"
#include "wirebytes.h"

#include "discovery/multicastreceiver.h"
#include "protocol/multicastannouncement.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QUdpSocket>

using multicast::MulticastReceiver;
using vyxrecord::keyA;
using vyxrecord::keyB;

namespace {

const QHostAddress peer(multicastlink::secondAddress);
const quint32 peerIp = peer.toIPv4Address();

// There are five little-endian 4-byte fields: the type, the ip, and the ports 3, display mode 1
// and config state 6 checked below. Then comes the key, zero-padded to 33 bytes, giving 20 + 33 =
// 53 bytes, the type-1 minimum.
QByteArray fixedPart(int type, quint32 ip, const QByteArray &key = keyA)
{
    return wirebytes::le(type) + wirebytes::le(ip) + wirebytes::le(3) + wirebytes::le(1) + wirebytes::le(6) + key
           + wirebytes::zeros(33 - int(key.size()));
}

// Each display field is 256 bytes, and its text is read up to the padding.
QByteArray displayField(const QByteArray &text)
{
    return text + wirebytes::zeros(256 - int(text.size()));
}

// Appending a 33-byte host field to the 53-byte fixed part gives 86 bytes, the type-2 minimum.
QByteArray hostField(const QByteArray &text)
{
    return text + wirebytes::zeros(33 - int(text.size()));
}

} // namespace

class TestDiscoveryReceiver : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QString error;
        QVERIFY2(multicastlink::setUp(&error), qPrintable(error));
    }

    void playerAnnouncements_data()
    {
        QTest::addColumn<QByteArray>("datagram");
        QTest::addColumn<QHostAddress>("source");
        QTest::addColumn<QByteArray>("hostName");        // of the record, when heard
        QTest::addColumn<QList<QByteArray>>("displays"); // of the record, when heard
        QTest::addColumn<QString>("warning");            // empty: heard

        const QList<QByteArray> none;
        QTest::newRow("type 1 of 53 bytes") << fixedPart(1, peerIp) << peer << QByteArray() << none << QString();
        // 53 bytes plus two whole 256-byte display fields makes 565 bytes and gives two EDIDs.
        QTest::newRow("type 1 of 53 + 512 bytes")
            << fixedPart(1, peerIp) + displayField("DEL-A1B2") + displayField("SAM-0042") << peer << QByteArray()
            << QList<QByteArray>{"DEL-A1B2", "SAM-0042"} << QString();
        // 53 + 247 = 300 bytes, which is short of a whole display field. The partial field is
        // ignored without a warning and the record is still heard.
        QTest::newRow("type 1 of 300 bytes: no whole display field")
            << fixedPart(1, peerIp) + displayField("DEL").left(247) << peer << QByteArray() << none << QString();
        QTest::newRow("type 2 of 86 + 256 bytes")
            << fixedPart(2, peerIp) + hostField("lobby") + displayField("DEL-A1B2") << peer << QByteArray("lobby")
            << QList<QByteArray>{"DEL-A1B2"} << QString();
        // One byte short of the 53-byte minimum, so it is dropped with a warning that gives the
        // length and the sender.
        QTest::newRow("type 1 of 52 bytes") << fixedPart(1, peerIp).left(52) << peer << QByteArray() << none
                                            << "Multicast datagram of 52 bytes from [10.43.21.2] is too short; dropped";
        // 85 bytes is one short of the 86 that type 2 needs.
        QTest::newRow("type 2 of 85 bytes")
            << (fixedPart(2, peerIp) + hostField("lobby")).left(85) << peer << QByteArray() << none
            << "Multicast datagram of 85 bytes from [10.43.21.2] is too short; dropped";
        // Three bytes is shorter even than the 4-byte type field, and it gets the same too-short
        // warning.
        QTest::newRow("three bytes") << QByteArray("\1\0\0", 3) << peer << QByteArray() << none
                                     << "Multicast datagram of 3 bytes from [10.43.21.2] is too short; dropped";
        // Only the first 4 bytes of a valid type-2 datagram are replaced, so the unknown type is
        // the sole reason it is dropped.
        QTest::newRow("type 5") << wirebytes::le(5) + fixedPart(2, peerIp).mid(4) << peer << QByteArray() << none
                                << "Multicast datagram of unknown type 5 from [10.43.21.2]; dropped";
        QTest::newRow("address 0") << fixedPart(1, 0) << peer << QByteArray() << none
                                   << "Announcement of vyx ip[0.0.0.0] came from [10.43.21.2]; dropped";
        QTest::newRow("forged: names another player")
            << fixedPart(2, QHostAddress("10.43.21.11").toIPv4Address()) + hostField("vesk-p1") << peer << QByteArray()
            << none << "Announcement of vyx ip[10.43.21.11] came from [10.43.21.2]; dropped";
        // "not-a-key" is zero-padded into the key field and rejected as malformed.
        QTest::newRow("malformed key") << fixedPart(2, peerIp, "not-a-key") + hostField("x") << peer << QByteArray()
                                       << none << "Announcement of vyx ip[10.43.21.2] has a malformed key; dropped";
    }

    void playerAnnouncements()
    {
        QFETCH(QByteArray, datagram);
        QFETCH(QHostAddress, source);
        QFETCH(QByteArray, hostName);
        QFETCH(QList<QByteArray>, displays);
        QFETCH(QString, warning);

        MulticastReceiver receiver;
        QSignalSpy heard(&receiver, &MulticastReceiver::notifyVYXInfoRecived);
        QSignalSpy statuses(&receiver, &MulticastReceiver::signalSendHBDataReceived);
        MessageCapture log;
        // The bytes are parsed directly with the given source, so no socket is involved.
        receiver.parseMulticastMessage(datagram, source);

        // Each row expects exactly its one warning, or no warning at all.
        QCOMPARE(log.messages(QtWarningMsg), warning.isEmpty() ? QStringList() : QStringList{warning});
        // A player announcement never produces a heartbeat status.
        QCOMPARE(statuses.size(), 0);
        QCOMPARE(heard.size(), warning.isEmpty() ? 1 : 0);
        if (heard.isEmpty())
            return;
        const auto record = heard.first().first().value<ConfigVYXDetail>();
        QCOMPARE(record.ip, peerIp);
        QCOMPARE(record.portsConnected, 3);
        QCOMPARE(record.displayMode, 1);
        QCOMPARE(record.configState, 6);
        QCOMPARE(record.keyText(), keyA);
        QCOMPARE(record.hostNameText(), hostName);
        QCOMPARE(record.edidList, displays);
    }

    void heartbeatStatuses_data()
    {
        QTest::addColumn<QByteArray>("datagram");
        QTest::addColumn<QString>("warning"); // empty: heard

        // The own key is keyA and the paired key is keyB, as the compares below show. The whole
        // encoding is 78 bytes, and one byte less is dropped.
        const QByteArray whole = announcement::encodeHeartbeatDetails(vyxrecord::pairing(peerIp, keyB, keyA, 0));
        QTest::newRow("78 bytes") << whole << QString();
        QTest::newRow("77 bytes") << whole.left(77)
                                  << "Multicast datagram of 77 bytes from [10.43.21.2] is too short; dropped";
        QTest::newRow("another player's status")
            << announcement::encodeHeartbeatDetails(vyxrecord::pairing(vyxrecord::ipv4("10.43.21.11"), keyB, keyA, 0))
            << "Heartbeat status of vyx ip[10.43.21.11] came from [10.43.21.2]; dropped";
    }

    void heartbeatStatuses()
    {
        QFETCH(QByteArray, datagram);
        QFETCH(QString, warning);

        MulticastReceiver receiver;
        QSignalSpy heard(&receiver, &MulticastReceiver::notifyVYXInfoRecived);
        QSignalSpy statuses(&receiver, &MulticastReceiver::signalSendHBDataReceived);
        MessageCapture log;
        receiver.parseMulticastMessage(datagram, peer);

        QCOMPARE(log.messages(QtWarningMsg), warning.isEmpty() ? QStringList() : QStringList{warning});
        QCOMPARE(heard.size(), 0);
        QCOMPARE(statuses.size(), warning.isEmpty() ? 1 : 0);
        if (statuses.isEmpty())
            return;
        const auto status = statuses.first().first().value<PairedInfoStruct>();
        QCOMPARE(status.ip, peerIp);
        QCOMPARE(status.status, 0);
        QCOMPARE(status.selfKey(), keyA);
        QCOMPARE(status.pairedKey(), keyB);
    }

    // A player's configuration tool record is handed on, whole, only from the player it names.
    void toolRecords_data()
    {
        QTest::addColumn<QByteArray>("datagram");
        QTest::addColumn<QString>("warning"); // empty: heard

        // commandingTool is never set here and is expected back as 0.
        ConfigToolRecord record;
        record.ip = peerIp;
        record.runningTool = vyxrecord::ipv4("10.43.21.201");
        record.tablesTool = vyxrecord::ipv4("10.43.21.202");
        record.setKey(keyA);
        const QByteArray whole = announcement::encodeToolDetails(record);
        QTest::newRow("57 bytes") << whole << QString();
        QTest::newRow("56 bytes") << whole.left(56)
                                  << "Multicast datagram of 56 bytes from [10.43.21.2] is too short; dropped";
        // The same record reused with another player's address, which the sender check must
        // reject.
        record.ip = vyxrecord::ipv4("10.43.21.11");
        QTest::newRow("another player's record")
            << announcement::encodeToolDetails(record)
            << "Configuration tool record of vyx ip[10.43.21.11] came from [10.43.21.2]; dropped";
    }

    void toolRecords()
    {
        QFETCH(QByteArray, datagram);
        QFETCH(QString, warning);

        MulticastReceiver receiver;
        QSignalSpy heard(&receiver, &MulticastReceiver::notifyVYXInfoRecived);
        // heard is spied too, so a tool record must never also come out as player info.
        QSignalSpy records(&receiver, &MulticastReceiver::toolRecordReceived);
        MessageCapture log;
        receiver.parseMulticastMessage(datagram, peer);

        QCOMPARE(log.messages(QtWarningMsg), warning.isEmpty() ? QStringList() : QStringList{warning});
        QCOMPARE(heard.size(), 0);
        QCOMPARE(records.size(), warning.isEmpty() ? 1 : 0);
        if (records.isEmpty())
            return;
        const auto record = records.first().first().value<ConfigToolRecord>();
        QCOMPARE(record.ip, peerIp);
        QCOMPARE(record.runningTool, vyxrecord::ipv4("10.43.21.201"));
        QCOMPARE(record.commandingTool, 0u);
        QCOMPARE(record.tablesTool, vyxrecord::ipv4("10.43.21.202"));
        QCOMPARE(record.keyText(), keyA);
    }

    void hearsPlayersOverTheLanInItsOwnThread()
    {
        MessageCapture log;
        QThread thread;
        // A QPointer becomes null once deleteLater runs after the thread finishes, and the last
        // check relies on that.
        QPointer<MulticastReceiver> receiver = new MulticastReceiver;
        receiver->moveToThread(&thread);
        // The socket is created in the receiver's thread only when that thread starts.
        connect(&thread, &QThread::started, receiver, &MulticastReceiver::createMulitcastReciever);
        connect(&thread, &QThread::finished, receiver, &QObject::deleteLater);
        // Queued to this thread: the spy's list is read here.
        QList<ConfigVYXDetail> heard;
        connect(
            receiver, &MulticastReceiver::notifyVYXInfoRecived, this,
            [&](const ConfigVYXDetail &record) { heard << record; }, Qt::QueuedConnection);
        // This snapshot lets joinedOnBothEnds detect the join as a change from it.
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
        const QHostAddress group(QString::fromLatin1(announcement::IPV4_GROUP));
        // The forged datagram is sent first. The loop below and the log check show it was dropped
        // while the real one was heard.
        peerSocket.writeDatagram(fixedPart(2, vyxrecord::ipv4("10.43.21.11")) + hostField("forged"), group, 45454);
        peerSocket.writeDatagram(fixedPart(2, peerIp) + hostField("lobby"), group, 45454);
        QTRY_VERIFY_WITH_TIMEOUT(!heard.isEmpty(), patience::busyMachineMs);
        // The IPv6 copy, whose sender cannot be checked, is not read.
        QUdpSocket ipv6Socket;
        // The IPv6 datagram goes to ff12::2115 on the same port. The 300 ms wait gives it time to
        // arrive before the loop checks that no "over-ipv6" record appeared.
        QVERIFY(ipv6Socket.bind(QHostAddress(QHostAddress::AnyIPv6), 0));
        ipv6Socket.writeDatagram(fixedPart(2, peerIp) + hostField("over-ipv6"), QHostAddress("ff12::2115"), 45454);
        QTest::qWait(300);

        // Each record heard must be the genuine "lobby" one from peer. Neither the forged nor the
        // IPv6 datagram may appear.
        for (const ConfigVYXDetail &record : std::as_const(heard)) {
            QCOMPARE(record.ip, peerIp);
            QCOMPARE(record.hostNameText(), QByteArray("lobby"));
        }
        QTRY_VERIFY_WITH_TIMEOUT(
            log.contains(QStringLiteral("Announcement of vyx ip[10.43.21.11] came from [10.43.21.2]; dropped")),
            patience::busyMachineMs);

        thread.quit();
        QVERIFY(thread.wait(10000));
        // The receiver is deleted through deleteLater once the thread has finished.
        QTRY_VERIFY_WITH_TIMEOUT(receiver.isNull(), patience::busyMachineMs);
    }

    void bindFailureIsLogged()
    {
        QUdpSocket blocker;
        // DontShareAddress keeps port 45454 held exclusively, so the receiver's own bind fails.
        QVERIFY(blocker.bind(QHostAddress(QHostAddress::AnyIPv4), 45454, QAbstractSocket::DontShareAddress));
        MessageCapture log;
        MulticastReceiver receiver;
        receiver.createMulitcastReciever();
        // The bind failure is logged at info level exactly once.
        QCOMPARE(log.messages(QtInfoMsg).filter(QStringLiteral("Multicast socket unable to bind....")).size(), 1);
    }
};

VESK_TEST_MAIN_IN_PRIVATE_NETWORK(TestDiscoveryReceiver)
#include "tst_discoveryreceiver.moc"
