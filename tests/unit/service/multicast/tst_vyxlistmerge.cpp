// How one announcement changes the device list, case by case.

#include "vyxrecord.h"

#include "multicast/vyxlistmerge.h"

#include <QTest>

using multicast::mergeAnnouncement;
using multicast::MergeOutcome;
using vyxrecord::describe;
using vyxrecord::make;

namespace {

const QByteArray ownKey = "00000000000000000000000000000000";
const QByteArray keyP = "11111111111111111111111111111111";
const QByteArray keyQ = "22222222222222222222222222222222";
const QByteArray keyR = "33333333333333333333333333333333";

constexpr quint32 ownIp = 0x0A2B150B; // 10.43.21.11
constexpr quint32 ipP = 0x0A2B150C;
constexpr quint32 ipQ = 0x0A2B150D;

const ConfigVYXDetail own = make(ownKey, ownIp, {"X", "Y"});
const ConfigVYXDetail ownUnaddressed = make(ownKey, 0, {"X", "Y"});
const ConfigVYXDetail p = make(keyP, ipP, {"A", "B"}, 1, 3, 0, "p-host");

} // namespace

// Registers the outcome kind with Qt's meta-type system, which QTest::addColumn and QFETCH need to
// hold it as a column type.
Q_DECLARE_METATYPE(MergeOutcome::Kind)

