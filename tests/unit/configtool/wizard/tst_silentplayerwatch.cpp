// The players of a run as the walks hear them, on the roster's clock of the test's: a player
// not heard for 4 s is silent (no check passes it), and one silent for its step's bound ends
// the run: 50 s, or 180 s for the current player of a display-emulation step once it was asked
// to reboot.

#include "ringwalkfixture.h"

#include "data/datametatypes.h"
#include "protocol/configurationstates.h"
#include "wizard/silentplayerwatch.h"

#include <QSignalSpy>
#include <QTest>

using namespace ringwalk;

class TestSilentPlayerWatch : public QObject
{
    Q_OBJECT

    std::chrono::steady_clock::time_point now{};

    // A run of A and B, both heard now; A is the current player in `state`.
    std::unique_ptr<WizardWalk> run(WizardState state)
    {
        auto walk = std::make_unique<WizardWalk>([this] { return now; });
        for (int player = 0; player < 2; ++player)
            announce(*walk, player, 1, DISPLAY_MODE_NORMAL, NOT_CONFIGURED);
        walk->setConfigurationList(
            {chosen(0, 1, DISPLAY_MODE_NORMAL, NOT_CONFIGURED), chosen(1, 1, DISPLAY_MODE_NORMAL, NOT_CONFIGURED)});
        walk->moveTo(0);
        walk->setCurrentState(state);
        return walk;
    }

    // Lets the watch look once more at the time now.
    static void letItLook() { QTest::qWait(SilentPlayerWatch::checkIntervalMs + 300); }

private Q_SLOTS:
    void initTestCase() { tooldata::registerMetaTypes(); }

    void silentAfterFourSeconds()
    {
        const auto walk = run(WizardState::Hdmi1);
        const VYXData a = walk->currentPlayer();
        now += WizardWalk::silentAfter;
        QVERIFY(!walk->isSilent(a));
        now += std::chrono::milliseconds(1);
        QVERIFY(walk->isSilent(a));
        announce(*walk, 0, 1, DISPLAY_MODE_NORMAL, NOT_CONFIGURED);
        QVERIFY(!walk->isSilent(a));
        // A list set without announcements has nobody the roster could judge.
        WizardWalk listed;
        listed.setConfigurationList({chosen(0, 1, DISPLAY_MODE_NORMAL, NOT_CONFIGURED)});
        QVERIFY(!listed.silenceOf(a));
        QVERIFY(!listed.isSilent(a));
    }

    // B falls silent while A goes on announcing: the watch names B at 50 s, once.
    void aSilentPlayerEndsTheRunAtFiftySeconds()
    {
        const auto walk = run(WizardState::Edid2);
        SilentPlayerWatch watch(*walk);
        QSignalSpy ended(&watch, &SilentPlayerWatch::playerNotResponding);
        watch.start();
        now += SilentPlayerWatch::notRespondingAfter - std::chrono::seconds(1);
        announce(*walk, 0, 1, DISPLAY_MODE_NORMAL, NOT_CONFIGURED);
        letItLook();
        QCOMPARE(ended.size(), 0);
        now += std::chrono::seconds(1);
        QVERIFY(ended.wait(5000));
        QCOMPARE(ended.first().at(0).toUInt(), address(1).toIPv4Address());
        QCOMPARE(ended.first().at(1).toInt(), 50);
        QCOMPARE(ended.first().at(2).toBool(), false);
        QVERIFY(!watch.isWatching());
        now += std::chrono::seconds(100);
        letItLook();
        QCOMPARE(ended.size(), 1);
    }

    // A, asked to reboot for display emulation, has 180 s to come back; asked for nothing,
    // or no longer the current player, it has 50 s like any other.
    void aRebootHasItsOwnBound_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<int>("bound");
        QTest::newRow("enabling emulation, asked") << int(WizardState::PersistentEnable) << true << 180;
        QTest::newRow("disabling emulation, asked") << int(WizardState::PersistentCheck) << true << 180;
        QTest::newRow("enabling emulation, not yet asked") << int(WizardState::PersistentEnable) << false << 50;
        QTest::newRow("the ring walk") << int(WizardState::Edid2) << true << 50;
    }

    void aRebootHasItsOwnBound()
    {
        QFETCH(int, state);
        QFETCH(bool, asked);
        QFETCH(int, bound);
        const auto heardAt = now;
        const auto walk = run(WizardState(state));
        walk->updateEntry(0, [asked](VYXData &a) {
            a.persistentEnableMessageSent = asked;
            a.persistentDisableMessageSent = asked;
        });
        SilentPlayerWatch watch(*walk);
        QSignalSpy ended(&watch, &SilentPlayerWatch::playerNotResponding);
        watch.start();
        // B keeps announcing; A is silent.
        for (int elapsed = 40; elapsed < bound; elapsed += 40) {
            now += std::chrono::seconds(40);
            announce(*walk, 1, 1, DISPLAY_MODE_NORMAL, NOT_CONFIGURED);
        }
        now = heardAt + std::chrono::seconds(bound) - std::chrono::milliseconds(1);
        announce(*walk, 1, 1, DISPLAY_MODE_NORMAL, NOT_CONFIGURED);
        letItLook();
        QCOMPARE(ended.size(), 0);
        now += std::chrono::milliseconds(1);
        QVERIFY(ended.wait(5000));
        QCOMPARE(ended.first().at(0).toUInt(), address(0).toIPv4Address());
        QCOMPARE(ended.first().at(1).toInt(), bound);
        QCOMPARE(ended.first().at(2).toBool(), bound == 180);
    }
};

QTEST_GUILESS_MAIN(TestSilentPlayerWatch)
#include "tst_silentplayerwatch.moc"
