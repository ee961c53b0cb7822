// The tool's player and heartbeat records: building them from announcements, the
// display unique id, equality by key, and copies that keep the wizard's marks.

#include "data/heartbeatdata.h"
#include "data/vyxdata.h"
#include "vyxrecord.h"

#include <QTest>

#include <cstring>

using vyxrecord::keyA;
using vyxrecord::keyB;

// Qt Test runs each private slot as a test, and a slot whose name ends in _data supplies the rows
// that the slot of the same name without it then runs once per row.
class ToolRecordsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void recordFromAnnouncement();
    void keysReadUpToTheirZeroByte_data();
    void keysReadUpToTheirZeroByte();
    void displayId_data();
    void displayId();
    void playersEqualByKeyOnly();
    void copiesKeepMarksAndLabels();
    void heartbeatEntry();
};

void ToolRecordsTest::recordFromAnnouncement()
{
    // The arguments after the EDID list are the ports, the display mode and the config state, as
    // the compares below show. They are given the distinct values 2, 3 and 5, so a field read from
    // the wrong place fails its own compare instead of passing by chance.
    const ConfigVYXDetail detail = vyxrecord::make(keyA, vyxrecord::ipv4("10.0.0.7"), {"EDID-A", "EDID-B"}, 2, 3, 5,
                                                   "player1");
    const VYXData record(detail);

    QCOMPARE(record.getIp(), vyxrecord::ipv4("10.0.0.7"));
    QCOMPARE(record.getPorts(), 2);
    QCOMPARE(record.getDisplayMode(), 3);
    QCOMPARE(record.configState, 5);
    QCOMPARE(record.getKey(), QString::fromLatin1(keyA));
    QCOMPARE(record.getSystemName(), QStringLiteral("player1"));
    QCOMPARE(record.getEdidList(), (QList<QByteArray>{"EDID-A", "EDID-B"}));
    // An announcement carries none of these wizard fields, so a record built from one starts with
    // config enabled at 0, every message mark false and both labels empty.
    QCOMPARE(record.getConfigenabled(), 0);
    QVERIFY(!record.persistentDisableMessageSent && !record.persistentEnableMessageSent);
    QVERIFY(!record.disconnectSecondaryPortMessageSent && !record.connectPrimaryPortMessageSent);
    QVERIFY(!record.portsconfigured() && !record.getConnectSecondaryPortMessageSent());
    QVERIFY(record.discoveryLabel.isEmpty() && record.topologyLabel.isEmpty());
}

// The raw 33-byte key and host-name fields as an announcement may carry them.
void ToolRecordsTest::keysReadUpToTheirZeroByte_data()
{
    QTest::addColumn<QByteArray>("keyField");
    QTest::addColumn<QByteArray>("hostField");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("systemName");

    // The host field is built with an explicit length of 8, so its zero byte is kept in the
    // QByteArray. Without the length it would end at that byte.
    QTest::newRow("terminated") << keyA + '\0' << QByteArray("player1\0", 8) << QString::fromLatin1(keyA)
                                << QStringLiteral("player1");
    // With 2 blanks on each side of 29 key characters the key fills all 33 bytes. The blanks and
    // the tab are trimmed from what the getters return.
    QTest::newRow("padded with blanks") << "  " + keyA.left(29) + "  " << QByteArray(" host \t")
                                        << QString::fromLatin1(keyA.left(29)) << QStringLiteral("host");
    // All 33 bytes used, no zero byte: read to the field's end, never beyond.
    QTest::newRow("no zero byte") << keyA + 'x' << QByteArray(33, 'h') << QString::fromLatin1(keyA + 'x')
                                  << QString(33, QLatin1Char('h'));
    // Reading stops at the first zero byte, so "def" and "ignored" never show. A host field that
    // begins with a zero byte gives an empty system name.
    QTest::newRow("text after the zero byte")
        << QByteArray("abc\0def", 7) << QByteArray("\0ignored", 8) << QStringLiteral("abc") << QString();
    // The host name is decoded as UTF-8: the two bytes C3 A4 become the single character U+00E4.
    // The key is still compared as Latin-1.
    QTest::newRow("UTF-8 host name") << keyB << QByteArray("Sp\xc3\xa4tschicht") << QString::fromLatin1(keyB)
                                     << QStringLiteral("Sp\u00e4tschicht");
}

void ToolRecordsTest::keysReadUpToTheirZeroByte()
{
    QFETCH(QByteArray, keyField);
    QFETCH(QByteArray, hostField);
    QFETCH(QString, key);
    QFETCH(QString, systemName);

    ConfigVYXDetail detail;
    // memcpy copies exactly the row's bytes into the fixed fields, so the getters alone decide
    // where a key or name ends.
    std::memcpy(detail.key, keyField.constData(), size_t(keyField.size()));
    std::memcpy(detail.hostName, hostField.constData(), size_t(hostField.size()));
    const VYXData record(detail);
    QCOMPARE(record.getKey(), key);
    QCOMPARE(record.getSystemName(), systemName);
}

