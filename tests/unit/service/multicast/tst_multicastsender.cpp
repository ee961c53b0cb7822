// The sender's announcements over real multicast on a veth pair in the test's own
// network namespace: what it sends, when, from where, and how it stops.

#include "messagecapture.h"
#include "multicastlink.h"
#include "multicastlistener.h"
#include "patience.h"
#include "privatenetwork.h"
#include "vyxrecord.h"

#include "failover/deviceidentity.h"
#include "multicast/multicastsender.h"
#include "protocol/multicastannouncement.h"

#include <QPointer>
#include <QTest>
#include <QThread>

#include <atomic>
#include <memory>
#include <optional>

using multicast::MulticastSender;

namespace {

using vyxrecord::ipv4;
using vyxrecord::keyA;
using vyxrecord::keyB;

ConfigVYXDetail ownRecord(int configState = 0)
{
    return vyxrecord::make(keyA, ipv4(multicastlink::firstAddress), {"DEL-A1B2"}, 1, 3, configState,
                           "not-the-machines-name");
}

ConfigVYXDetail withOwnHostName(ConfigVYXDetail record)
{
    record.setHostName(playerfailover::deviceidentity::ownHostName());
    return record;
}

HeardDatagram lastOfType(const QList<HeardDatagram> &heard, qint32 type)
{
    for (auto it = heard.crbegin(); it != heard.crend(); ++it) {
        if (it->type() == type)
            return *it;
    }
    return {};
}

// A sender running its loop in a thread of its own, as the controller runs it.
class RunningSender
{
public:
    // With a record, the loop has it from its first step on: a step longer than the test
    // would otherwise hold a record given after the loop's first look at it.
    explicit RunningSender(MulticastSender::AddressSource source,
                           std::chrono::milliseconds step = std::chrono::milliseconds(MulticastSender::stepMs),
                           const std::optional<ConfigVYXDetail> &record = std::nullopt)
        : sender(new MulticastSender(std::move(source), step))
    {
        if (record)
            sender->SetVYXInfo(*record);
        sender->moveToThread(&thread);
        QObject::connect(&thread, &QThread::started, sender, &MulticastSender::sendDatagram);
        QObject::connect(&thread, &QThread::finished, sender, &QObject::deleteLater);
        thread.start();
    }
    ~RunningSender() { stop(); }
    bool stop()
    {
        if (sender)
            sender->setThreadlive(false);
        thread.quit();
        return thread.wait(patience::busyMachineMs);
    }

    QThread thread;
    QPointer<MulticastSender> sender;
};

} // namespace

class TestMulticastSender : public QObject
{
    Q_OBJECT

private:
    std::shared_ptr<std::atomic<quint32>> boundAddress = std::make_shared<std::atomic<quint32>>(
        ipv4(multicastlink::firstAddress));
    MulticastSender::AddressSource addressSource()
    {
        return [address = boundAddress] { return address->load(); };
    }

private Q_SLOTS:
    void initTestCase()
    {
        QString error;
        QVERIFY2(multicastlink::setUp(&error), qPrintable(error));
    }

    void init() { boundAddress->store(ipv4(multicastlink::firstAddress)); }

    void announcesOnlyOnceItHasAnAddress()
    {
        MulticastListener listener;
        QVERIFY(listener.isListening());
        RunningSender running(addressSource());
        QTest::qWait(1200);
        QCOMPARE(listener.heard().size(), 0);

        running.sender->SetVYXInfo(ownRecord());
        QTRY_VERIFY_WITH_TIMEOUT(listener.types().size() >= 2, patience::busyMachineMs);
        QCOMPARE(listener.types().mid(0, 2), (QList<qint32>{2, 1}));

        // The host name is the machine's own, whatever the record said.
        const ConfigVYXDetail expected = withOwnHostName(ownRecord());
        const QList<HeardDatagram> heard = listener.heard();
        QCOMPARE(heard.at(0).data.toHex(), announcement::encodeSystemDetails(expected).toHex());
        QCOMPARE(heard.at(1).data.toHex(), announcement::encodeDevice(expected).toHex());
        QVERIFY2(heard.at(1).atMs - heard.at(0).atMs >= 450, "type 1 follows type 2 after 500 ms");
        for (const HeardDatagram &datagram : heard) {
            QCOMPARE(datagram.sender, QHostAddress(multicastlink::firstAddress));
            QVERIFY(datagram.senderPort != 0);
        }

        // The same bytes went to the IPv6 group, from the same port number.
        QTRY_COMPARE_WITH_TIMEOUT(listener.heard(QAbstractSocket::IPv6Protocol).size() >= 2, true,
                                  patience::busyMachineMs);
        const QList<HeardDatagram> heard6 = listener.heard(QAbstractSocket::IPv6Protocol);
        QCOMPARE(heard6.at(0).data, heard.at(0).data);
        QCOMPARE(heard6.at(0).senderPort, heard.at(0).senderPort);
    }

