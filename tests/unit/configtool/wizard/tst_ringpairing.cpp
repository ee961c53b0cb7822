// The ring of a run: who backs up whom, the pair table every player receives and the
// summary rows, for rings of two to four players and for lists the ring does not cover.

#include "vyxrecord.h"

#include "wizard/ringpairing.h"

#include <QTest>

#include <cstring>

namespace {

VYXData player(const QByteArray &key, const QString &caption)
{
    // Only the key and topology label are set, which is all the pairing and summary code under
    // test reads here.
    VYXData vyx;
    vyx.setKey(QString::fromLatin1(key));
    vyx.topologyLabel = caption;
    return vyx;
}

// pairs() shortens every key to its first character. The expected entries name each player by that
// character.
const QByteArray keyC = "22222222222222222222222222222222";
const QByteArray keyD = "33333333333333333333333333333333";

QList<VYXData> players(int n)
{
    // The fifth player exists only so that a five-player list, outside the ring's 2 to 4, can be
    // built.
    const QList<VYXData> all{player(vyxrecord::keyA, QStringLiteral("VYX-A\n192.168.1.20")),
                             player(vyxrecord::keyB, QStringLiteral("VYX-B\n192.168.1.21")),
                             player(keyC, QStringLiteral("VYX-C\n192.168.1.22")),
                             player(keyD, QStringLiteral("VYX-D\n192.168.1.23")),
                             player("44444444444444444444444444444444", QStringLiteral("VYX-E\n192.168.1.24"))};
    // Takes the first n players, with n from 0 to 5.
    return all.mid(0, n);
}

// "self/paired" per entry, keys shortened to their first character.
QStringList pairs(const QList<PairedInfoStruct> &table)
{
    QStringList entries;
    for (const PairedInfoStruct &pair : table)
        entries << QString::fromLatin1(pair.selfKey().left(1) + '/' + pair.pairedKey().left(1));
    return entries;
}

} // namespace

class RingPairingTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void partner_data();
    void partner();
    void pairTableOfEachRing_data();
    void pairTableOfEachRing();
    void pairRecordBytes();
    void summaryRows_data();
    void summaryRows();
    void listsWithoutRing_data();
    void listsWithoutRing();
};

void RingPairingTest::partner_data()
{
    QTest::addColumn<int>("n");
    QTest::addColumn<int>("i");
    QTest::addColumn<int>("partner");

    // In a ring, a player's partner is the one before it, and player 0 wraps to the last. For n =
    // 3 this gives 0→2, 1→0 and 2→1.
    for (int n = 2; n <= 4; ++n)
        for (int i = 0; i < n; ++i)
            QTest::addRow("n=%d i=%d", n, i) << n << i << (i == 0 ? n - 1 : i - 1);
    // Any length outside 2 to 4, or any position outside 0 to n-1, gives -1.
    QTest::newRow("one player") << 1 << 0 << -1;
    QTest::newRow("no player") << 0 << 0 << -1;
    QTest::newRow("five players") << 5 << 1 << -1;
    QTest::newRow("negative length") << -2 << 0 << -1;
    QTest::newRow("position below") << 3 << -1 << -1;
    QTest::newRow("position past the end") << 3 << 3 << -1;
    QTest::newRow("position far past the end") << 4 << 7 << -1;
}

void RingPairingTest::partner()
{
    QFETCH(int, n);
    QFETCH(int, i);
    QFETCH(int, partner);
    QCOMPARE(ringpairing::getRedandantVyx(n, i), partner);
}

void RingPairingTest::pairTableOfEachRing_data()
{
    QTest::addColumn<int>("n");
    QTest::addColumn<QStringList>("entries");

    // Entry i pairs player i's key with its partner's key. With three players the first entry is
    // "0/2", meaning player 0 is backed by player 2.
    QTest::newRow("two") << 2 << QStringList{"0/f", "f/0"};
    QTest::newRow("three") << 3 << QStringList{"0/2", "f/0", "2/f"};
    QTest::newRow("four") << 4 << QStringList{"0/3", "f/0", "2/f", "3/2"};
}

