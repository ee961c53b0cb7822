// The failover page's pairing rules over small tables of players and pairings.

#include "failoverpage/pairingrules.h"
#include "pagerecords.h"

#include <QTest>

#include <cstring>

using pagerecords::device;
using pagerecords::keyOwn;
using pagerecords::keyThree;
using pagerecords::keyTwo;
using vyxrecord::ipv4;
using vyxrecord::pairing;

namespace {

// One line per pairing: "self<-paired address status".
QStringList describe(const QList<PairedInfoStruct> &list)
{
    // Each pairing becomes one line: the first character of the self key, the first character of
    // the paired key, the address in dotted form and the status. A zero address prints as 0.0.0.0.
    QStringList lines;
    for (const PairedInfoStruct &entry : list)
        lines << QStringLiteral("%1<-%2 %3 %4")
                     .arg(QString::fromLatin1(entry.selfKey().left(1)), QString::fromLatin1(entry.pairedKey().left(1)),
                          QHostAddress(entry.ip).toString())
                     .arg(entry.status);
    return lines;
}

// The three-player ring: 1 backed up by 2, 2 by 3, 3 by 1.
QList<PairedInfoStruct> ring(qint32 status1, qint32 status2, qint32 status3)
{
    // All three addresses are 0, so any address in a result was filled in by the code under test.
    // The expected lines show the third argument as the self key and the second as the paired key.
    return {pairing(0, keyTwo, keyOwn, status1), pairing(0, keyThree, keyTwo, status2),
            pairing(0, keyOwn, keyThree, status3)};
}

// The own key sits at .11, key two at .12 and key three at .13.
const QList<VYXDetail> devices = {device(keyOwn, "10.43.21.11"), device(keyTwo, "10.43.21.12"),
                                  device(keyThree, "10.43.21.13")};

} // namespace

