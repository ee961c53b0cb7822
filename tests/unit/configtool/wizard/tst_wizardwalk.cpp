// The run's shared walk state: what an announcement keeps of the wizard's own marks and
// when it counts as a port or mode change, the chosen players in discovery order, the
// corrective update, bounds, the discovery list as the discovery table's rows, a run
// player's key heard from another address, and both lists under one mutex while
// announcements arrive from another thread.

#include "discoveryrows.h"
#include "messagecapture.h"

#include "discovery/vyxdiscoverymodel.h"
#include "wizard/wizardwalk.h"

#include <QCryptographicHash>
#include <QHostAddress>
#include <QTest>
#include <QThread>

#include <atomic>

namespace {

// A player announcing from an address of its own, 10.x.y.z made from its key.
VYXData player(const QString &key, int ports = 1, int mode = 0)
{
    VYXData p;
    p.setKey(key);
    const QByteArray digest = QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Md5);
    p.setIp(0x0A000000 | quint32(quint8(digest[0])) << 16 | quint32(quint8(digest[1])) << 8 | quint8(digest[2]));
    p.setPorts(ports);
    p.setDisplayMode(mode);
    return p;
}

// The wizard's marks, as one comparable line.
QString marks(const VYXData &p)
{
    return QStringLiteral("cfg=%1 dis=%2 en=%3 disc2=%4 prim=%5 ports=%6 sec=%7 [%8|%9]")
        .arg(p.getConfigenabled())
        .arg(p.persistentDisableMessageSent)
        .arg(p.persistentEnableMessageSent)
        .arg(p.disconnectSecondaryPortMessageSent)
        .arg(p.connectPrimaryPortMessageSent)
        .arg(p.portsconfigured())
        .arg(p.getConnectSecondaryPortMessageSent())
        .arg(p.discoveryLabel, p.topologyLabel);
}

VYXData marked(const QString &key)
{
    VYXData p = player(key);
    p.setConfigenabled(1);
    p.persistentDisableMessageSent = true;
    p.persistentEnableMessageSent = true;
    p.disconnectSecondaryPortMessageSent = true;
    p.connectPrimaryPortMessageSent = true;
    p.setPortsconfigured(true);
    p.setConnectSecondaryPortMessageSent(true);
    p.discoveryLabel = QStringLiteral("VYX-A:\nhost\n(ip)");
    p.topologyLabel = QStringLiteral("VYX-A\nip");
    return p;
}

} // namespace

class WizardWalkTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void announcements_data();
    void announcements();
    void chosenPlayersInDiscoveryOrder();
    void correctionClearsLaterPlayers();
    void boundsOfAnEmptiedList();
    void discoveryListBoundedBySilence();
    void discoveryListIsTheTableRowForRow();
    void playerTickedBeforeItsNameIsStoredWithIt_data();
    void playerTickedBeforeItsNameIsStoredWithIt();
    void runPlayerKeyFromAnotherAddress();
    void listsGuardedAgainstAnotherThread();
};

void WizardWalkTest::announcements_data()
{
    QTest::addColumn<bool>("inConfiguration");
    QTest::addColumn<int>("ports");
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("changed");
    QTest::addColumn<QString>("kept");

    const QString all = marks(marked("a"));
    // The wizard marks only the chosen players' entries.
    const QString discoveryOnly = QStringLiteral("cfg=0 dis=0 en=0 disc2=0 prim=0 ports=0 sec=0 [|]");
    QTest::newRow("chosen, nothing changed") << true << 1 << 0 << false << all;
    QTest::newRow("chosen, ports changed") << true << 3 << 0 << true << all;
    QTest::newRow("chosen, mode changed") << true << 1 << 3 << true << all;
    QTest::newRow("heard, not chosen") << false << 3 << 3 << false << discoveryOnly;
}

void WizardWalkTest::announcements()
{
    QFETCH(bool, inConfiguration);
    QFETCH(int, ports);
    QFETCH(int, mode);
    QFETCH(bool, changed);
    QFETCH(QString, kept);

    WizardWalk walk;
    QVERIFY(walk.mergeAnnouncement(player("a")).newPlayer);
    walk.chooseTicked({player("a")});
    walk.updateEntry(0, [](VYXData &p) { p = marked("a"); });
    if (!inConfiguration)
        walk.setConfigurationList({});

    const WizardWalk::Refresh refresh = walk.mergeAnnouncement(player("a", ports, mode));
    QVERIFY(!refresh.newPlayer);
    QCOMPARE(refresh.inConfiguration, inConfiguration);
    QCOMPARE(refresh.portsOrModeChanged, changed);
    QCOMPARE(refresh.merged.getPorts(), ports);
    QCOMPARE(refresh.merged.getDisplayMode(), mode);
    QCOMPARE(marks(refresh.merged), kept);
    QCOMPARE(walk.discoveryList().size(), 1);
    QCOMPARE(walk.discoveryList().at(0).getPorts(), ports);
}

