// The look at the players' announcements before the summary of a run: each player must
// announce its own display id, then that of the player it backs up in the ring, and the
// fully configured state; the check waits for the announcements up to its bound and names
// the players that do not show it.

#include "messagecapture.h"
#include "ringwalkfixture.h"

#include "data/datametatypes.h"
#include "protocol/configurationstates.h"
#include "wizard/storedringcheck.h"

#include <QElapsedTimer>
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

QString nameOf(int player)
{
    return QStringLiteral("VYX-%1 %2").arg(QChar(u'A' + player)).arg(dotted(player));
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

    void notStoredLine()
    {
        QCOMPARE(StoredRingCheck::notStoredLine(QStringLiteral("VYX-A 10.1.2.3")),
                 QStringLiteral("VYX-A 10.1.2.3 has not stored its displays: run the configuration again"));
    }

    // A player's announcement that comes while the check waits counts; the result comes as
    // soon as every player shows it all.
    void waitsForTheAnnouncementsWithinItsBound()
    {
        WizardWalk walk;
        walk.setConfigurationList({announcing(0, FULLY_CONFIGURED, {0, 1}), announcing(1, FULLY_CONFIGURED, {})});
        StoredRingCheck check(walk, 60000);
        QSignalSpy finished(&check, &StoredRingCheck::finished);
        check.start();
        QCOMPARE(finished.size(), 0);
        walk.mergeAnnouncement(announcing(1, FULLY_CONFIGURED, {1, 0}));
        QVERIFY(finished.wait(20000));
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished.first().first().toStringList(), QStringList());
    }

    void namesWhoDidNotStoreItOnceTheBoundHasPassed()
    {
        WizardWalk walk;
        walk.setConfigurationList({announcing(0, FULLY_CONFIGURED, {}), announcing(1, FULLY_CONFIGURED, {1, 0})});
        StoredRingCheck check(walk, 1500);
        QSignalSpy finished(&check, &StoredRingCheck::finished);
        MessageCapture log;
        QElapsedTimer waited;
        waited.start();
        check.start();
        QVERIFY(finished.wait(30000));
        QVERIFY2(waited.elapsed() >= 1500, qPrintable(QString::number(waited.elapsed())));
        QCOMPARE(finished.first().first().toStringList(), QStringList{nameOf(0)});
        QCOMPARE(log.messages(QtWarningMsg), QStringList{StoredRingCheck::notStoredLine(nameOf(0))});
        QVERIFY(log.contains(QStringLiteral("VYX [%1] announces state [6] and display ids []").arg(nameOf(0))));
        QTest::qWait(2 * StoredRingCheck::checkIntervalMs);
        QCOMPARE(finished.size(), 1);
    }

    void aRunStartedOverReportsNothing()
    {
        WizardWalk walk;
        walk.setConfigurationList({announcing(0, FULLY_CONFIGURED, {}), announcing(1, FULLY_CONFIGURED, {1, 0})});
        StoredRingCheck check(walk, 1000);
        QSignalSpy finished(&check, &StoredRingCheck::finished);
        check.start();
        check.stop();
        QTest::qWait(3000);
        QCOMPARE(finished.size(), 0);
    }
};

QTEST_GUILESS_MAIN(StoredRingCheckTest)
#include "tst_storedringcheck.moc"