class TestPairingRules : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void keysCompareAsTrimmedTextUpToTheFirstZero_data()
    {
        QTest::addColumn<QByteArray>("left");
        QTest::addColumn<QByteArray>("right");
        QTest::addColumn<bool>("same");
        QTest::newRow("equal") << keyOwn << keyOwn << true;
        QTest::newRow("different") << keyOwn << keyTwo << false;
        QTest::newRow("blanks around") << QByteArray(" abc\t") << QByteArray("abc") << true;
        // Both fields agree up to the zero byte, and what follows it must be ignored.
        QTest::newRow("after the zero byte") << QByteArray("abc\0xyz", 7) << QByteArray("abc\0def", 7) << true;
        QTest::newRow("case counts") << QByteArray("ABC") << QByteArray("abc") << false;
        QTest::newRow("utf-8") << QByteArray("k\xc3\xa9y") << QByteArray("k\xc3\xa9y") << true;
        // Empty keys never match, not even each other.
        QTest::newRow("both empty") << QByteArray() << QByteArray() << false;
        // Blanks alone trim to nothing, so they count as empty too.
        QTest::newRow("blanks only") << QByteArray("   ") << QByteArray("") << false;
    }
    void keysCompareAsTrimmedTextUpToTheFirstZero()
    {
        QFETCH(QByteArray, left);
        QFETCH(QByteArray, right);
        QFETCH(bool, same);
        // Zero-filled fields, so the bytes after the copied text stay zero and end the key there.
        char leftField[VYX_KEY_FIELD_SIZE] = {};
        char rightField[VYX_KEY_FIELD_SIZE] = {};
        std::memcpy(leftField, left.constData(), size_t(left.size()));
        std::memcpy(rightField, right.constData(), size_t(right.size()));
        QCOMPARE(failoverpage::sameKey(leftField, rightField), same);
        // Checked in both orders, so the comparison must be symmetric.
        QCOMPARE(failoverpage::sameKey(rightField, leftField), same);
    }

    void aKeyFieldWithoutZeroByteIsReadWithinTheField()
    {
        // Four bytes with no zero byte; "abcd" shows that reading stops at the end of the field.
        char full[4] = {'a', 'b', 'c', 'd'};
        QCOMPARE(failoverpage::keyText(full), QStringLiteral("abcd"));
    }

    void theOwnDeviceIsTheLastEntryAtThisAddress()
    {
        const QList<VYXDetail> list = {device(keyTwo, "10.43.21.11"), device(keyThree, "10.43.21.12"),
                                       device(keyOwn, "10.43.21.11")};
        // Key two and the own key both sit at .11. The own key, listed last, is the one returned.
        const std::optional<VYXDetail> own = failoverpage::findOwnDevice(list, ipv4("10.43.21.11"));
        QVERIFY(own);
        QCOMPARE(own->uniqueIdText(), keyOwn);
        QVERIFY(!failoverpage::findOwnDevice(list, ipv4("10.43.21.99")));
        // An empty list finds nothing, even for address 0.
        QVERIFY(!failoverpage::findOwnDevice({}, 0));
    }

    void updatePairedVYXInfo_data()
    {
        QTest::addColumn<QList<PairedInfoStruct>>("paired");
        QTest::addColumn<QList<VYXDetail>>("deviceList");
        QTest::addColumn<VYXDetail>("own");
        QTest::addColumn<QStringList>("expected");
        // Only the pairing whose self key is the own device's gets status 1. Every address is
        // taken from the device whose id matches the self key, for example self 2 gets .12.
        QTest::newRow("own up, others keep their status")
            << ring(0, 1, 0) << devices << devices.at(0)
            << QStringList{"1<-2 10.43.21.11 1", "2<-3 10.43.21.12 1", "3<-1 10.43.21.13 0"};
        // The own device is key two, so the second entry goes from 0 to 1.
        QTest::newRow("second entry is the own pairing")
            << ring(1, 0, 1) << devices << devices.at(1)
            << QStringList{"1<-2 10.43.21.11 1", "2<-3 10.43.21.12 1", "3<-1 10.43.21.13 1"};
        // With an empty own device, no entry is own, so all statuses stay as they were.
        QTest::newRow("unknown own device: nothing is own")
            << ring(0, 0, 0) << devices << VYXDetail()
            << QStringList{"1<-2 10.43.21.11 0", "2<-3 10.43.21.12 0", "3<-1 10.43.21.13 0"};
        QTest::newRow("player not in the device list has no address")
            << ring(1, 1, 1) << QList<VYXDetail>{devices.at(0), devices.at(2)} << devices.at(0)
            << QStringList{"1<-2 10.43.21.11 1", "2<-3 0.0.0.0 1", "3<-1 10.43.21.13 1"};
        QTest::newRow("of two devices with one id the last gives the address")
            << QList<PairedInfoStruct>{pairing(ipv4("10.0.0.1"), keyOwn, keyTwo, 1)}
            << QList<VYXDetail>{device(keyTwo, "10.43.21.12"), device(keyTwo, "10.43.21.22")} << devices.at(0)
            << QStringList{"2<-1 10.43.21.22 1"};
        QTest::newRow("no pairings") << QList<PairedInfoStruct>{} << devices << devices.at(0) << QStringList{};
    }
    void updatePairedVYXInfo()
    {
        QFETCH(QList<PairedInfoStruct>, paired);
        QFETCH(QList<VYXDetail>, deviceList);
        QFETCH(VYXDetail, own);
        QFETCH(QStringList, expected);
        // The result keeps the input's length and order, and every key pair is unchanged.
        const QList<PairedInfoStruct> fresh = failoverpage::updatePairedVYXInfo(paired, deviceList, own);
        QCOMPARE(describe(fresh), expected);
        for (qsizetype i = 0; i < fresh.size(); ++i) {
            QCOMPARE(fresh.at(i).selfKey(), paired.at(i).selfKey());
            QCOMPARE(fresh.at(i).pairedKey(), paired.at(i).pairedKey());
        }
    }

    void keysAreCopiedZeroTerminated()
    {
        PairedInfoStruct entry;
        // Fills both key fields completely, with no zero byte.
        std::memset(entry.SelfVyxKey, 'a', sizeof entry.SelfVyxKey);
        std::memset(entry.PairedVYXKey, 'b', sizeof entry.PairedVYXKey);
        const QList<PairedInfoStruct> fresh = failoverpage::updatePairedVYXInfo({entry}, {}, VYXDetail());
        // Even from full fields, the keys read back as exactly 32 characters.
        QCOMPARE(fresh.at(0).selfKey(), QByteArray(32, 'a'));
        QCOMPARE(fresh.at(0).pairedKey(), QByteArray(32, 'b'));
    }

    void heartBeatRecordsReplaceTheirPairings_data()
    {
        QTest::addColumn<QList<PairedInfoStruct>>("records");
        QTest::addColumn<QStringList>("expected");
        // With no matching record, the ring comes back as built: addresses 0, statuses 1.
        const QStringList untouched{"1<-2 0.0.0.0 1", "2<-3 0.0.0.0 1", "3<-1 0.0.0.0 1"};
        // The record's self key is key two, so it replaces the 2<-3 entry, bringing address .12
        // and status 0.
        QTest::newRow("partner down") << QList<PairedInfoStruct>{pairing(ipv4("10.43.21.12"), keyThree, keyTwo, 0)}
                                      << QStringList{"1<-2 0.0.0.0 1", "2<-3 10.43.21.12 0", "3<-1 0.0.0.0 1"};
        // A matching record replaces the whole entry, paired key included: 3<-1 becomes 3<-2 with
        // .13.
        QTest::newRow("whole record, other backup")
            << QList<PairedInfoStruct>{pairing(ipv4("10.43.21.13"), keyTwo, keyThree, 1)}
            << QStringList{"1<-2 0.0.0.0 1", "2<-3 0.0.0.0 1", "3<-2 10.43.21.13 1"};
        QTest::newRow("key matching nothing") << QList<PairedInfoStruct>{pairing(1, keyOwn, "4444", 0)} << untouched;
        // Only a whole key matches: 31 characters of the own key, a capitalised first character
        // and an empty key all leave the ring untouched.
        QTest::newRow("prefix of a key") << QList<PairedInfoStruct>{pairing(1, keyTwo, keyOwn.left(31), 0)}
                                         << untouched;
        QTest::newRow("upper-case key") << QList<PairedInfoStruct>{pairing(1, keyTwo, "A" + keyOwn.mid(1), 0)}
                                        << untouched;
        QTest::newRow("empty key") << QList<PairedInfoStruct>{pairing(1, keyTwo, QByteArray(), 0)} << untouched;
        QTest::newRow("no records") << QList<PairedInfoStruct>{} << untouched;
    }
    void heartBeatRecordsReplaceTheirPairings()
    {
        QFETCH(QList<PairedInfoStruct>, records);
        QFETCH(QStringList, expected);
        QCOMPARE(describe(failoverpage::mergeHeartBeatRecords(ring(1, 1, 1), records)), expected);
    }

    void trimmedKeysStillMatch()
    {
        // Overwrites the first seven bytes of the self key with "2222" wrapped in blanks, and it
        // must still match the stored "2222" after trimming.
        PairedInfoStruct record = pairing(ipv4("10.43.21.12"), keyThree, QByteArray(), 0);
        std::memcpy(record.SelfVyxKey, "  2222\t", 7);
        const QList<PairedInfoStruct> merged = failoverpage::mergeHeartBeatRecords({pairing(0, keyThree, "2222", 1)},
                                                                                   {record});
        QCOMPARE(merged.at(0).ip, ipv4("10.43.21.12"));
        QCOMPARE(merged.at(0).status, 0);
    }

    void networkTicksFlipOnlyTheOwnPairing()
    {
        // Only the own device's pairing, self key 1, changes. HEARTBEAT_DOWN shows as 0, and the
        // untouched third entry stays 0.
        const QList<PairedInfoStruct> down = failoverpage::setOwnPairingStatus(ring(1, 1, 0), devices.at(0),
                                                                               HEARTBEAT_DOWN);
        QCOMPARE(describe(down), (QStringList{"1<-2 0.0.0.0 0", "2<-3 0.0.0.0 1", "3<-1 0.0.0.0 0"}));
        // HEARTBEAT_ALIVE brings only that entry back to 1.
        const QList<PairedInfoStruct> live = failoverpage::setOwnPairingStatus(down, devices.at(0), HEARTBEAT_ALIVE);
        QCOMPARE(describe(live), (QStringList{"1<-2 0.0.0.0 1", "2<-3 0.0.0.0 1", "3<-1 0.0.0.0 0"}));
        // With an empty own device, no entry changes.
        QCOMPARE(describe(failoverpage::setOwnPairingStatus(ring(1, 1, 1), VYXDetail(), HEARTBEAT_DOWN)),
                 describe(ring(1, 1, 1)));
    }

    void getSelfVYXKeyStatus_data()
    {
        QTest::addColumn<VYXDetail>("own");
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("status");
        QTest::newRow("own pairing present, entry up") << devices.at(2) << 1 << 1;
        QTest::newRow("own pairing present, entry down") << devices.at(2) << 0 << 0;
        QTest::newRow("own pairing present, own entry") << devices.at(2) << 2 << 1;
        QTest::newRow("own device not paired") << device("9999", "10.43.21.19") << 1 << 0;
        QTest::newRow("no own device") << VYXDetail() << 1 << 0;
        QTest::newRow("index past the end") << devices.at(2) << 3 << 0;
        QTest::newRow("index -1") << devices.at(2) << -1 << 0;
    }
    void getSelfVYXKeyStatus()
    {
        QFETCH(VYXDetail, own);
        QFETCH(int, index);
        QFETCH(int, status);
        // On ring(0, 1, 1) with the own key paired, the status at the index is returned: index 0
        // gives 0, indexes 1 and 2 give 1. An own device that is unknown or not in the ring, or an
        // index outside 0 to 2, gives 0.
        QCOMPARE(failoverpage::getSelfVYXKeyStatus(ring(0, 1, 1), index, own), status);
    }
};

QTEST_GUILESS_MAIN(TestPairingRules)
#include "tst_pairingrules.moc"
