// The ring walk over the walk state, tick by tick: announcements are fed as the window
// feeds them, each tick is called directly and what it queued is read off the wire by
// silent fake players.

#include "commandqueuecapture.h"
#include "ringwalkfixture.h"

#include "data/datametatypes.h"
#include "wizard/secondaryportwalk.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace ringwalk;

class SecondaryPortWalkTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void twoPlayerRing();
    void playerWithoutDisplay();
    void wrapSendsNothing();
    void backupNotCabledYet_data();
    void backupNotCabledYet();
    void backupCabledToItself();
    void listWithoutRing();
    void silentBackupIsNotPaired();

private:
    // The run after the primary displays were sent: every player at state 3.
    void startRing(const QList<VYXData> &players);
    QStringList queued();

    std::unique_ptr<CommandQueueCapture> capture;
    std::chrono::steady_clock::time_point now{};
    std::unique_ptr<WizardWalk> walk;
    std::unique_ptr<SecondaryPortWalk> ring;
};

void SecondaryPortWalkTest::initTestCase()
{
    tooldata::registerMetaTypes();
    capture = std::make_unique<CommandQueueCapture>(addresses(4));
    QVERIFY2(capture->isValid(), qPrintable(capture->error()));
}

void SecondaryPortWalkTest::init()
{
    walk = std::make_unique<WizardWalk>([this] { return now; });
    ring = std::make_unique<SecondaryPortWalk>(*walk);
}

void SecondaryPortWalkTest::cleanup()
{
    capture->take();
    ring.reset();
    walk.reset();
}

void SecondaryPortWalkTest::startRing(const QList<VYXData> &players)
{
    walk->setConfigurationList(players);
    walk->setCurrentState(WizardState::Edid1);
    QSignalSpy onToEdid2(ring.get(), &SecondaryPortWalk::signalEDID1Configured);
    ring->edid1Entry();
    QCOMPARE(onToEdid2.count(), 1);
    QCOMPARE(walk->currentState(), WizardState::Edid1);
    ring->edid2Entry();
    QCOMPARE(walk->currentState(), WizardState::Edid2);
    QVERIFY(walk->timer().isActive());
}

QStringList SecondaryPortWalkTest::queued()
{
    const QStringList lines = capture->take();
    if (lines.isEmpty() && !capture->error().isEmpty())
        qWarning("%s", qPrintable(capture->error()));
    return lines;
}

// Each player's second port is cabled to the display of the player after it: B's to A's
// display first, then A's to B's.
void SecondaryPortWalkTest::twoPlayerRing()
{
    QSignalSpy cabled(ring.get(), &SecondaryPortWalk::signalEDID2Configured);
    startRing({chosen(0, 1, 1, 3), chosen(1, 1, 1, 3)});
    QCOMPARE(queued(), (QStringList{to(0, "port 1"), to(0, "state 1")}));
    QVERIFY(walk->entryAt(0)->getConnectSecondaryPortMessageSent());
    QVERIFY(!walk->entryAt(1)->getConnectSecondaryPortMessageSent());

    announce(*walk, 0, 1, 1, 1);
    announce(*walk, 1, 3, 1, 3);
    ring->tick();
    QCOMPARE(queued(), (QStringList{to(1, "secondary EDID-A"), to(0, "state 3"), to(1, "port 1"), to(1, "state 5")}));
    QCOMPARE(walk->currentIndex(), 1);
    QCOMPARE(walk->currentPlayer().getKey(), QString::fromLatin1(key(1)));
    QVERIFY(walk->entryAt(1)->getConnectSecondaryPortMessageSent());

    announce(*walk, 0, 3, 1, 3);
    announce(*walk, 1, 3, 1, 5);
    ring->tick();
    QCOMPARE(queued(), (QStringList{to(0, "secondary EDID-B"), to(0, "state 6"), to(1, "state 6")}));
    QCOMPARE(walk->currentIndex(), 0);
    QCOMPARE(cabled.count(), 0);

    announce(*walk, 0, 3, 1, 6);
    announce(*walk, 1, 3, 1, 6);
    ring->tick();
    QCOMPARE(queued(), QStringList{to(1, "state 4")});
    QCOMPARE(cabled.count(), 1);
    QCOMPARE(walk->currentState(), WizardState::PersistentEnable);
    QCOMPARE(walk->currentIndex(), 0);
    QCOMPARE(walk->currentPlayer().getKey(), QString::fromLatin1(key(0)));
}

void SecondaryPortWalkTest::playerWithoutDisplay()
{
    startRing({chosen(0, 1, 1, 3, false), chosen(1, 1, 1, 3)});
    queued();
    announce(*walk, 1, 3, 1, 3);
    walk->updateEntry(0, [](VYXData &entry) { entry.setEdidList({}); });
    ring->tick();
    QCOMPARE(queued(), (QStringList{to(0, "state 3"), to(1, "port 1"), to(1, "state 5")}));
    QCOMPARE(walk->currentIndex(), 1);
}