void WizardWalkTest::chosenPlayersInDiscoveryOrder()
{
    WizardWalk walk;
    for (const char *key : {"a", "b", "c", "d"})
        walk.mergeAnnouncement(player(key));
    walk.chooseTicked({player("d"), player("b"), player("x")});
    QCOMPARE(walk.configurationCount(), 2);
    QCOMPARE(walk.entryAt(0)->getKey(), QStringLiteral("b"));
    QCOMPARE(walk.entryAt(1)->getKey(), QStringLiteral("d"));
}

void WizardWalkTest::correctionClearsLaterPlayers()
{
    WizardWalk walk;
    QList<VYXData> three = {player("a"), player("b"), player("c")};
    for (VYXData &p : three)
        p.setPortsconfigured(true);
    walk.setConfigurationList(three);
    QVERIFY(walk.moveTo(1));
    QVERIFY(walk.correct([](VYXData &p) { p.connectPrimaryPortMessageSent = true; }));
    QCOMPARE(walk.entryAt(0)->portsconfigured(), true);
    QCOMPARE(walk.entryAt(1)->portsconfigured(), false);
    QCOMPARE(walk.entryAt(1)->connectPrimaryPortMessageSent, true);
    QCOMPARE(walk.entryAt(2)->portsconfigured(), false);
    // The current player is a copy: the mark went to the list entry only.
    QCOMPARE(walk.currentPlayer().connectPrimaryPortMessageSent, false);
}

void WizardWalkTest::boundsOfAnEmptiedList()
{
    WizardWalk walk;
    walk.setConfigurationList({player("a"), player("b")});
    QVERIFY(walk.moveTo(1));
    walk.clearLists();
    QCOMPARE(walk.currentIndex(), 0);
    QVERIFY(!walk.entryAt(0));
    QVERIFY(!walk.moveTo(0));
    bool ran = false;
    QVERIFY(!walk.correct([&](VYXData &) { ran = true; }));
    QVERIFY(!walk.updateEntry(0, [&](VYXData &) { ran = true; }));
    QVERIFY(!ran);
    QCOMPARE(walk.currentPlayer().getKey(), QStringLiteral("b"));
}

// Players announcing themselves fill the table's 26 places and no more, and a host
// announcing key after key from its own address takes one of them; once the announcements
// stop, newcomers take the places of the silent players, never those of players still
// announcing or of the held (ticked) ones.
void WizardWalkTest::discoveryListBoundedBySilence()
{
    std::chrono::steady_clock::time_point now{};
    DiscoveryRoster roster(VYXDiscoveryModel::maxRows, [&now] { return now; });
    WizardWalk walk(roster);
    const quint32 host = player("flooding host").getIp();
    for (int number = 0; number < 40000; ++number) {
        VYXData flood = player(QStringLiteral("flood-%1").arg(number));
        flood.setIp(host);
        walk.mergeAnnouncement(flood);
    }
    QCOMPARE(walk.discoveryList().size(), 1);
    const auto key = [](int number) { return QStringLiteral("player-%1").arg(number); };
    for (int number = 0; number < 40; ++number)
        walk.mergeAnnouncement(player(key(number)));
    QCOMPARE(walk.discoveryList().size(), 26);
    QCOMPARE(walk.discoveryList().at(25).getKey(), key(24));

    roster.hold(key(1), true);
    roster.hold(key(3), true);
    now += std::chrono::seconds(59);
    walk.mergeAnnouncement(player(key(5)));
    now += std::chrono::seconds(2); // 61 s after the others, 2 s after key 5
    QVERIFY(walk.mergeAnnouncement(player("newcomer-0")).newPlayer);
    for (int number = 1; number < 30; ++number)
        walk.mergeAnnouncement(player(QStringLiteral("newcomer-%1").arg(number)));

    const QList<VYXData> rows = walk.discoveryList();
    QCOMPARE(rows.size(), 26);
    QStringList keys;
    for (const VYXData &row : rows)
        keys << row.getKey();
    QCOMPARE(keys.mid(0, 7),
             (QStringList{"newcomer-0", "newcomer-1", key(1), "newcomer-2", key(3), "newcomer-3", key(5)}));
    QCOMPARE(keys.at(25), QStringLiteral("newcomer-22"));
    QVERIFY(!walk.mergeAnnouncement(player("newcomer-23")).newPlayer);
}

