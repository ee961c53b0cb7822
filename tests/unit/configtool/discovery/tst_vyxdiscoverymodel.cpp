// The discovery table's model: the tick limits as flags, the captions it builds, how
// announcements of known players are merged, and what it tells the topology drawing.

#include "discoveryrows.h"
#include "messagecapture.h"
#include "patience.h"

#include "discovery/vyxdiscoverymodel.h"

#include <QBrush>
#include <QSignalSpy>
#include <QTest>

using discoveryrows::player;
using discoveryrows::tickedRows;

namespace {

constexpr int tickable = 49;            // selectable, user-checkable, enabled
constexpr uint untickable = 0xFFFFFFCE; // every flag but those three

// Rows A to E; the third player has no name.
QList<VYXData> fivePlayers()
{
    return {player(1, "vesk-p1"), player(2, "vesk-p2"), player(3, QString()), player(4, "vesk-p4"),
            player(5, "vesk-p5")};
}

void fill(VYXDiscoveryModel &model, const QList<VYXData> &players)
{
    for (const VYXData &record : players)
        model.updateVyxInfo(record);
}

// A release on the row's box, as the tick-box delegate does it.
bool toggle(VYXDiscoveryModel &model, int row)
{
    const QModelIndex box = model.index(row, 0);
    return model.setData(box, !box.data().toBool(), Qt::EditRole);
}

uint flagsOf(const VYXDiscoveryModel &model, int row, int column)
{
    return uint(model.flags(model.index(row, column)).toInt());
}

} // namespace