void RingPairingTest::pairTableOfEachRing()
{
    QFETCH(int, n);
    QFETCH(QStringList, entries);

    const QList<PairedInfoStruct> table = ringpairing::pairTable(players(n));
    QCOMPARE(pairs(table), entries);
    // The table fills only the keys. The ip and status are zero in every entry.
    for (const PairedInfoStruct &pair : table) {
        QCOMPARE(pair.ip, 0u);
        QCOMPARE(pair.status, 0);
    }
}

// What a player's service reads: address and status zero, the backup's key at byte 8,
// the player's own at byte 41, each ended by zero bytes, the padding zero.
void RingPairingTest::pairRecordBytes()
{
    QList<VYXData> ring = players(2);
    // A key shorter than 32 bytes shows the zero fill after it within its 33-byte field.
    ring[1].setKey(QStringLiteral("short"));
    const QList<PairedInfoStruct> table = ringpairing::pairTable(ring);
    QCOMPARE(table.size(), 2);

    QByteArray first(sizeof(PairedInfoStruct), '\x55');
    // Copies the entry's raw bytes as the player's service reads them. Bytes 0 to 8 hold address
    // and status, 8 to 41 the backup's key, 41 to 74 the own key, and 74 to 76 padding.
    std::memcpy(first.data(), &table.at(0), sizeof(PairedInfoStruct));
    QCOMPARE(first.mid(0, 8), QByteArray(8, '\0'));
    QCOMPARE(first.mid(8, 33), QByteArray("short").leftJustified(33, '\0'));
    // The 32-byte key plus one terminating zero fills its 33-byte field.
    QCOMPARE(first.mid(41, 33), vyxrecord::keyA + '\0');
    QCOMPARE(first.mid(74, 2), QByteArray(2, '\0'));

    QByteArray second(sizeof(PairedInfoStruct), '\x55');
    std::memcpy(second.data(), &table.at(1), sizeof(PairedInfoStruct));
    // In the second entry the fields swap: player 1's backup is player 0.
    QCOMPARE(second.mid(8, 33), vyxrecord::keyA + '\0');
    QCOMPARE(second.mid(41, 33), QByteArray("short").leftJustified(33, '\0'));
}

void RingPairingTest::summaryRows_data()
{
    QTest::addColumn<int>("n");
    QTest::addColumn<QStringList>("rows");

    // Each row is the player's label, newline turned into a space, then '#', then its partner's
    // label in the same form.
    QTest::newRow("two") << 2
                         << QStringList{"VYX-A 192.168.1.20#VYX-B 192.168.1.21",
                                        "VYX-B 192.168.1.21#VYX-A 192.168.1.20"};
    QTest::newRow("three") << 3
                           << QStringList{"VYX-A 192.168.1.20#VYX-C 192.168.1.22",
                                          "VYX-B 192.168.1.21#VYX-A 192.168.1.20",
                                          "VYX-C 192.168.1.22#VYX-B 192.168.1.21"};
}

void RingPairingTest::summaryRows()
{
    QFETCH(int, n);
    QFETCH(QStringList, rows);
    QCOMPARE(ringpairing::summaryRows(players(n)), rows);
}

void RingPairingTest::listsWithoutRing_data()
{
    QTest::addColumn<int>("n");
    QTest::newRow("none") << 0;
    QTest::newRow("one") << 1;
    QTest::newRow("five") << 5;
}

void RingPairingTest::listsWithoutRing()
{
    QFETCH(int, n);
    // The warning is expected once per call, so it is declared again before the second call.
    QTest::ignoreMessage(QtWarningMsg, qPrintable(QStringLiteral("No redundant VYX for a list of [%1] VYX").arg(n)));
    QVERIFY(ringpairing::pairTable(players(n)).isEmpty());
    QTest::ignoreMessage(QtWarningMsg, qPrintable(QStringLiteral("No redundant VYX for a list of [%1] VYX").arg(n)));
    // Lists outside 2 to 4 yield no table and no summary, and each call logs the warning.
    QVERIFY(ringpairing::summaryRows(players(n)).isEmpty());
}

QTEST_GUILESS_MAIN(RingPairingTest)
#include "tst_ringpairing.moc"