    void heartbeatStatusOnlyInGatedStatesWithAnAddress()
    {
        MulticastListener listener;
        RunningSender running(addressSource());
        running.sender->SetVYXInfo(ownRecord(6));

        // State 6 but no partner address: no type 3, yet the cycle lasts 2 s (with the tool
        // record of a player that holds no pair table).
        QTRY_VERIFY_WITH_TIMEOUT(listener.types().count(2) >= 2, patience::busyMachineMs);
        QCOMPARE(listener.types().count(3), 0);
        const QList<HeardDatagram> first = listener.heard();
        QCOMPARE(first.first().type(), 2);
        QVERIFY2(lastOfType(first, 2).atMs - first.first().atMs >= 1900, "a gated cycle lasts 2 s");

        PairedInfoStruct status;
        status.ip = ipv4(multicastlink::firstAddress);
        status.status = HEARTBEAT_DOWN;
        status.setSelfKey(keyA);
        status.setPairedKey(keyB);
        running.sender->setHeartBeatStatus(status);
        QTRY_VERIFY_WITH_TIMEOUT(listener.types().contains(3), patience::busyMachineMs);
        for (const HeardDatagram &datagram : listener.heard()) {
            if (datagram.type() == 3)
                QCOMPARE(datagram.data.toHex(), announcement::encodeHeartbeatDetails(status).toHex());
        }

        // A record in state 0 closes the gate: a cycle that announces state 0 sends no type 3
        // before the next cycle begins. The tool's state 9 opens it again.
        running.sender->SetVYXInfo(ownRecord(0));
        const QByteArray closedCycle = announcement::encodeSystemDetails(withOwnHostName(ownRecord(0)));
        const auto closedCycleStarts = [&] {
            QList<qsizetype> starts;
            const QList<HeardDatagram> heard = listener.heard();
            for (qsizetype i = 0; i < heard.size(); ++i) {
                if (heard.at(i).data == closedCycle)
                    starts.append(i);
            }
            return starts;
        };
        QTRY_VERIFY_WITH_TIMEOUT(closedCycleStarts().size() >= 2, patience::busyMachineMs);
        const QList<qsizetype> starts = closedCycleStarts();
        const QList<qint32> closedTypes = listener.types().mid(starts.at(0), starts.at(1) - starts.at(0));
        QCOMPARE(closedTypes, (QList<qint32>{2, 1, 4}));

        running.sender->slotConfigState(9);
        listener.clear();
        QTRY_VERIFY_WITH_TIMEOUT(listener.types().contains(3), patience::busyMachineMs);
    }

    // Each cycle ends with the player's tool record (type 4), with its own address and key,
    // while it names a tool or says that the player holds no pair table.
    void toolRecordWhileItHasSomethingToSay()
    {
        MulticastListener listener;
        RunningSender running(addressSource(), std::chrono::milliseconds(MulticastSender::stepMs), ownRecord());
        QTRY_VERIFY_WITH_TIMEOUT(listener.types().count(2) >= 2, patience::busyMachineMs);
        QCOMPARE(listener.types().mid(0, 3), (QList<qint32>{2, 1, 4}));
        ConfigToolRecord expected;
        expected.ip = ipv4(multicastlink::firstAddress);
        expected.setKey(keyA);
        QCOMPARE(lastOfType(listener.heard(), 4).data.toHex(), announcement::encodeToolDetails(expected).toHex());

        ConfigToolRecord tools;
        tools.runningTool = ipv4(QStringLiteral("10.43.21.201"));
        tools.commandingTool = tools.runningTool;
        tools.pairTableHeld = 1;
        running.sender->setToolRecord(tools);
        expected.runningTool = tools.runningTool;
        expected.commandingTool = tools.commandingTool;
        expected.pairTableHeld = 1;
        const QByteArray wanted = announcement::encodeToolDetails(expected);
        QTRY_COMPARE_WITH_TIMEOUT(lastOfType(listener.heard(), 4).data.toHex(), wanted.toHex(),
                                  patience::busyMachineMs);

        // A configured player that no tool commands.
        ConfigToolRecord configured;
        configured.pairTableHeld = 1;
        running.sender->setToolRecord(configured);
        QTest::qWait(2 * MulticastSender::stepMs);
        listener.clear();
        QTRY_VERIFY_WITH_TIMEOUT(listener.types().count(2) >= 2, patience::busyMachineMs);
        QCOMPARE(listener.types().count(4), 0);
    }

    void rebindMovesToTheNewAddressAndPort()
    {
        MessageCapture log;
        MulticastListener listener;
        RunningSender running(addressSource());
        ConfigVYXDetail record = ownRecord();
        running.sender->SetVYXInfo(record);
        QTRY_VERIFY_WITH_TIMEOUT(!listener.heard().isEmpty(), patience::busyMachineMs);
        const quint16 firstPort = listener.heard().first().senderPort;
        QVERIFY(log.contains(QStringLiteral("Bind socket for IP [10.43.21.1], port [0]")));

        boundAddress->store(ipv4(multicastlink::secondAddress));
        record.ip = ipv4(multicastlink::secondAddress);
        running.sender->SetVYXInfo(record);
        running.sender->pubBindIPOnNetworkChange();
        listener.clear();
        QTRY_VERIFY_WITH_TIMEOUT(listener.heard().size() >= 2, patience::busyMachineMs);
        for (const HeardDatagram &datagram : listener.heard()) {
            QCOMPARE(datagram.sender, QHostAddress(multicastlink::secondAddress));
            QVERIFY(datagram.senderPort != firstPort);
        }
        QVERIFY(log.contains(QStringLiteral("Bind socket for IP [10.43.21.2], port [%1]").arg(firstPort)));
        QVERIFY(log.contains(QStringLiteral("IPV6 is being used.")));
    }

    void clearingTheLiveFlagEndsTheLoopAtOnce()
    {
        // A step no wait of this test outlasts: a stop that waited it out would hang.
        MulticastListener listener;
        RunningSender running(addressSource(), std::chrono::hours(1), ownRecord(6));
        QTRY_VERIFY_WITH_TIMEOUT(!listener.heard().isEmpty(), patience::busyMachineMs);

        QVERIFY(running.stop());
        // Deleted in its thread when that finished.
        QTRY_VERIFY_WITH_TIMEOUT(running.sender.isNull(), patience::busyMachineMs);
        listener.clear();
        QTest::qWait(1200);
        QCOMPARE(listener.heard().size(), 0);
    }
};

VESK_TEST_MAIN_IN_PRIVATE_NETWORK(TestMulticastSender)
#include "tst_multicastsender.moc"
