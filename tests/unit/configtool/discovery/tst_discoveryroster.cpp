// Which player holds which row of the discovery page, and from where: one row per key and
// per address, a row that follows its player to a new address and passes to another key at
// a silent player's address, held rows, and bindings that a start-over does not hand to
// whoever announces first.

#include "discovery/discoveryroster.h"

#include <QTest>

using Placement = DiscoveryRoster::Placement;

namespace {

constexpr quint32 addressX = 0x0a2b150b; // 10.43.21.11
constexpr quint32 addressY = 0x0a2b150c; // 10.43.21.12
constexpr quint32 addressZ = 0x0a2b150d; // 10.43.21.13
const QString keyP = QString(32, u'a');
const QString keyQ = QString(32, u'b');
const QString keyR = QString(32, u'c');

struct Step {
    QString key;
    quint32 address;
    int atMs;
    Placement placement;
    int row;
    QString displaced = {};
};

// The roster's rows as "key-letter@last-octet", with a "*" on rows no longer bound there.
QString rowsOf(const DiscoveryRoster &roster)
{
    QStringList rows;
    for (int row = 0; row < roster.size(); ++row) {
        const QString key = roster.keyAt(row);
        rows << key.left(1) + QLatin1Char('@') + QString::number(roster.addressAt(row) & 0xff)
                    + (roster.speaksFor(key, roster.addressAt(row)) ? QString() : QStringLiteral("*"));
    }
    return rows.join(QLatin1Char(' '));
}

} // namespace

Q_DECLARE_METATYPE(QList<Step>)