class TestVYXDiscoveryModel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void tickSequencesDecideTheFlags_data()
    {
        QTest::addColumn<QList<int>>("toggles"); // rows, in order; a second toggle unticks
        QTest::addColumn<uint>("boxFlags");
        QTest::addColumn<QList<int>>("ticked");

        QTest::newRow("none") << QList<int>{} << uint(tickable) << QList<int>{};
        QTest::newRow("one named") << QList<int>{0} << uint(tickable) << QList<int>{0};
        QTest::newRow("one nameless: still below the cap of two") << QList<int>{2} << uint(tickable) << QList<int>{2};
        QTest::newRow("three named") << QList<int>{0, 1, 3} << uint(tickable) << QList<int>{0, 1, 3};
        QTest::newRow("four: no more tickable") << QList<int>{0, 1, 3, 4} << untickable << QList<int>{0, 1, 3, 4};
        QTest::newRow("four, one unticked: all tickable again")
            << QList<int>{0, 1, 3, 4, 1} << uint(tickable) << QList<int>{0, 3, 4};
        QTest::newRow("nameless and one more: disabled at two") << QList<int>{2, 0} << untickable << QList<int>{0, 2};
        QTest::newRow("nameless unticked again") << QList<int>{2, 0, 2} << uint(tickable) << QList<int>{0};
        QTest::newRow("two named, then a nameless third: none more")
            << QList<int>{0, 1, 2} << untickable << QList<int>{0, 1, 2};
    }

    void tickSequencesDecideTheFlags()
    {
        QFETCH(QList<int>, toggles);
        QFETCH(uint, boxFlags);
        QFETCH(QList<int>, ticked);

        VYXDiscoveryModel model(0, 4);
        fill(model, fivePlayers());
        for (int row : toggles)
            QVERIFY(toggle(model, row));

        QCOMPARE(tickedRows(model), ticked);
        for (int row = 0; row < 5; ++row) {
            // The unticked boxes get the limit's flags; a ticked box stays tickable, so the keys
            // reach it to untick it and a screen reader reads it as a ticked check box.
            QCOMPARE(flagsOf(model, row, 0), ticked.contains(row) ? uint(tickable) : boxFlags);
            QCOMPARE(flagsOf(model, row, 1), uint(Qt::ItemIsEnabled));
            QCOMPARE(flagsOf(model, row, 2), 0u);
        }
    }

    void captionsCarryTheRowLetter()
    {
        VYXDiscoveryModel model(0, 4);
        fill(model, fivePlayers());
        QCOMPARE(model.rowCount(), 5);
        QCOMPARE(model.columnCount(), 2);
        QCOMPARE(model.index(0, 1).data().toString(), "VYX-A: vesk-p1 (10.43.21.11)");
        QCOMPARE(model.index(1, 1).data().toString(), "VYX-B: vesk-p2 (10.43.21.12)");
        QCOMPARE(model.index(2, 1).data().toString(), "VYX-C:  (10.43.21.13)");
        QCOMPARE(model.index(0, 0).data(), QVariant(0));
        // A screen reader reads the box as a check box named after its player.
        QCOMPARE(model.index(0, 0).data(Qt::CheckStateRole), QVariant(int(Qt::Unchecked)));
        QCOMPARE(model.index(0, 0).data(Qt::AccessibleTextRole).toString(), "VYX-A: vesk-p1 (10.43.21.11)");
        QVERIFY(toggle(model, 0));
        QCOMPARE(model.index(0, 0).data(Qt::CheckStateRole), QVariant(int(Qt::Checked)));
        QVERIFY(!model.index(0, 1).data(Qt::EditRole).isValid());
        QVERIFY(!model.index(0, 2).data().isValid());
        QVERIFY(!model.data(model.index(0, 1).siblingAtRow(5)).isValid());
    }

    void tickingBuildsBothLabels_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("discoveryLabel");
        QTest::addColumn<QString>("topologyLabel");
        QTest::addColumn<QString>("displayId");
        QTest::newRow("A") << 0 << "VYX-A: \nvesk-p1\n (10.43.21.11)"
                           << "VYX-A\n10.43.21.11"
                           << "VYX-A:_vesk-p1_(10.43.21.11)";
        QTest::newRow("B") << 1 << "VYX-B: \nvesk-p2\n (10.43.21.12)"
                           << "VYX-B\n10.43.21.12"
                           << "VYX-B:_vesk-p2_(10.43.21.12)";
        QTest::newRow("C, nameless") << 2 << "VYX-C: \n\n (10.43.21.13)"
                                     << "VYX-C\n10.43.21.13"
                                     << "VYX-C:__(10.43.21.13)";
    }

    void tickingBuildsBothLabels()
    {
        QFETCH(int, row);
        QFETCH(QString, discoveryLabel);
        QFETCH(QString, topologyLabel);
        QFETCH(QString, displayId);

        VYXDiscoveryModel model(0, 4);
        fill(model, fivePlayers());
        QSignalSpy drawing(&model, &VYXDiscoveryModel::updateTopologyDiagram);
        QVERIFY(toggle(model, row));
        QCOMPARE(drawing.size(), 1);
        const auto ticked = drawing.first().first().value<QList<VYXData>>();
        QCOMPARE(ticked.size(), 1);
        QCOMPARE(ticked.first().discoveryLabel, discoveryLabel);
        QCOMPARE(ticked.first().topologyLabel, topologyLabel);
        QCOMPARE(ticked.first().getDisplayId1(), displayId);
        QCOMPARE(model.getVYXList(), ticked);

        // An untick rebuilds them too, and the drawing no longer gets the player.
        QVERIFY(toggle(model, row));
        QCOMPARE(drawing.size(), 2);
        QVERIFY(drawing.last().first().value<QList<VYXData>>().isEmpty());
        QVERIFY(model.getVYXList().isEmpty());
    }

    void tickedPlayersGoToTheDrawingInRowOrder()
    {
        VYXDiscoveryModel model(0, 4);
        fill(model, fivePlayers());
        QSignalSpy drawing(&model, &VYXDiscoveryModel::updateTopologyDiagram);
        toggle(model, 3);
        toggle(model, 0);
        const auto ticked = drawing.last().first().value<QList<VYXData>>();
        QCOMPARE(ticked.size(), 2);
        QCOMPARE(ticked.at(0).getSystemName(), "vesk-p1");
        QCOMPARE(ticked.at(1).getSystemName(), "vesk-p4");
        QCOMPARE(model.getVYXList(), ticked);
    }

    void otherRolesChangeNothingButAreAnnounced()
    {
        VYXDiscoveryModel model(0, 4);
        fill(model, fivePlayers());
        toggle(model, 1);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        QSignalSpy drawing(&model, &VYXDiscoveryModel::updateTopologyDiagram);

        QVERIFY(model.setData(model.index(0, 0), 1, Qt::CheckStateRole));
        QCOMPARE(tickedRows(model), QList<int>{1});
        QCOMPARE(changed.size(), 2);
        QCOMPARE(changed.at(0).at(0).value<QModelIndex>(), model.index(0, 0));
        QCOMPARE(changed.at(1).at(0).value<QModelIndex>(), model.index(0, 0));
        QCOMPARE(changed.at(1).at(1).value<QModelIndex>(), model.index(4, 1));
        QCOMPARE(changed.at(1).at(2).value<QList<int>>(), QList<int>{Qt::CheckStateRole});
        QCOMPARE(drawing.size(), 1);

        // The caption column is not edited; a row outside the list is refused.
        QVERIFY(!model.setData(model.index(0, 1), 1, Qt::EditRole));
        QVERIFY(!model.setData(model.index(0, 0).siblingAtRow(7), 1, Qt::EditRole));
        QCOMPARE(tickedRows(model), QList<int>{1});
    }

    void knownPlayersAreMerged_data()
    {
        QTest::addColumn<QString>("storedName");
        QTest::addColumn<QString>("announcedName");
        QTest::addColumn<bool>("replaced");

        QTest::newRow("named: new ports and state are not taken") << "vesk-p1"
                                                                  << "vesk-p1" << false;
        QTest::newRow("named: a new name is not taken") << "vesk-p1"
                                                        << "renamed" << false;
        QTest::newRow("nameless, still nameless") << QString() << "  " << false;
        QTest::newRow("nameless, now named: replaced, labels named") << QString() << "vesk-p1" << true;
    }

    void knownPlayersAreMerged()
    {
        QFETCH(QString, storedName);
        QFETCH(QString, announcedName);
        QFETCH(bool, replaced);

        VYXDiscoveryModel model(0, 4);
        VYXData stored = player(1, storedName);
        model.updateVyxInfo(stored);
        model.updateVyxInfo(player(2, "vesk-p2"));
        toggle(model, 0);
        const VYXData ticked = model.getVYXList().first();
        QSignalSpy drawing(&model, &VYXDiscoveryModel::updateTopologyDiagram);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

        VYXData announced = player(1, announcedName);
        announced.setPorts(3);
        announced.configState = 9;
        model.updateVyxInfo(announced);

        QCOMPARE(model.rowCount(), 2);
        QCOMPARE(changed.size(), replaced ? 1 : 0);
        QCOMPARE(drawing.size(), 0);
        const VYXData now = model.getVYXList().first();
        QCOMPARE(now.getConfigenabled(), 1);
        QCOMPARE(now.configState, ticked.configState);
        QCOMPARE(now.getPorts(), replaced ? 3 : stored.getPorts());
        QCOMPARE(now.getSystemName(), replaced ? announcedName : storedName);
        // Labels built without the name are built again with it; the display id carries it.
        QCOMPARE(now.discoveryLabel,
                 replaced ? QStringLiteral("VYX-A: \nvesk-p1\n (10.43.21.11)") : ticked.discoveryLabel);
        QCOMPARE(now.topologyLabel, ticked.topologyLabel);

        // Once named, later announcements change nothing.
        if (now.getSystemName().isEmpty())
            return;
        announced.setSystemName(QStringLiteral("later"));
        model.updateVyxInfo(announced);
        QCOMPARE(model.getVYXList().first().getSystemName(), now.getSystemName());
    }

    void atMostTwentySixRows()
    {
        VYXDiscoveryModel model(0, 4);
        for (int number = 1; number <= 26; ++number)
            model.updateVyxInfo(player(number, "p"));
        QCOMPARE(model.index(25, 1).data().toString(), "VYX-Z: p (10.43.21.36)");
        MessageCapture log;
        // One host announcing key after key: one player left out, and no line of its own.
        for (int number = 27; number <= 1026; ++number) {
            VYXData flood = player(number, "p");
            flood.setIp(vyxrecord::ipv4("10.43.21.37"));
            model.updateVyxInfo(flood);
        }
        model.updateVyxInfo(player(3, "p"));
        QCOMPARE(model.rowCount(), 26);
        QCOMPARE(model.unlistedPlayers().count(), 1);
        QCOMPARE(log.messages(QtWarningMsg), QStringList());
    }

    // A site with more players than rows: the players left out are counted by address, told to
    // the window, and logged in one line per interval, not a line for each.
    void playersLeftOutAreCountedAndSummarised()
    {
        std::chrono::steady_clock::time_point now{};
        VYXDiscoveryModel model(0, 4, nullptr, [&now] { return now; });
        const auto announce = [&model](int first, int last) {
            for (int number = first; number <= last; ++number)
                model.updateVyxInfo(player(number, "p"));
        };
        announce(1, 26);
        QSignalSpy counted(&model.unlistedPlayers(), &UnlistedPlayers::countChanged);
        MessageCapture log;
        announce(27, 60);
        VYXData flood = player(61, "p");
        flood.setIp(vyxrecord::ipv4("10.43.22.1"));
        model.updateVyxInfo(flood);
        QCOMPARE(model.rowCount(), 26);
        QCOMPARE(model.unlistedPlayers().count(), 35);
        QCOMPARE(counted.last().first().toInt(), 35);

        // The players go on announcing; the host at 10.43.22.1 falls silent.
        now += std::chrono::seconds(5);
        announce(1, 60);
        now += UnlistedPlayers::logInterval - std::chrono::seconds(5);
        QTRY_COMPARE_WITH_TIMEOUT(log.messages(QtWarningMsg),
                                  QStringList{"35 VYXs heard in the last 10 s are not listed: the table holds at most "
                                              "26 players"},
                                  patience::busyMachineMs);
        QTRY_COMPARE_WITH_TIMEOUT(model.unlistedPlayers().count(), 34, patience::busyMachineMs);

        // A listed player falls silent for a minute: the next one heard takes its row and is no
        // longer counted.
        now += DiscoveryRoster::silentAfter;
        announce(2, 60);
        QCOMPARE(model.index(0, 1).data().toString(), "VYX-A: p (10.43.21.37)");
        QCOMPARE(model.unlistedPlayers().count(), 33);
        QCOMPARE(counted.last().first().toInt(), 33);
    }

    // One row per address: a host announcing key after key from its own address holds one
    // row, whose key changes only once the previous one has been silent there for a few
    // announcement periods; a player announcing from another address is listed at once.
    void oneRowPerAddress()
    {
        std::chrono::steady_clock::time_point now{};
        VYXDiscoveryModel model(0, 4, nullptr, [&now] { return now; });
        MessageCapture log;
        for (int number = 100; number < 1100; ++number) {
            VYXData flood = player(number, "flood");
            flood.setIp(vyxrecord::ipv4("10.43.21.37"));
            model.updateVyxInfo(flood);
            if (number == 600)
                model.updateVyxInfo(player(2, "real"));
            now += std::chrono::seconds(1);
        }
        QCOMPARE(model.rowCount(), 2);
        QCOMPARE(model.index(0, 1).data().toString(), "VYX-A: flood (10.43.21.37)");
        QCOMPARE(model.index(1, 1).data().toString(), "VYX-B: real (10.43.21.12)");
        // Every fourth key took the row over: its predecessor had been silent for four seconds.
        QCOMPARE(model.roster().keyAt(0), player(1096, {}).getKey());
        QCOMPARE(log.messages(QtWarningMsg).value(0),
                 "VYX [00000000000000000000000000000101] at [10.43.21.37] not listed: the address announces VYX "
                 "[00000000000000000000000000000100]");
    }

    // A listed player's key from another address is refused while the player announces (the
    // row says so), and so is another key from its address: its row stays. A player silent at its address for a
    // few announcement periods that announces from a new one (a new lease) keeps its row, its
    // letter and its tick, at the new address.
    void addressesMoveOnlyAfterSilence()
    {
        std::chrono::steady_clock::time_point now{};
        VYXDiscoveryModel model(0, 4, nullptr, [&now] { return now; });
        fill(model, {player(1, "p1"), player(2, "p2")});
        toggle(model, 0);
        VYXData elsewhere = player(1, "p1");
        elsewhere.setIp(vyxrecord::ipv4("10.43.21.99"));
        VYXData otherKey = player(3, "p3");
        otherKey.setIp(player(2, {}).getIp());
        const QStringList listed{"VYX-A: p1 (10.43.21.11), also claimed by 10.43.21.99", "VYX-B: p2 (10.43.21.12)"};
        const auto captions = [&] {
            return QStringList{model.index(0, 1).data().toString(), model.index(1, 1).data().toString()};
        };

        MessageCapture log;
        model.updateVyxInfo(elsewhere);
        model.updateVyxInfo(otherKey);
        QCOMPARE(model.rowCount(), 2);
        QCOMPARE(captions(), listed);
        QCOMPARE(log.messages(QtWarningMsg),
                 (QStringList{"VYX [00000000000000000000000000000001] at [10.43.21.99] not listed: its key is "
                              "announced from [10.43.21.11]",
                              "VYX [00000000000000000000000000000003] at [10.43.21.12] not listed: the address "
                              "announces VYX [00000000000000000000000000000002]"}));

        now += std::chrono::seconds(3);
        model.updateVyxInfo(player(2, "p2"));
        model.updateVyxInfo(elsewhere);
        QCOMPARE(captions(), listed);
        now += std::chrono::seconds(1); // the first player silent for four seconds, the second for one
        model.updateVyxInfo(elsewhere);
        model.updateVyxInfo(otherKey);
        QCOMPARE(model.rowCount(), 2);
        QCOMPARE(captions(), (QStringList{"VYX-A: p1 (10.43.21.99)", "VYX-B: p2 (10.43.21.12)"}));
        QCOMPARE(tickedRows(model), QList<int>{0});
        QCOMPARE(model.getVYXList().first().getIp(), elsewhere.getIp());
    }

    // A freshly started table may hear a stranger announce a player's key first: the stranger
    // holds the row, and once the player announces the key too, the row names both addresses
    // in the warning colour and its box cannot be ticked. The view is told when the claim
    // begins and when it ends by silence, with or without an announcement; the player then
    // takes the row with what it announces, its name too.
    void aKeyClaimedTwiceCannotBeTicked()
    {
        std::chrono::steady_clock::time_point now{};
        VYXDiscoveryModel model(0, 4, nullptr, [&now] { return now; });
        VYXData stranger = player(1, "player1");
        stranger.setIp(vyxrecord::ipv4("10.43.21.99"));
        const VYXData real = player(1, "real");
        fill(model, {stranger, player(2, "p2")});
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        const auto toldOfRow = [&](int row) {
            return changed.size() == 1 && changed.at(0).at(0).toModelIndex() == model.index(row, 0)
                   && changed.at(0).at(1).toModelIndex() == model.index(row, 1);
        };

        model.updateVyxInfo(real);
        QCOMPARE(model.index(0, 1).data().toString(), "VYX-A: player1 (10.43.21.99), also claimed by 10.43.21.11");
        QCOMPARE(model.index(0, 1).data(Qt::ForegroundRole).value<QBrush>().color(), VYXDiscoveryModel::claimedColour);
        QCOMPARE(flagsOf(model, 0, 0), untickable);
        QCOMPARE(model.index(1, 1).data().toString(), "VYX-B: p2 (10.43.21.12)");
        QVERIFY(!model.index(1, 1).data(Qt::ForegroundRole).isValid());
        QCOMPARE(flagsOf(model, 1, 0), uint(tickable));
        QVERIFY(toldOfRow(0));

        now += std::chrono::seconds(3);
        changed.clear();
        model.updateVyxInfo(stranger);
        model.updateVyxInfo(real);
        QCOMPARE(flagsOf(model, 0, 0), untickable);
        QCOMPARE(changed.size(), 0);

        // Both silent now: the claim ends, and the view is told without an announcement.
        now += std::chrono::seconds(5);
        QTRY_VERIFY_WITH_TIMEOUT(toldOfRow(0), patience::busyMachineMs);
        QCOMPARE(model.index(0, 1).data().toString(), "VYX-A: player1 (10.43.21.99)");
        QCOMPARE(flagsOf(model, 0, 0), uint(tickable));

        // The player speaks first: the key moves to it, and the stranger claims it in turn.
        changed.clear();
        model.updateVyxInfo(real);
        QCOMPARE(model.index(0, 1).data().toString(), "VYX-A: real (10.43.21.11)");
        QCOMPARE(flagsOf(model, 0, 0), uint(tickable));
        model.updateVyxInfo(stranger);
        QCOMPARE(model.index(0, 1).data().toString(), "VYX-A: real (10.43.21.11), also claimed by 10.43.21.99");
        QCOMPARE(flagsOf(model, 0, 0), untickable);
    }

    // What the view hears of each announcement: nothing for a repeat, a new row for a
    // newcomer, the one row of a record that changed; never the whole table.
    void announcementsTellOnlyWhatChanged_data()
    {
        QTest::addColumn<VYXData>("announced");
        QTest::addColumn<QString>("told");

        QTest::newRow("repeat of a named player") << player(2, "vesk-p2") << "";
        QTest::newRow("named player, new name and ports") << player(2, "other") << "";
        QTest::newRow("nameless player, now named") << player(3, "vesk-p3") << "changed 2,0-2,1";
        QTest::newRow("newcomer") << player(9, "vesk-p9") << "inserted 4-4";
    }

    void announcementsTellOnlyWhatChanged()
    {
        QFETCH(VYXData, announced);
        QFETCH(QString, told);

        VYXDiscoveryModel model(0, 4);
        fill(model, {player(1, "vesk-p1"), player(2, "vesk-p2"), player(3, QString()), player(4, "vesk-p4")});
        QStringList heard;
        connect(&model, &QAbstractItemModel::dataChanged, this, [&](const QModelIndex &from, const QModelIndex &to) {
            heard << QStringLiteral("changed %1,%2-%3,%4")
                         .arg(from.row())
                         .arg(from.column())
                         .arg(to.row())
                         .arg(to.column());
        });
        connect(&model, &QAbstractItemModel::rowsInserted, this, [&](const QModelIndex &, int first, int last) {
            heard << QStringLiteral("inserted %1-%2").arg(first).arg(last);
        });
        connect(&model, &QAbstractItemModel::rowsRemoved, this, [&] { heard << QStringLiteral("removed"); });
        connect(&model, &QAbstractItemModel::layoutChanged, this, [&] { heard << QStringLiteral("layout"); });
        connect(&model, &QAbstractItemModel::modelReset, this, [&] { heard << QStringLiteral("reset"); });

        model.updateVyxInfo(announced);
        QCOMPARE(heard.join(QLatin1Char(';')), told);
        QCOMPARE(model.rowCount(), told.startsWith("inserted") ? 5 : 4);
    }

    // With every row taken, a newcomer takes the row of a player silent for a minute,
    // not that of a ticked one nor of one still announcing; the row keeps its letter.
    void silentPlayersGiveTheirRowsUp()
    {
        std::chrono::steady_clock::time_point now{};
        VYXDiscoveryModel model(0, 4, nullptr, [&now] { return now; });
        for (int number = 1; number <= 26; ++number)
            model.updateVyxInfo(player(number, "p"));
        toggle(model, 0);
        now += std::chrono::seconds(30);
        model.updateVyxInfo(player(2, "p"));
        now += std::chrono::seconds(30);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

        model.updateVyxInfo(player(40, "newcomer"));
        QCOMPARE(model.rowCount(), 26);
        QCOMPARE(model.index(0, 1).data().toString(), "VYX-A: p (10.43.21.11)");
        QCOMPARE(model.index(1, 1).data().toString(), "VYX-B: p (10.43.21.12)");
        QCOMPARE(model.index(2, 1).data().toString(), "VYX-C: newcomer (10.43.21.50)");
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed.at(0).at(0).toModelIndex(), model.index(2, 0));
        QCOMPARE(changed.at(0).at(1).toModelIndex(), model.index(2, 1));
        QCOMPARE(tickedRows(model), QList<int>{0});

        // A minute on, the ticked player and the newcomer's row stay; the rest is silent.
        now += std::chrono::seconds(60);
        model.updateVyxInfo(player(40, "newcomer"));
        model.updateVyxInfo(player(41, "second"));
        QCOMPARE(model.index(1, 1).data().toString(), "VYX-B: second (10.43.21.51)");
        QCOMPARE(model.index(2, 1).data().toString(), "VYX-C: newcomer (10.43.21.50)");
    }

    void initStartsOver()
    {
        VYXDiscoveryModel model(0, 4);
        fill(model, fivePlayers());
        toggle(model, 0);
        toggle(model, 1);
        toggle(model, 3);
        toggle(model, 4);
        model.init({});
        QCOMPARE(model.rowCount(), 0);
        fill(model, fivePlayers());
        QCOMPARE(flagsOf(model, 0, 0), uint(tickable));
        QVERIFY(model.getVYXList().isEmpty());
    }
};

QTEST_MAIN(TestVYXDiscoveryModel)
#include "tst_vyxdiscoverymodel.moc"
