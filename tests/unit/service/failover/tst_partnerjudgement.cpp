// The judgement of a watched partner at a check: when it is alive, down or not judged yet,
// and when its backup takes its display over or gives it back (only the display it took, or
// the one it backs up at the first alive verdict).

#include "failover/partnerjudgement.h"

#include <QTest>

using playerfailover::PartnerJudgement;
using playerfailover::PartnerObservation;
using Verdict = PartnerJudgement::Verdict;

namespace {

// Builds a record that differs from a default one only in its display mode, so each row's outcome
// can be tied to that mode alone.
ConfigVYXDetail partnerIn(int mode)
{
    ConfigVYXDetail record;
    record.displayMode = mode;
    return record;
}

// These records live at namespace scope because each observation keeps only a pointer to one
// (seen.record = &persistent); a record made inside a helper would be gone before the row is
// judged.
const ConfigVYXDetail persistent = partnerIn(DISPLAY_MODE_PERSISTENT);
const ConfigVYXDetail normal = partnerIn(DISPLAY_MODE_NORMAL);
const ConfigVYXDetail unannounced = partnerIn(DISPLAY_MODE_UNKNOWN);

// A partner this player backs up, in persistent display emulation, heard, with network and sending.
PartnerObservation backedUp(qint64 silentSeconds)
{
    PartnerObservation seen;
    // Silence is the one number the rows vary: 7 s is judged alive and 8 s down, so for a heard
    // partner the limit lies between them.
    seen.silentSeconds = silentSeconds;
    seen.heard = true;
    seen.networkPresent = true;
    seen.sending = true;
    seen.backedUpHere = true;
    seen.record = &persistent;
    return seen;
}

// Takes the observation by value, changes the copy and returns it, so each row reads as
// backedUp(n) plus one change and never alters another row's base.
template <typename Change>
PartnerObservation with(PartnerObservation seen, Change change)
{
    change(seen);
    return seen;
}

} // namespace

// Lets QTest::addColumn and QFETCH carry a whole observation as one column of the data table.
Q_DECLARE_METATYPE(PartnerObservation)