// The walk's discovery list is the discovery table, row for row: the same player at the same
// address in every row, whoever announces which key from where, however long a player is
// silent and whatever is ticked. Wired as the window wires them: each announcement reaches
// the walk, then the table; each tick change reaches the walk.
void WizardWalkTest::discoveryListIsTheTableRowForRow()
{
    using discoveryrows::player;
    std::chrono::steady_clock::time_point now{};
    const auto clock = [&now] { return now; };
    VYXDiscoveryModel table(0, 4, nullptr, clock);
    WizardWalk walk(table.roster());
    connect(&table, &VYXDiscoveryModel::updateTopologyDiagram, this,
            [&walk](const QList<VYXData> &ticked) { walk.chooseTicked(ticked); });
    const auto announce = [&](const VYXData &record) {
        walk.mergeAnnouncement(record);
        table.updateVyxInfo(record);
    };
    // Each row as the table shows it (but for a claim on its key), and the walk's entry in the same form.
    const auto tableRows = [&] {
        QStringList rows;
        for (int row = 0; row < table.rowCount(); ++row)
            rows << table.index(row, 1).data().toString().section(QStringLiteral(", also claimed by "), 0, 0);
        return rows;
    };
    const auto walkRows = [&] {
        QStringList rows;
        const QList<VYXData> players = walk.discoveryList();
        for (int row = 0; row < players.size(); ++row)
            rows << QStringLiteral("VYX-%1: %2 (%3)")
                        .arg(QChar(u'A' + row))
                        .arg(players.at(row).getSystemName(), QHostAddress(players.at(row).getIp()).toString());
        return rows;
    };

    for (int number = 1; number <= 26; ++number)
        announce(player(number, QStringLiteral("p%1").arg(number)));
    QVERIFY(table.setData(table.index(0, 0), 1, Qt::EditRole));
    QVERIFY(table.setData(table.index(1, 0), 1, Qt::EditRole));
    QCOMPARE(walk.configurationCount(), 2);

    // A host announces the second (ticked) player's key from an address of its own.
    VYXData thief = player(2, QStringLiteral("p2"));
    thief.setIp(player(40, {}).getIp());
    announce(thief);
    QCOMPARE(walkRows(), tableRows());
    QCOMPARE(table.index(1, 1).data().toString(), "VYX-B: p2 (10.43.21.12), also claimed by 10.43.21.50");

    // The second player, silent for a few seconds, announces from a new address: the walk
    // hears it first, and the table follows.
    now += std::chrono::seconds(5);
    VYXData moved = player(2, QStringLiteral("p2"));
    moved.setIp(player(50, {}).getIp());
    announce(moved);
    QCOMPARE(walkRows(), tableRows());
    QCOMPARE(tableRows().at(1), "VYX-B: p2 (10.43.21.60)");

    // A minute on, every player but the first three announces again: the third's row goes
    // to a newcomer, the ticked ones keep theirs, and a second newcomer finds no room.
    now += std::chrono::seconds(61);
    for (int number = 4; number <= 26; ++number)
        announce(player(number, QStringLiteral("p%1").arg(number)));
    announce(player(27, QStringLiteral("p27")));
    announce(player(28, QStringLiteral("p28")));
    QCOMPARE(walkRows(), tableRows());
    QCOMPARE(tableRows().mid(0, 3),
             (QStringList{"VYX-A: p1 (10.43.21.11)", "VYX-B: p2 (10.43.21.60)", "VYX-C: p27 (10.43.21.37)"}));
}

void WizardWalkTest::playerTickedBeforeItsNameIsStoredWithIt_data()
{
    QTest::addColumn<bool>("namedBeforeNext");
    QTest::newRow("named on the discovery page") << true;
    QTest::newRow("named after Next") << false;
}