class TestDiscoveryRoster : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void rowsFollowTheBindings_data()
    {
        QTest::addColumn<QStringList>("held");
        QTest::addColumn<QList<Step>>("steps");
        QTest::addColumn<QString>("rows");
        const int beat = 1500;
        const int silent = 4000;

        QTest::newRow("a key from a second address, a second key from an address: refused")
            << QStringList()
            << QList<Step>{{keyP, addressX, 0, Placement::Appended, 0},
                           {keyQ, addressY, 0, Placement::Appended, 1},
                           {keyP, addressY, beat, Placement::Refused, 0},
                           {keyR, addressX, beat, Placement::Refused, -1}}
            << "a@11 b@12";
        QTest::newRow("a player that moved keeps its row")
            << QStringList()
            << QList<Step>{{keyP, addressX, 0, Placement::Appended, 0},
                           {keyQ, addressY, 0, Placement::Appended, 1},
                           {keyP, addressZ, silent, Placement::Moved, 0},
                           {keyP, addressX, silent + beat, Placement::Refused, 0}}
            << "a@13 b@12";
        QTest::newRow("another key at a silent player's address takes its row")
            << QStringList()
            << QList<Step>{{keyP, addressX, 0, Placement::Appended, 0},
                           {keyQ, addressX, silent, Placement::Replaced, 0, keyP},
                           {keyP, addressY, silent, Placement::Appended, 1}}
            << "b@11 a@12";
        QTest::newRow("a held player keeps its row; the key at its address gets another")
            << QStringList{keyP}
            << QList<Step>{{keyP, addressX, 0, Placement::Appended, 0},
                           {keyQ, addressX, silent, Placement::Appended, 1, keyP},
                           {keyP, addressX, silent + beat, Placement::Refused, 0}}
            << "a@11* b@11";
        QTest::newRow("a player moving to a silent player's address takes its own row there")
            << QStringList()
            << QList<Step>{{keyP, addressX, 0, Placement::Appended, 0},
                           {keyQ, addressY, 0, Placement::Appended, 1},
                           {keyQ, addressY, beat, Placement::Known, 1},
                           {keyP, addressY, beat + silent, Placement::Moved, 0, keyQ},
                           {keyQ, addressZ, beat + silent, Placement::Moved, 1}}
            << "a@12 b@13";
    }

    void rowsFollowTheBindings()
    {
        QFETCH(QStringList, held);
        QFETCH(QList<Step>, steps);
        QFETCH(QString, rows);

        std::chrono::steady_clock::time_point start{}, now{};
        DiscoveryRoster roster(26, [&now] { return now; });
        for (const QString &key : held)
            roster.hold(key, true);
        for (const Step &step : steps) {
            now = start + std::chrono::milliseconds(step.atMs);
            const DiscoveryRoster::Slot slot = roster.hear(step.key, step.address);
            const QString at =
                QStringLiteral("%1 from %2 at %3 ms").arg(step.key.left(1)).arg(step.address & 0xff).arg(step.atMs);
            QVERIFY2(slot.placement == step.placement, qPrintable(at));
            QVERIFY2(slot.row == step.row, qPrintable(at + QStringLiteral(": row %1").arg(slot.row)));
            QVERIFY2(slot.displaced == step.displaced,
                     qPrintable(at + QStringLiteral(": displaced ") + slot.displaced));
        }
        QCOMPARE(rowsOf(roster), rows);
    }

    // The reasons a refusal gives, as the table logs them.
    void refusalsSayWhy()
    {
        std::chrono::steady_clock::time_point now{};
        DiscoveryRoster roster(2, [&now] { return now; });
        roster.hear(keyP, addressX);
        roster.hear(keyQ, addressY);
        QCOMPARE(roster.reasonOf(roster.hear(keyP, addressZ)), "its key is announced from [10.43.21.11]");
        QCOMPARE(roster.reasonOf(roster.hear(keyR, addressX)),
                 QStringLiteral("the address announces VYX [%1]").arg(keyP));
        QCOMPARE(roster.reasonOf(roster.hear(keyR, addressZ)), "the table holds at most 2 players");
        // Not listed, so not bound: it may be listed from any address once there is room.
        QVERIFY(!roster.speaksFor(keyR, addressZ));
    }

    // No pair table tells the tool which of two addresses announcing one key is the player's:
    // the first heard holds the row, and the other is its rival while it announces. The claim
    // ends when either falls silent (a rival that stops; a holder that stops, whose key then
    // moves to the rival), the latest rival is the one shown, and a start-over forgets it.
    void aKeyFromTwoSpeakingAddressesIsClaimedTwice()
    {
        std::chrono::steady_clock::time_point start{}, now{};
        DiscoveryRoster roster(26, [&now] { return now; });
        const auto at = [&](int ms) { now = start + std::chrono::milliseconds(ms); };
        const auto firstRow = [&] {
            const quint32 rival = roster.rivalOf(0);
            return QStringLiteral("%1@%2").arg(roster.keyAt(0).left(1)).arg(roster.addressAt(0) & 0xff)
                   + (rival ? QStringLiteral(" claimed by %1").arg(rival & 0xff) : QString());
        };
        const struct {
            int atMs;
            QString key; // empty: no hearing, only a look
            quint32 address;
            QString row;
        } steps[] = {
            {0, keyP, addressX, "a@11"},
            {500, keyP, addressY, "a@11 claimed by 12"},
            {3000, keyP, addressX, "a@11 claimed by 12"},
            {4600, {}, 0, "a@11"}, // the rival silent for 4.1 s
            {5000, keyP, addressY, "a@11 claimed by 12"},
            {6000, keyP, addressZ, "a@11 claimed by 13"},
            {7100, {}, 0, "a@11 claimed by 13"}, // the holder silent for 4.1 s: its key moves at the rival's next word
            {7200, keyP, addressZ, "a@13"},
            {7300, keyP, addressX, "a@13 claimed by 11"},
            {7400, keyR, addressZ, "a@13 claimed by 11"}, // another key from the holder's address: no claim on it
        };
        for (const auto &step : steps) {
            at(step.atMs);
            if (!step.key.isEmpty())
                roster.hear(step.key, step.address);
            QVERIFY2(firstRow() == step.row, qPrintable(QStringLiteral("at %1 ms: %2").arg(step.atMs).arg(firstRow())));
        }
        QVERIFY(roster.isClaimedTwice(addressZ));
        QVERIFY(!roster.isClaimedTwice(addressX));
        QVERIFY(!roster.isClaimedTwice(addressY));

        roster.clear();
        QCOMPARE(roster.rivalOf(0), quint32(0)); // a list sharing the roster may still show the row
        at(7500);
        QCOMPARE(roster.hear(keyP, addressZ).placement, Placement::Appended);
        QCOMPARE(firstRow(), "a@13");
        QVERIFY(!roster.isClaimedTwice(addressZ));
    }

    // A start-over empties the rows, but a key that spoke lately stays bound to its address:
    // another host announcing it first afterwards is refused. Keys silent for a few
    // announcement periods are let go.
    void startOverKeepsLiveBindings()
    {
        std::chrono::steady_clock::time_point now{};
        DiscoveryRoster roster(26, [&now] { return now; });
        roster.hear(keyP, addressX);
        roster.hear(keyQ, addressY);
        now += std::chrono::seconds(3);
        roster.hear(keyP, addressX);
        now += std::chrono::seconds(2); // P spoke 2 s ago, Q 5 s ago
        roster.clear();
        roster.clear(); // the walk and the table both start over
        QCOMPARE(roster.size(), 0);
        QCOMPARE(roster.hear(keyP, addressZ).placement, Placement::Refused);
        QCOMPARE(roster.hear(keyQ, addressZ).placement, Placement::Appended);
        QCOMPARE(roster.hear(keyP, addressX).placement, Placement::Appended);
        QCOMPARE(rowsOf(roster), "b@13 a@11");

        now += std::chrono::seconds(5);
        roster.clear();
        QCOMPARE(roster.hear(keyP, addressZ).placement, Placement::Appended);
    }
};

QTEST_MAIN(TestDiscoveryRoster)
#include "tst_discoveryroster.moc"