void ToolRecordsTest::displayId_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("id");

    QTest::newRow("named") << QStringLiteral("VYX-A:\nplayer1\n(192.168.1.20)")
                           << QStringLiteral("VYX-A:_player1_(192.168.1.20)");
    // An empty middle line still leaves both of its newlines, so the id has two underscores in a
    // row.
    QTest::newRow("unnamed") << QStringLiteral("VYX-B:\n\n(10.0.0.7)") << QStringLiteral("VYX-B:__(10.0.0.7)");
    QTest::newRow("blanks removed") << QStringLiteral("VYX-C: \nmy player\n( 10.0.0.8 )")
                                    << QStringLiteral("VYX-C:_myplayer_(10.0.0.8)");
    QTest::newRow("never labelled") << QString() << QString();
}

void ToolRecordsTest::displayId()
{
    QFETCH(QString, label);
    QFETCH(QString, id);

    // Only discoveryLabel is set, so the id can come from nothing else.
    VYXData record;
    record.discoveryLabel = label;
    QCOMPARE(record.getDisplayId1(), id);
}

void ToolRecordsTest::playersEqualByKeyOnly()
{
    VYXData stored(vyxrecord::make(keyA, vyxrecord::ipv4("10.0.0.1"), {"E1"}, 1, 1, 0, "one"));
    stored.discoveryLabel = QStringLiteral("VYX-A:\none\n(10.0.0.1)");
    stored.connectPrimaryPortMessageSent = true;
    const VYXData newer(vyxrecord::make(keyA, vyxrecord::ipv4("10.0.0.9"), {}, 3, 3, 6, "renamed"));
    // The two records differ in address, EDID list, ports, display mode, config state, name, label
    // and marks, and are still equal because only the key is compared.
    QVERIFY(stored == newer);

    VYXData upperCase = newer;
    // Upper-casing the key makes the records unequal, so the key comparison is case-sensitive.
    upperCase.setKey(QString::fromLatin1(keyA).toUpper());
    QVERIFY(stored != upperCase);

    const QList<VYXData> list{VYXData(vyxrecord::make(keyB, 1, {})), stored};
    // QList::indexOf uses operator==, so a newer announcement finds the stored entry at index 1 by
    // its key alone.
    QCOMPARE(list.indexOf(newer), 1);
}

void ToolRecordsTest::copiesKeepMarksAndLabels()
{
    VYXData original(vyxrecord::make(keyA, vyxrecord::ipv4("10.0.0.1"), {"E1"}));
    original.setConfigenabled(1);
    original.persistentDisableMessageSent = true;
    original.persistentEnableMessageSent = true;
    original.disconnectSecondaryPortMessageSent = true;
    original.connectPrimaryPortMessageSent = true;
    original.setPortsconfigured(true);
    original.setConnectSecondaryPortMessageSent(true);
    original.discoveryLabel = QStringLiteral("discovery");
    original.topologyLabel = QStringLiteral("topology");

    const VYXData copied(original);
    VYXData assigned;
    assigned = original;
    // Both the copy-constructed and the assigned record must carry every mark, the config-enabled
    // value, both labels and the EDID list.
    for (const VYXData &copy : {copied, assigned}) {
        QCOMPARE(copy.getConfigenabled(), 1);
        QVERIFY(copy.persistentDisableMessageSent && copy.persistentEnableMessageSent);
        QVERIFY(copy.disconnectSecondaryPortMessageSent && copy.connectPrimaryPortMessageSent);
        QVERIFY(copy.portsconfigured() && copy.getConnectSecondaryPortMessageSent());
        QCOMPARE(copy.discoveryLabel, QStringLiteral("discovery"));
        QCOMPARE(copy.topologyLabel, QStringLiteral("topology"));
        QCOMPARE(copy.getEdidList(), QList<QByteArray>{"E1"});
    }
}

void ToolRecordsTest::heartbeatEntry()
{
    const HeartBeatData fresh;
    QCOMPARE(fresh.status, qint32(HEARTBEAT_ALIVE));
    QCOMPARE(fresh.ip, 0);
    QVERIFY(fresh.selfKey.isEmpty() && fresh.pairedKey.isEmpty());

    // The arguments are the address, the paired key, the own key and the status, as the compares
    // of selfKey and pairedKey show.
    PairedInfoStruct status = vyxrecord::pairing(vyxrecord::ipv4("10.0.0.7"), keyB, keyA, HEARTBEAT_DOWN);
    // This overwrites only the first 9 bytes of the paired-key field, so the tail of keyB stays
    // after the zero byte. The expected "padded" shows that reading stops at that byte and trims
    // the blanks.
    std::memcpy(status.PairedVYXKey, " padded \0", 9);
    const HeartBeatData down(status);
    QCOMPARE(quint32(down.ip), vyxrecord::ipv4("10.0.0.7"));
    QCOMPARE(down.status, qint32(HEARTBEAT_DOWN));
    QCOMPARE(down.selfKey, QString::fromLatin1(keyA));
    QCOMPARE(down.pairedKey, QStringLiteral("padded"));

    // The tray finds a pair's entry by its content player alone.
    HeartBeatData alive = down;
    alive.status = HEARTBEAT_ALIVE;
    alive.pairedKey.clear();
    // Status and paired key differ here, yet the entries are equal. Only a different selfKey makes
    // them unequal.
    QVERIFY(alive == down);
    alive.selfKey = QString::fromLatin1(keyB);
    QVERIFY(alive != down);
}

QTEST_GUILESS_MAIN(ToolRecordsTest)
#include "tst_toolrecords.moc"