class TestPartnerJudgement : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void judgesAndActs_data()
    {
        QTest::addColumn<PartnerObservation>("seen");
        QTest::addColumn<Verdict>("verdict");
        QTest::addColumn<bool>("covers");
        QTest::addColumn<bool>("takesOver");
        QTest::addColumn<bool>("givesBack");

        // With the display not taken and not the first alive verdict there is nothing to give
        // back, so all three actions stay false.
        QTest::newRow("heard 7 s ago: alive") << backedUp(7) << Verdict::Alive << false << false << false;
        QTest::newRow("alive, its display taken: given back")
            << with(backedUp(1), [](auto &s) { s.displayTaken = true; }) << Verdict::Alive << false << false << true;
        // The first alive verdict gives back even though displayTaken is false: the display this
        // player backs up is returned once at the start.
        QTest::newRow("the first alive since the checks started: the first port")
            << with(backedUp(1), [](auto &s) { s.firstAlive = true; }) << Verdict::Alive << false << false << true;
        QTest::newRow("the first alive, backed up by another player: not given back") << with(backedUp(1), [](auto &s) {
            s.firstAlive = true;
            s.backedUpHere = false;
        }) << Verdict::Alive << false << false << false;
        // Never heard and watched for only 7 s is NotYet, not Down; the next row shows that a
        // taken display is not returned on a NotYet either.
        QTest::newRow("watched 7 s, never heard: not yet")
            << with(backedUp(7), [](auto &s) { s.heard = false; }) << Verdict::NotYet << false << false << false;
        QTest::newRow("never heard, its display taken: not given back") << with(backedUp(2), [](auto &s) {
            s.heard = false;
            s.displayTaken = true;
        }) << Verdict::NotYet << false << false << false;
        QTest::newRow("silent 8 s: down, taken over") << backedUp(8) << Verdict::Down << true << true << false;
        QTest::newRow("watched 8 s, never heard: down, taken over")
            << with(backedUp(8), [](auto &s) { s.heard = false; }) << Verdict::Down << true << true << false;
        // Covers stays true while the display is already taken, but takesOver is false: taking
        // over happens only once.
        QTest::newRow("down, already taken")
            << with(backedUp(20), [](auto &s) { s.displayTaken = true; }) << Verdict::Down << true << false << false;
        // verdictsHeld turns even 20 s of silence into NotYet, so no takeover follows right after
        // the checks resume.
        QTest::newRow("silent, the checks just resumed: not yet")
            << with(backedUp(20), [](auto &s) { s.verdictsHeld = true; }) << Verdict::NotYet << false << false << false;
        // A lost network or a stopped sender on this side gives NoNetwork rather than Down, so
        // this player's own outage takes nothing over.
        QTest::newRow("silent, no network") << with(backedUp(8), [](auto &s) { s.networkPresent = false; })
                                            << Verdict::NoNetwork << false << false << false;
        QTest::newRow("silent, not sending")
            << with(backedUp(8), [](auto &s) { s.sending = false; }) << Verdict::NoNetwork << false << false << false;
        // The partner is still Down, but only the player that backs it up covers or takes over.
        QTest::newRow("down, backed up by another player")
            << with(backedUp(8), [](auto &s) { s.backedUpHere = false; }) << Verdict::Down << false << false << false;
        // Display mode decides covering: normal does not cover, unknown (nothing announced yet)
        // does, and a missing record does not.
        QTest::newRow("down, in normal display emulation")
            << with(backedUp(8), [](auto &s) { s.record = &normal; }) << Verdict::Down << false << false << false;
        QTest::newRow("down, nothing announced since the list started: taken over")
            << with(backedUp(8), [](auto &s) { s.record = &unannounced; }) << Verdict::Down << true << true << false;
        QTest::newRow("down, no record of it")
            << with(backedUp(8), [](auto &s) { s.record = nullptr; }) << Verdict::Down << false << false << false;
        // Announcing itself keeps a partner alive at 8 s of silence, but the row for 22 s shows it
        // is Down again, so that grace has its own longer limit.
        QTest::newRow("silent 8 s, announcing itself: alive")
            << with(backedUp(8), [](auto &s) { s.announcesItself = true; }) << Verdict::Alive << false << false
            << false;
        QTest::newRow("never heard, announcing itself: alive") << with(backedUp(20), [](auto &s) {
            s.heard = false;
            s.announcesItself = true;
        }) << Verdict::Alive << false << false << false;
        QTest::newRow("silent, announcing itself, its display taken: given back") << with(backedUp(20), [](auto &s) {
            s.announcesItself = true;
            s.displayTaken = true;
        }) << Verdict::Alive << false << false << true;
        QTest::newRow("silent 22 s, announcing itself: down, as when its failover is off")
            << with(backedUp(22), [](auto &s) { s.announcesItself = true; }) << Verdict::Down << true << true << false;
        // Showing its own display without a pair table keeps the partner alive even after 60 s of
        // silence, and a taken display is then given back.
        QTest::newRow("silent, showing its display without a pair table: alive")
            << with(backedUp(60), [](auto &s) { s.showsOwnDisplayWithoutPairTable = true; }) << Verdict::Alive << false
            << false << false;
        QTest::newRow("silent, showing its display without a pair table, its display taken: given back") << with(
            backedUp(60), [](auto &s) {
                s.showsOwnDisplayWithoutPairTable = true;
                s.displayTaken = true;
            }) << Verdict::Alive << false << false << true;
    }

    void judgesAndActs()
    {
        QFETCH(PartnerObservation, seen);
        QFETCH(Verdict, verdict);
        QFETCH(bool, covers);
        QFETCH(bool, takesOver);
        QFETCH(bool, givesBack);
        // The judgement is made once from the observation; each accessor then reads the same
        // result.
        const PartnerJudgement judgement(seen);
        QCOMPARE(judgement.verdict(), verdict);
        QCOMPARE(judgement.takesOver(), takesOver);
        QCOMPARE(judgement.covers(), covers);
        QCOMPARE(judgement.givesBack(), givesBack);
        // Every row that keeps a partner alive without heartbeats has it silent for longer than 7 s.
        QCOMPARE(judgement.aliveWithoutHeartbeats(),
                 verdict == Verdict::Alive && (seen.showsOwnDisplayWithoutPairTable || seen.announcesItself));
    }
};

// No application object is created: the judgement needs only the observation.
QTEST_APPLESS_MAIN(TestPartnerJudgement)
#include "tst_partnerjudgement.moc"
