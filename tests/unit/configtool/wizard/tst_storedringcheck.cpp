// The look at the players before the summary of a run: each player must acknowledge the
// last command of the run's end, then announce its own display id, then that of the player
// it backs up in the ring, and the fully configured state, and name this tool as the one
// whose tables it holds, with no other tool at work on it; the check waits for all of it up
// to its bound (on a clock of the test's), saying so in the wizard's notice meanwhile, and
// names the players that do not show it.

#include "messagecapture.h"
#include "recordingnotice.h"
#include "ringwalkfixture.h"

#include "data/datametatypes.h"
#include "protocol/configurationstates.h"
#include "protocol/ipcmessageid.h"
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

// This tool, and another one on the LAN.
const quint32 thisTool = QHostAddress(QStringLiteral("192.168.1.9")).toIPv4Address();
const quint32 otherTool = QHostAddress(QStringLiteral("192.168.1.8")).toIPv4Address();

bool isThisTool(quint32 address)
{
    return address == thisTool;
}

// The sequence number of each player's last command of the run's end: 100 + its number.
QHash<quint32, quint32> lastCommands(int players)
{
    QHash<quint32, quint32> commands;
    for (int player = 0; player < players; ++player)
        commands.insert(address(player).toIPv4Address(), quint32(100 + player));
    return commands;
}

// What the player announces of the configuration tools.
ConfigToolRecord toolRecord(int player, quint32 tables, quint32 commanding = thisTool)
{
    ConfigToolRecord record;
    record.ip = address(player).toIPv4Address();
    record.commandingTool = commanding;
    record.tablesTool = tables;
    record.setKey(key(player));
    return record;
}

