// The failover page's data across the events that change it: device lists,
// pairing tables, heartbeat records, network ticks and redraws.

#include "failoverpage/failoverpagedata.h"
#include "pagerecords.h"

#include <QTest>

using pagerecords::device;
using pagerecords::keyOwn;
using vyxrecord::ipv4;
using vyxrecord::pairing;
using vyxrecord::statuses;

namespace {

// The partner uses the second fixed key, and keyOwn serves as the own device.
const QByteArray keyPartner = pagerecords::keyTwo;

const QList<VYXDetail> twoPlayers = {device(keyOwn, "10.43.21.11"), device(keyPartner, "10.43.21.12")};
// The two saved entries have address 0 and status 0, with the two keys swapped between them.
const QList<PairedInfoStruct> savedPairing = {pairing(0, keyPartner, keyOwn, 0), pairing(0, keyOwn, keyPartner, 0)};

} // namespace

class TestFailoverPageData : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void aListWithoutThisAddressKeepsThePreviousOwnDevice()
    {
        FailoverPageData data;
        data.setDeviceList(twoPlayers, ipv4("10.43.21.12"));
        QCOMPARE(data.ownDevice().uniqueIdText(), keyPartner);
        const QList<VYXDetail> others = {device(keyOwn, "10.43.21.11")};
        data.setDeviceList(others, ipv4("10.43.21.12"));
        QCOMPARE(data.deviceList().size(), 1);
        QCOMPARE(data.ownDevice().uniqueIdText(), keyPartner);
        QCOMPARE(quint32(data.ownDevice().ipv4), ipv4("10.43.21.12"));
    }

    // A refresh sets the own entry to 1 and fills in the partner's address from the device list.
    // After that, heartbeat records alone decide the partner's status: ALIVE gives 1, and only a
    // DOWN record brings it back to 0.
    void aRedrawKeepsThePartnersLastKnownStatus()
    {
        FailoverPageData data;
        data.setPairedList(savedPairing);
        data.setDeviceList(twoPlayers, ipv4("10.43.21.11"));
        QCOMPARE(statuses(data.refreshPairedList()), (QList<int>{1, 0}));
        QCOMPARE(data.pairedList().at(1).ip, ipv4("10.43.21.12"));

        data.mergeHeartBeatRecords({pairing(ipv4("10.43.21.12"), keyOwn, keyPartner, HEARTBEAT_ALIVE)});
        QCOMPARE(statuses(data.pairedList()), (QList<int>{1, 1}));
        QCOMPARE(data.selfKeyStatus(1), 1);
        // A new device list or a resize redraws: the partner must not flash as lost.
        QCOMPARE(statuses(data.refreshPairedList()), (QList<int>{1, 1}));

        data.mergeHeartBeatRecords({pairing(ipv4("10.43.21.12"), keyOwn, keyPartner, HEARTBEAT_DOWN)});
        QCOMPARE(statuses(data.refreshPairedList()), (QList<int>{1, 0}));
    }

    // Network ticks set only the own entry, which is index 0 here. The partner's heartbeat status
    // of 1 stays as it is.
    void networkTicksMarkTheOwnPairing()
    {
        FailoverPageData data;
        data.setPairedList(savedPairing);
        data.setDeviceList(twoPlayers, ipv4("10.43.21.11"));
        data.refreshPairedList();
        data.mergeHeartBeatRecords({pairing(ipv4("10.43.21.12"), keyOwn, keyPartner, HEARTBEAT_ALIVE)});
        data.setOwnPairingStatus(HEARTBEAT_DOWN);
        QCOMPARE(statuses(data.pairedList()), (QList<int>{0, 1}));
        QCOMPARE(data.selfKeyStatus(0), 0);
        data.setOwnPairingStatus(HEARTBEAT_ALIVE);
        QCOMPARE(statuses(data.pairedList()), (QList<int>{1, 1}));
    }

    void withoutAnOwnDeviceNoPairingIsOwn()
    {
        FailoverPageData data;
        data.setPairedList(savedPairing);
        data.setDeviceList(twoPlayers, ipv4("10.43.21.99"));
        QCOMPARE(statuses(data.refreshPairedList()), (QList<int>{0, 0}));
        data.setOwnPairingStatus(HEARTBEAT_ALIVE);
        QCOMPARE(statuses(data.pairedList()), (QList<int>{0, 0}));
        QCOMPARE(data.selfKeyStatus(0), 0);
    }

    // Once cleared, the table stays empty: neither a refresh nor a heartbeat record brings the
    // saved entries back.
    void theToolsStartEmptiesThePairingTable()
    {
        FailoverPageData data;
        data.setPairedList(savedPairing);
        data.clearPairedList();
        data.setDeviceList(twoPlayers, ipv4("10.43.21.11"));
        QVERIFY(data.refreshPairedList().isEmpty());
        data.mergeHeartBeatRecords({pairing(ipv4("10.43.21.12"), keyOwn, keyPartner, HEARTBEAT_ALIVE)});
        QVERIFY(data.pairedList().isEmpty());
    }
};

// The data needs no widgets, so a core application is enough.
QTEST_GUILESS_MAIN(TestFailoverPageData)
#include "tst_failoverpagedata.moc"