class TestVyxListMerge : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each row runs one announcement against a list. The index column is compared only when the
    // outcome is neither Unchanged nor Ignored. The replacedIp column is compared only for
    // ReplacedSamePlayer. The incorrect count is compared in every row.
    void merge_data()
    {
        QTest::addColumn<QList<ConfigVYXDetail>>("before");
        QTest::addColumn<ConfigVYXDetail>("announced");
        QTest::addColumn<QList<ConfigVYXDetail>>("after");
        QTest::addColumn<MergeOutcome::Kind>("kind");
        QTest::addColumn<int>("index");
        QTest::addColumn<quint32>("replacedIp");
        QTest::addColumn<int>("incorrect");

        using L = QList<ConfigVYXDetail>;
        // Each variant of p differs from p in one argument or in its display list, so each row
        // isolates what counts as a change.
        const ConfigVYXDetail pOtherState = make(keyP, ipP, {"A", "B"}, 1, 3, 6, "p-host");
        const ConfigVYXDetail pOtherHost = make(keyP, ipP, {"A", "B"}, 1, 3, 0, "renamed");
        const ConfigVYXDetail pPorts = make(keyP, ipP, {"A", "B"}, 3);
        const ConfigVYXDetail pMode = make(keyP, ipP, {"A", "B"}, 1, 1);
        const ConfigVYXDetail pMoved = make(keyP, ipQ, {"A", "B"});
        const ConfigVYXDetail pNewDisplay = make(keyP, ipP, {"A", "C"});
        const ConfigVYXDetail pFewer = make(keyP, ipP, {"A"});
        const ConfigVYXDetail pReordered = make(keyP, ipP, {"B", "A"});
        const ConfigVYXDetail pRepeated = make(keyP, ipP, {"A", "A"});

        // An announcement carrying address 0 leaves the list untouched, even for a key the list
        // does not hold.
        QTest::newRow("address 0 is ignored")
            << L{own} << make(keyP, 0, {"A"}) << L{own} << MergeOutcome::Ignored << -1 << 0u << 0;
        // Appending puts the player at the end, so its index is the old size: 1 after own, and 0
        // into an empty list.
        QTest::newRow("new player is appended") << L{own} << p << L{own, p} << MergeOutcome::Appended << 1 << 0u << 0;
        QTest::newRow("first player into an empty list") << L{} << p << L{p} << MergeOutcome::Appended << 0 << 0u << 0;
        // The rows up to 491 expect no change when only configState or hostName differ. They also
        // expect none when the displays come in another order or repeat one the entry already
        // holds, so displays are compared without order or repeats.
        QTest::newRow("only configState differs")
            << L{own, p} << pOtherState << L{own, p} << MergeOutcome::Unchanged << -1 << 0u << 0;
        QTest::newRow("only hostName differs")
            << L{own, p} << pOtherHost << L{own, p} << MergeOutcome::Unchanged << -1 << 0u << 0;
        QTest::newRow("displays reordered")
            << L{own, p} << pReordered << L{own, p} << MergeOutcome::Unchanged << -1 << 0u << 0;
        QTest::newRow("repeated display that the entry holds")
            << L{own, p} << pRepeated << L{own, p} << MergeOutcome::Unchanged << -1 << 0u << 0;
        // A replaced entry keeps its index, and replacedIp reports the address the entry held
        // before. That is ipP here, even though the announcement comes from the same address.
        QTest::newRow("ports changed") << L{own, p} << pPorts << L{own, pPorts} << MergeOutcome::ReplacedSamePlayer << 1
                                       << ipP << 0;
        QTest::newRow("display mode changed")
            << L{own, p} << pMode << L{own, pMode} << MergeOutcome::ReplacedSamePlayer << 1 << ipP << 0;
        // Only this row changes the address: p's entry moves from ipP to ipQ, and ipP is still the
        // one reported.
        QTest::newRow("address changed, old one reported")
            << L{own, p} << pMoved << L{own, pMoved} << MergeOutcome::ReplacedSamePlayer << 1 << ipP << 0;
        QTest::newRow("display string changed")
            << L{own, p} << pNewDisplay << L{own, pNewDisplay} << MergeOutcome::ReplacedSamePlayer << 1 << ipP << 0;
        QTest::newRow("display count changed")
            << L{own, p} << pFewer << L{own, pFewer} << MergeOutcome::ReplacedSamePlayer << 1 << ipP << 0;

        // Another player shows one of this device's displays at the same port position.
        const ConfigVYXDetail cabledFirst = make(keyP, ipP, {"X", "Z"});
        // An incorrect connection is counted when another entry shows the same display string at
        // the same position. Here cabledFirst {X,Z} matches own {X,Y} at position 0, which gives
        // 1, and the player is still appended.
        QTest::newRow("same first display: incorrect connection, still appended")
            << L{own} << cabledFirst << L{own, cabledFirst} << MergeOutcome::Appended << 1 << 0u << 1;
        const ConfigVYXDetail cabledOne = make(keyP, ipP, {"X"});
        QTest::newRow("fewer displays, same first one")
            << L{own} << cabledOne << L{own, cabledOne} << MergeOutcome::Appended << 1 << 0u << 1;
        // X sits at position 1 here but at position 0 in own, so nothing matches and the count is
        // 0.
        const ConfigVYXDetail swapped = make(keyP, ipP, {"Z", "X"});
        QTest::newRow("same display at another position is no incorrect connection")
            << L{own} << swapped << L{own, swapped} << MergeOutcome::Appended << 1 << 0u << 0;
        const ConfigVYXDetail q = make(keyQ, ipQ, {"X", "W"});
        // Every entry ahead of the announcer's own entry is compared, not just this device's
        // entry. Own and q both show X at position 0, so the count is 2, although the list itself
        // does not change.
        QTest::newRow("reported for every entry before the player's own, with every announcement")
            << L{own, q, cabledFirst} << cabledFirst << L{own, q, cabledFirst} << MergeOutcome::Unchanged << -1 << 0u
            << 2;
        // With q listed after cabledFirst's entry, only own is compared, so the count is 1.
        QTest::newRow("entries after the player's own are not looked at")
            << L{own, cabledFirst, q} << cabledFirst << L{own, cabledFirst, q} << MergeOutcome::Unchanged << -1 << 0u
            << 1;

        // This device without network: its entry is taken by a player showing exactly its displays.
        const ConfigVYXDetail sameDisplays = make(keyP, ipP, {"X", "Y"});
        // When this device's entry has address 0, a player showing exactly its displays takes that
        // entry over at index 0, and the list shrinks to the announcer alone.
        QTest::newRow("unaddressed own entry, same displays: replaced")
            << L{ownUnaddressed} << sameDisplays << L{sameDisplays} << MergeOutcome::ReplacedUnaddressed << 0 << 0u
            << 0;
        // With one display differing, the unaddressed entry stays and the player is appended. This
        // row expects no incorrect connection, even though X matches at position 0.
        const ConfigVYXDetail oneDiffers = make(keyP, ipP, {"X", "Z"});
        QTest::newRow("unaddressed own entry, one display differs: appended")
            << L{ownUnaddressed} << oneDiffers << L{ownUnaddressed, oneDiffers} << MergeOutcome::Appended << 1 << 0u
            << 0;
        const ConfigVYXDetail ownBare = make(ownKey, 0, {});
        const ConfigVYXDetail pBare = make(keyP, ipP, {});
        // Two empty display lists count as the same displays, so the unaddressed entry is
        // replaced.
        QTest::newRow("unaddressed own entry, both without displays: replaced")
            << L{ownBare} << pBare << L{pBare} << MergeOutcome::ReplacedUnaddressed << 0 << 0u << 0;
        // Unlike oneDiffers, a different display count against the unaddressed entry does report
        // the shared first display.
        QTest::newRow("unaddressed own entry, other display count: incorrect connection")
            << L{ownUnaddressed} << cabledOne << L{ownUnaddressed, cabledOne} << MergeOutcome::Appended << 1 << 0u << 1;
    }

    void merge()
    {
        QFETCH(QList<ConfigVYXDetail>, before);
        QFETCH(ConfigVYXDetail, announced);
        QFETCH(QList<ConfigVYXDetail>, after);
        QFETCH(MergeOutcome::Kind, kind);
        QFETCH(int, index);
        QFETCH(quint32, replacedIp);
        QFETCH(int, incorrect);

        QList<ConfigVYXDetail> list = before;
        // The bound of 64 is well above any row's list size, so no row here reaches
        // DroppedListFull.
        const MergeOutcome outcome = mergeAnnouncement(list, announced, 64);
        QCOMPARE(describe(list), describe(after));
        QCOMPARE(outcome.kind, kind);
        if (outcome.kind != MergeOutcome::Unchanged && outcome.kind != MergeOutcome::Ignored)
            QCOMPARE(outcome.index, index);
        if (outcome.kind == MergeOutcome::ReplacedSamePlayer)
            QCOMPARE(outcome.replacedIp, replacedIp);
        QCOMPARE(outcome.incorrectConnections, incorrect);
        // listChanged must be true for Appended and the two replaced kinds, and false for
        // Unchanged and Ignored.
        QCOMPARE(outcome.listChanged(), kind == MergeOutcome::Appended || kind == MergeOutcome::ReplacedSamePlayer
                                            || kind == MergeOutcome::ReplacedUnaddressed);
    }

    // With the bound at 2 and two entries held, an unknown key is dropped, but a key already
    // listed can still replace its own entry.
    void fullListTakesNoNewPlayerButStillUpdatesListedOnes()
    {
        const ConfigVYXDetail q = make(keyQ, ipQ, {"Q"});
        QList<ConfigVYXDetail> list{own, p};

        MergeOutcome outcome = mergeAnnouncement(list, q, 2);
        QCOMPARE(outcome.kind, MergeOutcome::DroppedListFull);
        QCOMPARE(describe(list), describe({own, p}));

        const ConfigVYXDetail pPorts = make(keyP, ipP, {"A", "B"}, 3);
        outcome = mergeAnnouncement(list, pPorts, 2);
        QCOMPARE(outcome.kind, MergeOutcome::ReplacedSamePlayer);
        QCOMPARE(describe(list), describe({own, pPorts}));

        // An incorrect connection is still reported for a player that is not listed.
        const ConfigVYXDetail r = make(keyR, ipQ, {"X"});
        outcome = mergeAnnouncement(list, r, 2);
        QCOMPARE(outcome.kind, MergeOutcome::DroppedListFull);
        QCOMPARE(outcome.incorrectConnections, 1);
    }
};

QTEST_GUILESS_MAIN(TestVyxListMerge)
#include "tst_vyxlistmerge.moc"
