// The look at the players' announcements before the summary of a run: each player must
// announce its own display id, then that of the player it backs up in the ring, and the
// fully configured state; the check waits for the announcements up to its bound (on a clock
// of the test's), saying so in the wizard's notice meanwhile, and names the players that do
// not show it.

#include "messagecapture.h"
#include "recordingnotice.h"
#include "ringwalkfixture.h"

#include "data/datametatypes.h"
#include "protocol/configurationstates.h"
#include "wizard/storedringcheck.h"

#include <QSignalSpy>
#include <QTest>

using namespace ringwalk;

namespace {

QByteArray displayIdOf(int player)
{
    return "VYX-" + QByteArray(1, char('A' + player)) + ":_host" + QByteArray::number(player);
}

// A player of the run announcing the state and the display ids (player numbers; -1 for
// an id nobody was given).
VYXData announcing(int player, int state, const QList<int> &displays)
{
    VYXData record = chosen(player, 3, DISPLAY_MODE_PERSISTENT, state);
    record.discoveryLabel = QString::fromLatin1(displayIdOf(player));
    QList<QByteArray> ids;
    for (const int display : displays)
        ids << (display < 0 ? QByteArray("XX") : displayIdOf(display) + QByteArray("\0\0", 2));
    record.setEdidList(ids);
    return record;
}

const QString checking = QStringLiteral("notice Checking that every VYX\nhas stored its displays (up to 30 s)");

QString nameOf(int player)
{
    return QStringLiteral("VYX-%1 %2").arg(QChar(u'A' + player)).arg(dotted(player));
}

// A monotonic clock that stands still until told to move, and counts how often it is read:
// each look of the check reads it.
class TestClock
{
public:
    StoredRingCheck::Clock function()
    {
        return [this] {
            ++readCount;
            return now;
        };
    }
    void advance(std::chrono::milliseconds by) { now += by; }
    int reads() const { return readCount; }

private:
    std::chrono::steady_clock::time_point now{};
    int readCount = 0;
};

// Whether a check that reads `clock` has stopped looking: a check started now looks at
// its next tick, and the other's timer, started earlier with the same interval, would
// have come first.
bool looksNoMore(WizardWalk &walk, const TestClock &clock)
{
    const int reads = clock.reads();
    TestClock witnessClock;
    RecordingNotice witnessNotice;
    StoredRingCheck witness(walk, witnessNotice, witnessClock.function());
    witness.start();
    const int witnessReads = witnessClock.reads();
    if (!QTest::qWaitFor([&] { return witnessClock.reads() > witnessReads; }, 20000))
        return false;
    return clock.reads() == reads;
}

} // namespace

class StoredRingCheckTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { tooldata::registerMetaTypes(); }

    // Player i backs up player i + 1 (the ring's last one the first): its second port shows
    // that player's display.
    void playersNotStored_data()
    {
        using Ring = QList<VYXData>;
        constexpr int done = FULLY_CONFIGURED;
        QTest::addColumn<Ring>("ring");
        QTest::addColumn<QStringList>("notStored");
        QTest::newRow("two players, both stored")
            << Ring{announcing(0, done, {0, 1}), announcing(1, done, {1, 0})} << QStringList();
        QTest::newRow("three players, all stored")
            << Ring{announcing(0, done, {0, 1}), announcing(1, done, {1, 2}), announcing(2, done, {2, 0})}
            << QStringList();
        QTest::newRow("the first lost its displays in its reboot")
            << Ring{announcing(0, done, {}), announcing(1, done, {1, 0})} << QStringList{nameOf(0)};
        QTest::newRow("only its own display")
            << Ring{announcing(0, done, {0, 1}), announcing(1, done, {1})} << QStringList{nameOf(1)};
        QTest::newRow("the display of a player it does not back up")
            << Ring{announcing(0, done, {0, 2}), announcing(1, done, {1, 2}), announcing(2, done, {2, 0})}
            << QStringList{nameOf(0)};
        QTest::newRow("displays the wrong way round")
            << Ring{announcing(0, done, {1, 0}), announcing(1, done, {1, 0})} << QStringList{nameOf(0)};
        QTest::newRow("an id nobody was given")
            << Ring{announcing(0, done, {0, -1}), announcing(1, done, {1, 0})} << QStringList{nameOf(0)};
        QTest::newRow("not yet fully configured")
            << Ring{announcing(0, done, {0, 1}), announcing(1, PERSISTENT_MODE_ENABLE, {1, 0})}
            << QStringList{nameOf(1)};
        QTest::newRow("every player") << Ring{announcing(0, NOT_CONFIGURED, {}), announcing(1, done, {})}
                                      << QStringList{nameOf(0), nameOf(1)};
    }

    void playersNotStored()
    {
        QFETCH(QList<VYXData>, ring);
        QFETCH(QStringList, notStored);
        QCOMPARE(StoredRingCheck::playersNotStored(ring), notStored);
    }

    // A player's announcement that comes while the check waits counts; the result comes as
    // soon as every player shows it all, long before the bound.
    void waitsForTheAnnouncementsWithinItsBound()
    {
        WizardWalk walk;
        walk.setConfigurationList({announcing(0, FULLY_CONFIGURED, {0, 1}), announcing(1, FULLY_CONFIGURED, {})});
        TestClock clock;
        RecordingNotice notice;
        StoredRingCheck check(walk, notice, clock.function());
        QSignalSpy finished(&check, &StoredRingCheck::finished);
        check.start();
        QCOMPARE(finished.size(), 0);
        QCOMPARE(notice.changes, QStringList{checking});
        walk.mergeAnnouncement(announcing(1, FULLY_CONFIGURED, {1, 0}));
        QVERIFY(finished.wait(20000));
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished.first().first().toStringList(), QStringList());
        QCOMPARE(notice.changes, (QStringList{checking, QStringLiteral("notice off")}));
    }

    // Not a moment before the bound: a look just short of it reports nothing.
    void namesWhoDidNotStoreItOnceTheBoundHasPassed()
    {
        WizardWalk walk;
        walk.setConfigurationList({announcing(0, FULLY_CONFIGURED, {}), announcing(1, FULLY_CONFIGURED, {1, 0})});
        TestClock clock;
        RecordingNotice notice;
        StoredRingCheck check(walk, notice, clock.function());
        QSignalSpy finished(&check, &StoredRingCheck::finished);
        MessageCapture log;
        check.start();

        clock.advance(StoredRingCheck::defaultBound - std::chrono::milliseconds(1));
        const int reads = clock.reads();
        QTRY_VERIFY_WITH_TIMEOUT(clock.reads() > reads, 20000);
        QCOMPARE(finished.size(), 0);
        QVERIFY(notice.visible);

        clock.advance(std::chrono::milliseconds(1));
        QVERIFY(finished.wait(20000));
        QCOMPARE(finished.first().first().toStringList(), QStringList{nameOf(0)});
        QCOMPARE(log.messages(QtWarningMsg),
                 QStringList{nameOf(0) + QStringLiteral(" has not stored its displays: run the configuration again")});
        QVERIFY(log.contains(QStringLiteral("VYX [%1] announces state [6] and display ids []").arg(nameOf(0))));
        QVERIFY(looksNoMore(walk, clock));
        QCOMPARE(finished.size(), 1);
        QCOMPARE(notice.changes, (QStringList{checking, QStringLiteral("notice off")}));
    }

    // Every player stored it already: the notice goes with the first look.
    void aRingStoredAtOnceLeavesNoNotice()
    {
        WizardWalk walk;
        walk.setConfigurationList({announcing(0, FULLY_CONFIGURED, {0, 1}), announcing(1, FULLY_CONFIGURED, {1, 0})});
        RecordingNotice notice;
        StoredRingCheck check(walk, notice);
        QSignalSpy finished(&check, &StoredRingCheck::finished);
        check.start();
        QCOMPARE(finished.size(), 1);
        QVERIFY(!notice.visible);
    }

    // Stopped, it looks no more, though its bound has long passed; the notice goes.
    void aRunStartedOverReportsNothing()
    {
        WizardWalk walk;
        walk.setConfigurationList({announcing(0, FULLY_CONFIGURED, {}), announcing(1, FULLY_CONFIGURED, {1, 0})});
        TestClock clock;
        RecordingNotice notice;
        StoredRingCheck check(walk, notice, clock.function());
        QSignalSpy finished(&check, &StoredRingCheck::finished);
        check.start();
        check.stop();
        QCOMPARE(notice.changes, (QStringList{checking, QStringLiteral("notice off")}));
        clock.advance(10 * StoredRingCheck::defaultBound);
        QVERIFY(looksNoMore(walk, clock));
        QCOMPARE(finished.size(), 0);
    }
};

QTEST_GUILESS_MAIN(StoredRingCheckTest)
#include "tst_storedringcheck.moc"