// The last player's backup is done: the walk wraps to the first player and asks it nothing
// in that tick, even when every port is cabled by then.
void SecondaryPortWalkTest::wrapSendsNothing()
{
    QSignalSpy cabled(ring.get(), &SecondaryPortWalk::signalEDID2Configured);
    startRing({chosen(0, 3, 1, 6), chosen(1, 3, 1, 6), chosen(2, 1, 1, 5)});
    queued();
    walk->moveTo(2);
    announce(*walk, 1, 3, 1, 3);
    walk->updateEntry(1, [](VYXData &entry) { entry.setConnectSecondaryPortMessageSent(true); });
    announce(*walk, 2, 3, 1, 5);
    ring->tick();
    QCOMPARE(queued(), (QStringList{to(1, "secondary EDID-C"), to(1, "state 6"), to(2, "state 6")}));
    QCOMPARE(walk->currentIndex(), 0);
    QCOMPARE(walk->currentPlayer().getKey(), QString::fromLatin1(key(0)));
    QCOMPARE(cabled.count(), 0);
    QCOMPARE(walk->currentState(), WizardState::Edid2);
}

void SecondaryPortWalkTest::backupNotCabledYet_data()
{
    QTest::addColumn<int>("currentPorts");
    QTest::addColumn<int>("currentState");
    QTest::addColumn<QStringList>("eachTick");

    QTest::newRow("asked again while at port check") << 1 << 1 << QStringList{to(0, "port 1")};
    QTest::newRow("own second port cabled") << 3 << 1 << QStringList();
    QTest::newRow("not yet at port check") << 1 << 3 << QStringList();
}

// The backup (the last player) has only its first port: the walk stays on the first player.
void SecondaryPortWalkTest::backupNotCabledYet()
{
    QFETCH(int, currentPorts);
    QFETCH(int, currentState);
    QFETCH(QStringList, eachTick);

    startRing({chosen(0, 1, 1, 3), chosen(1, 1, 1, 3), chosen(2, 1, 1, 3)});
    queued();
    announce(*walk, 0, currentPorts, 1, currentState);
    for (int tick = 0; tick < 3; ++tick) {
        ring->tick();
        QCOMPARE(queued(), eachTick);
        QCOMPARE(walk->currentIndex(), 0);
    }
}

// A backup at the port-check state announcing both ports has its second port on its own
// display: it is told so on every tick until its ports or state change.
void SecondaryPortWalkTest::backupCabledToItself()
{
    startRing({chosen(0, 1, 1, 3), chosen(1, 1, 1, 3)});
    queued();
    announce(*walk, 0, 1, 1, 1);
    announce(*walk, 1, 3, 1, 1);
    ring->tick();
    ring->tick();
    QCOMPARE(queued(), (QStringList{to(1, "port 5"), to(1, "port 5")}));
    QCOMPARE(walk->currentIndex(), 0);

    announce(*walk, 1, 1, 1, 3);
    ring->tick();
    QCOMPARE(queued(), QStringList{to(0, "port 1")});
}

// A list the ring does not cover has no backup: nothing is looked up or sent.
void SecondaryPortWalkTest::listWithoutRing()
{
    walk->setConfigurationList({chosen(0, 3, 1, 3)});
    walk->setCurrentState(WizardState::Edid2);
    QTest::ignoreMessage(QtWarningMsg, "No redundant VYX for VYX [0] of [1]");
    ring->tick();
    QCOMPARE(queued(), QStringList());
    QCOMPARE(walk->currentState(), WizardState::Edid2);
}

// B last announced both ports and its primary stage, then fell silent: the walk neither
// pairs A with it nor calls the ring cabled, however its last announcement reads, until B is
// heard again.
void SecondaryPortWalkTest::silentBackupIsNotPaired()
{
    QSignalSpy cabled(ring.get(), &SecondaryPortWalk::signalEDID2Configured);
    startRing({chosen(0, 1, 1, 3), chosen(1, 1, 1, 3)});
    QCOMPARE(queued(), (QStringList{to(0, "port 1"), to(0, "state 1")}));
    announce(*walk, 1, 3, 1, 3);
    now += WizardWalk::silentAfter + std::chrono::seconds(1);
    announce(*walk, 0, 3, 1, 1);
    ring->tick();
    QCOMPARE(queued(), QStringList());
    QCOMPARE(walk->currentIndex(), 0);
    QCOMPARE(cabled.count(), 0);
    announce(*walk, 1, 3, 1, 3);
    ring->tick();
    QCOMPARE(queued(), (QStringList{to(1, "secondary EDID-A"), to(0, "state 6"), to(1, "port 1"), to(1, "state 5"),
                                    to(1, "state 4")}));
    QCOMPARE(cabled.count(), 1);
}

QTEST_GUILESS_MAIN(SecondaryPortWalkTest)
#include "tst_secondaryportwalk.moc"
