// The run's shared walk state: what an announcement keeps of the wizard's own marks and
// when it counts as a port or mode change, the chosen players in discovery order, the
// corrective update, bounds, and both lists under one mutex while announcements arrive
// from another thread.

#include "wizard/wizardwalk.h"

#include <QTest>
#include <QThread>

#include <atomic>

namespace {

VYXData player(const QString &key, int ports = 1, int mode = 0)
{
    VYXData p;
    p.setKey(key);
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

// A host announcing key after key fills the table's 26 places and no more; once the
// announcements stop, newcomers take the places of the silent players, never those of
// players still announcing or of the run's.
void WizardWalkTest::discoveryListBoundedBySilence()
{
    std::chrono::steady_clock::time_point now{};
    WizardWalk walk([&now] { return now; });
    const auto key = [](int number) { return QStringLiteral("flood-%1").arg(number); };
    for (int number = 0; number < 40000; ++number)
        walk.mergeAnnouncement(player(key(number)));
    QCOMPARE(walk.discoveryList().size(), 26);
    QCOMPARE(walk.discoveryList().at(25).getKey(), key(25));

    walk.chooseTicked({player(key(1)), player(key(3))});
    now += std::chrono::seconds(59);
    walk.mergeAnnouncement(player(key(5)));
    now += std::chrono::seconds(2); // 61 s after the flood, 2 s after key 5
    QVERIFY(walk.mergeAnnouncement(player("newcomer-0")).newPlayer);
    for (int number = 1; number < 30; ++number)
        walk.mergeAnnouncement(player(QStringLiteral("newcomer-%1").arg(number)));

    const QList<VYXData> rows = walk.discoveryList();
    QCOMPARE(rows.size(), 26);
    QStringList keys;
    for (const VYXData &row : rows)
        keys << row.getKey();
    QCOMPARE(keys.at(0), QStringLiteral("newcomer-0"));
    QCOMPARE(keys.at(1), key(1));
    QCOMPARE(keys.at(2), QStringLiteral("newcomer-1"));
    QCOMPARE(keys.at(3), key(3));
    QCOMPARE(keys.at(5), key(5));
    QCOMPARE(keys.at(25), QStringLiteral("newcomer-22"));
    QVERIFY(!walk.mergeAnnouncement(player("newcomer-23")).newPlayer);
    QCOMPARE(walk.configurationCount(), 2);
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