// A player heard first by an announcement without its host name (type 1) and ticked at
// once: the display id sent from its labels carries the name that its next announcement
// brings, and later nameless announcements do not take the name away.
void WizardWalkTest::playerTickedBeforeItsNameIsStoredWithIt()
{
    QFETCH(bool, namedBeforeNext);
    using discoveryrows::player;
    VYXDiscoveryModel table(0, 4);
    WizardWalk walk(table.roster());
    connect(&table, &VYXDiscoveryModel::updateTopologyDiagram, this,
            [&walk](const QList<VYXData> &ticked) { walk.chooseTicked(ticked); });
    bool tableListens = true;
    const auto announce = [&](const VYXData &record) {
        walk.mergeAnnouncement(record);
        if (tableListens)
            table.updateVyxInfo(record);
    };
    const VYXData named = player(2, QStringLiteral("p2"));
    const VYXData nameless = player(2, QString());

    announce(player(1, QStringLiteral("p1")));
    announce(nameless);
    QVERIFY(table.setData(table.index(0, 0), 1, Qt::EditRole));
    QVERIFY(table.setData(table.index(1, 0), 1, Qt::EditRole));
    if (namedBeforeNext)
        announce(named);
    // Next: the table stops listening and the run takes its ticked players.
    tableListens = false;
    walk.setConfigurationList(table.getVYXList());
    announce(named);
    announce(nameless);

    const QList<VYXData> run = walk.configurationList();
    QCOMPARE(run.size(), 2);
    QCOMPARE(run.at(0).getDisplayId1(), QStringLiteral("VYX-A:_p1_(10.43.21.11)"));
    QCOMPARE(run.at(1).getDisplayId1(), QStringLiteral("VYX-B:_p2_(10.43.21.12)"));
    QCOMPARE(run.at(1).topologyLabel, QStringLiteral("VYX-B\n10.43.21.12"));
    QCOMPARE(run.at(1).getSystemName(), QStringLiteral("p2"));
    QCOMPARE(walk.discoveryList().at(1).getSystemName(), QStringLiteral("p2"));
}

// A run player's key announced from another address, while the player announces from its
// own, reaches neither the configuration entry nor the discovery list, and is logged at a
// bounded rate; once the player has been silent at its address for a few announcement
// periods, the entry takes its new address (a new lease).
void WizardWalkTest::runPlayerKeyFromAnotherAddress()
{
    std::chrono::steady_clock::time_point now{};
    WizardWalk walk([&now] { return now; });
    walk.mergeAnnouncement(player("a"));
    walk.mergeAnnouncement(player("b"));
    walk.setConfigurationList({marked("a"), marked("b")});
    VYXData thief = player("a", 3, 3);
    thief.setIp(player("thief").getIp());

    MessageCapture log;
    for (int repeat = 0; repeat < 100; ++repeat) {
        const WizardWalk::Refresh refresh = walk.mergeAnnouncement(thief);
        QVERIFY(!refresh.inConfiguration && !refresh.portsOrModeChanged);
    }
    QCOMPARE(walk.entryAt(0)->getIp(), player("a").getIp());
    QCOMPARE(walk.entryAt(0)->getPorts(), 1);
    QCOMPARE(walk.discoveryList().at(0).getIp(), player("a").getIp());
    QCOMPARE(
        log.messages(QtWarningMsg),
        QStringList{QStringLiteral("VYX [a] at [%1] not taken for the run: its key is announced from [%2]")
                        .arg(QHostAddress(thief.getIp()).toString(), QHostAddress(player("a").getIp()).toString())});

    now += std::chrono::seconds(2);
    walk.mergeAnnouncement(player("a"));
    now += std::chrono::seconds(3);
    QVERIFY(!walk.mergeAnnouncement(thief).inConfiguration);
    now += std::chrono::seconds(1); // four seconds since "a" last spoke
    const WizardWalk::Refresh moved = walk.mergeAnnouncement(thief);
    QVERIFY(moved.inConfiguration && moved.portsOrModeChanged);
    QCOMPARE(walk.entryAt(0)->getIp(), thief.getIp());
    QCOMPARE(marks(*walk.entryAt(0)), marks(marked("a")));
    QCOMPARE(walk.discoveryList().at(0).getIp(), thief.getIp());
}

void WizardWalkTest::listsGuardedAgainstAnotherThread()
{
    WizardWalk walk;
    std::atomic<bool> stop{false};
    std::atomic<int> merged{0};
    QThread *receiver = QThread::create([&] {
        for (int i = 0; !stop; ++i) {
            walk.mergeAnnouncement(player(QString::number(i % 8), i % 4));
            ++merged;
        }
    });
    receiver->start();
    QTRY_VERIFY_WITH_TIMEOUT(merged > 100, 20000);
    for (int round = 0; round < 2000; ++round) {
        walk.clearLists();
        walk.chooseTicked({player("1"), player("2")});
        const QList<VYXData> heard = walk.discoveryList();
        QVERIFY(heard.size() <= 8);
        QVERIFY(walk.configurationCount() <= 2);
    }
    stop = true;
    receiver->wait();
    delete receiver;
}

QTEST_MAIN(WizardWalkTest)
#include "tst_wizardwalk.moc"