// The player acknowledges the run's end, then announces itself and its tool record.
void storesTheEnd(StoredRingCheck &check, int player, const VYXData &announced, quint32 tables = thisTool)
{
    check.acknowledged(address(player).toIPv4Address(), CONFIGURATION_STATE, quint32(100 + player));
    check.announced(announced);
    check.toolRecordHeard(toolRecord(player, tables));
}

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
    StoredRingCheck witness(walk, witnessNotice, &isThisTool, witnessClock.function());
    witness.start(lastCommands(1));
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

    // Nothing before its last command is acknowledged, nor what came before that: the result
    // comes as soon as every player acknowledged and then showed it all, long before the bound.
    void waitsForTheAcknowledgementsAndWhatFollows()
    {
        WizardWalk walk;
        const QList<VYXData> ring{announcing(0, FULLY_CONFIGURED, {0, 1}), announcing(1, FULLY_CONFIGURED, {1, 0})};
        walk.setConfigurationList(ring);
        TestClock clock;
        RecordingNotice notice;
        StoredRingCheck check(walk, notice, &isThisTool, clock.function());
        QSignalSpy finished(&check, &StoredRingCheck::finished);
        check.start(lastCommands(2));
        QCOMPARE(notice.changes, QStringList{checking});
        // Heard, but not after their acknowledgements; another command's acknowledgement counts for nothing.
        for (int player = 0; player < 2; ++player) {
            check.announced(ring.at(player));
            check.toolRecordHeard(toolRecord(player, thisTool));
        }
        check.acknowledged(address(1).toIPv4Address(), CONFIGURATION_STATE, 99);
        check.acknowledged(address(0).toIPv4Address(), CONFIGURATION_STATE, 101);
        QCOMPARE(finished.size(), 0);
        storesTheEnd(check, 0, ring.at(0));
        QCOMPARE(finished.size(), 0);
        storesTheEnd(check, 1, ring.at(1));
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished.first().first().value<StoredRingCheck::Outcome>().lines, QStringList());
        QCOMPARE(notice.changes, (QStringList{checking, QStringLiteral("notice off")}));
    }

    // Player B does not show that it stored the run: named once the bound has passed, not a
    // moment before, with what to do.
    void namesWhoDidNotStoreItOnceTheBoundHasPassed_data()
    {
        QTest::addColumn<QString>("whatBDoes");
        QTest::addColumn<QString>("line");
        const QString notStored = nameOf(1)
                                  + QStringLiteral(" has not stored its displays: run the configuration again");
        QTest::newRow("dead: acknowledges nothing") << "nothing" << notStored;
        QTest::newRow("acknowledges, then falls silent") << "acknowledges" << notStored;
        QTest::newRow("lost a display in its reboot") << "loses a display" << notStored;
        QTest::newRow("holds another tool's tables") << "holds another tool's tables" << notStored;
        QTest::newRow("another tool at work on it")
            << "takes another tool's command"
            << nameOf(1)
                   + QStringLiteral(" was configured by another configuration tool (192.168.1.8) too: run the "
                                    "configuration again from one tool");
    }

    void namesWhoDidNotStoreItOnceTheBoundHasPassed()
    {
        QFETCH(QString, whatBDoes);
        QFETCH(QString, line);
        WizardWalk walk;
        const QList<VYXData> ring{announcing(0, FULLY_CONFIGURED, {0, 1}), announcing(1, FULLY_CONFIGURED, {1, 0})};
        walk.setConfigurationList(ring);
        TestClock clock;
        RecordingNotice notice;
        StoredRingCheck check(walk, notice, &isThisTool, clock.function());
        QSignalSpy finished(&check, &StoredRingCheck::finished);
        MessageCapture log;
        check.start(lastCommands(2));
        storesTheEnd(check, 0, ring.at(0));
        if (whatBDoes == "acknowledges")
            check.acknowledged(address(1).toIPv4Address(), CONFIGURATION_STATE, 101);
        if (whatBDoes == "loses a display") {
            const VYXData lost = announcing(1, FULLY_CONFIGURED, {1});
            walk.mergeAnnouncement(lost);
            storesTheEnd(check, 1, lost);
        }
        if (whatBDoes == "holds another tool's tables")
            storesTheEnd(check, 1, ring.at(1), otherTool);
        if (whatBDoes == "takes another tool's command") {
            check.toolRecordHeard(toolRecord(1, thisTool, otherTool));
            storesTheEnd(check, 1, ring.at(1));
        }

        clock.advance(StoredRingCheck::defaultBound - std::chrono::milliseconds(1));
        const int reads = clock.reads();
        QTRY_VERIFY_WITH_TIMEOUT(clock.reads() > reads, 20000);
        QCOMPARE(finished.size(), 0);
        QVERIFY(notice.visible);

        clock.advance(std::chrono::milliseconds(1));
        QVERIFY(finished.wait(20000));
        const auto outcome = finished.first().first().value<StoredRingCheck::Outcome>();
        QCOMPARE(outcome.lines, QStringList{line});
        QCOMPARE(outcome.players, QList<quint32>{address(1).toIPv4Address()});
        QCOMPARE(log.messages(QtWarningMsg), QStringList{line});
        QVERIFY(
            !log.messages(QtInfoMsg).filter(QStringLiteral("VYX [%1] announces state [6]").arg(nameOf(1))).isEmpty());
        QVERIFY(looksNoMore(walk, clock));
        QCOMPARE(finished.size(), 1);
        QCOMPARE(notice.changes, (QStringList{checking, QStringLiteral("notice off")}));
    }

    // Stopped, it looks no more, though its bound has long passed; the notice goes.
    void aRunStartedOverReportsNothing()
    {
        WizardWalk walk;
        walk.setConfigurationList({announcing(0, FULLY_CONFIGURED, {}), announcing(1, FULLY_CONFIGURED, {1, 0})});
        TestClock clock;
        RecordingNotice notice;
        StoredRingCheck check(walk, notice, &isThisTool, clock.function());
        QSignalSpy finished(&check, &StoredRingCheck::finished);
        check.start(lastCommands(2));
        check.stop();
        QCOMPARE(notice.changes, (QStringList{checking, QStringLiteral("notice off")}));
        clock.advance(10 * StoredRingCheck::defaultBound);
        QVERIFY(looksNoMore(walk, clock));
        QCOMPARE(finished.size(), 0);
    }
};

QTEST_GUILESS_MAIN(StoredRingCheckTest)
#include "tst_storedringcheck.moc"
