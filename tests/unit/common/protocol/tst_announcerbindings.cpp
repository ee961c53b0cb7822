// Which address speaks for which player: a key stays with the address that announces it,
// an address with the key it announces, and either moves only after its holder fell silent;
// a key's home (the address a pair table stored for it) speaks for it whenever it announces it.

#include "protocol/announcerbindings.h"

#include <QTest>

using announcement::AnnouncerBindings;
using Verdict = AnnouncerBindings::Verdict;

namespace {

// keyP and keyQ are two distinct 32-byte keys, each one repeated letter; the scenarios only need
// to tell them apart.
const QByteArray keyP = QByteArray(32, 'a');
const QByteArray keyQ = QByteArray(32, 'b');
// Addresses are plain integers, as the dotted forms beside them show, and none of them is 0,
// because a home address of 0 counts as no home (see the last data row).
constexpr quint32 addressX = 0x0a2b150b; // 10.43.21.11
constexpr quint32 addressY = 0x0a2b150c; // 10.43.21.12
constexpr quint32 addressZ = 0x0a2b15c9; // 10.43.21.201

using Homes = QHash<QByteArray, quint32>;

// One hearing in a scenario: key announced from address at atMs after the start, with the verdict
// expected. previousAddress and displacedKey default to 0 and empty, which is what every New,
// Known and Refused row expects the hearing to report.
struct Step {
    QByteArray key;
    quint32 address;
    int atMs;
    Verdict verdict;
    // The address the key held before a Moved verdict, or 0 where the key held none, as when a new
    // key takes over the address of a silent one.
    quint32 previousAddress = 0;
    // The key that lost its address to this announcement; the test then expects that key to have
    // no address at all.
    QByteArray displacedKey = {};
};

} // namespace

// QFETCH can only hand out column types that are registered as metatypes, so both the step list
// and the homes table are declared here.
Q_DECLARE_METATYPE(QList<Step>)
Q_DECLARE_METATYPE(Homes)

class TestAnnouncerBindings : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each row is a scenario played in order against one fresh AnnouncerBindings. Step times count
    // from the moment the homes were set.
    void announcementsAreJudged_data()
    {
        QTest::addColumn<Homes>("homes"); // set at 0 ms
        QTest::addColumn<QList<Step>>("steps");
        // The period of a player's announcements and the silence that lets a binding move.
        const int beat = 1500;
        // silent is taken from AnnouncerBindings::moveAfter, so the rows follow that threshold if
        // it changes. The rows fix its edge: a try made exactly silent after the holder's last
        // accepted hearing moves the binding, and a try made at silent - 1 does not.
        const int silent = int(std::chrono::milliseconds(AnnouncerBindings::moveAfter).count());

        // The first hearing of a key from a free address is New, and the same pair heard again is
        // Known.
        QTest::newRow("a player announcing from its address")
            << Homes() << QList<Step>{{keyP, addressX, 0, Verdict::New}, {keyP, addressX, beat, Verdict::Known}};
        // X is heard at 0 and again at 2 * beat, so Y's last try, at 2 * beat + silent - 1, comes
        // 1 ms before X counts as silent and is still refused.
        QTest::newRow("its key from another address while it announces")
            << Homes()
            << QList<Step>{{keyP, addressX, 0, Verdict::New},
                           {keyP, addressY, beat, Verdict::Refused},
                           {keyP, addressX, 2 * beat, Verdict::Known},
                           {keyP, addressY, 2 * beat + silent - 1, Verdict::Refused}};
        // Y's refused try at beat does not count as a sign of life, so only X's hearing at 0
        // counts. At silent the key moves to Y, with X reported as the previous address, and X is
        // then refused because Y was heard a beat earlier.
        QTest::newRow("a player that moved to a new address")
            << Homes()
            << QList<Step>{{keyP, addressX, 0, Verdict::New},
                           {keyP, addressY, beat, Verdict::Refused},
                           {keyP, addressY, silent, Verdict::Moved, addressX},
                           {keyP, addressY, silent + beat, Verdict::Known},
                           {keyP, addressX, silent + 2 * beat, Verdict::Refused}};
        // An address already bound to a key that is still announcing refuses a second key.
        QTest::newRow("a second key from an announcing address")
            << Homes() << QList<Step>{{keyP, addressX, 0, Verdict::New}, {keyQ, addressX, beat, Verdict::Refused}};
        // At silent, P at X has been quiet for moveAfter, so the unbound Q takes X:
        // previousAddress is 0 and P is displaced. P is then unbound and comes back as New from Y
        // 1 ms later.
        QTest::newRow("a new key where the old one fell silent")
            << Homes()
            << QList<Step>{{keyP, addressX, 0, Verdict::New},
                           {keyQ, addressX, silent, Verdict::Moved, 0, keyP},
                           {keyP, addressY, silent + 1, Verdict::New}};
        // Both keys are bound at 0 and both are silent at silent, so P's move to Y reports two
        // things in one verdict: X as its previous address and Q as the key it displaced.
        QTest::newRow("a key moving onto the address of a silent one")
            << Homes()
            << QList<Step>{{keyP, addressX, 0, Verdict::New},
                           {keyQ, addressY, 0, Verdict::New},
                           {keyP, addressY, silent, Verdict::Moved, addressX, keyQ}};
        // Q was heard at silent - beat, only one beat before P tries Y, so Y's holder is not
        // silent, the try is refused and P stays at X.
        QTest::newRow("a key moving onto the address of one that announces")
            << Homes()
            << QList<Step>{{keyP, addressX, 0, Verdict::New},
                           {keyQ, addressY, silent - beat, Verdict::New},
                           {keyP, addressY, silent, Verdict::Refused}};

        // The stranger at Z announces P all along; X is where the pair table stored P.
        QTest::newRow("a home speaks for its key from the first moment")
            << Homes{{keyP, addressX}}
            << QList<Step>{{keyP, addressZ, 0, Verdict::Refused},
                           {keyP, addressX, beat, Verdict::Known},
                           {keyP, addressZ, silent + 1, Verdict::Refused}};
        // setHomes at 0 binds P to X as though X had been heard then, so at silent X is quiet and
        // Z takes P. X speaking again takes P straight back, even though Z was heard only a beat
        // before; Z is refused after that.
        QTest::newRow("a silent home, and its key back at once when it speaks")
            << Homes{{keyP, addressX}}
            << QList<Step>{{keyP, addressZ, silent, Verdict::Moved, addressX},
                           {keyP, addressX, silent + beat, Verdict::Moved, addressZ},
                           {keyP, addressZ, silent + 2 * beat, Verdict::Refused},
                           {keyP, addressX, 2 * silent, Verdict::Known}};
        // Y takes P while its home is silent and then holds it as an ordinary binding: Z is
        // refused while Y announces. Y is still Known at 3 * silent, after a gap of 2 * silent,
        // because no other address claimed P in the meantime.
        QTest::newRow("a new lease while the home is silent")
            << Homes{{keyP, addressX}}
            << QList<Step>{{keyP, addressY, silent, Verdict::Moved, addressX},
                           {keyP, addressZ, silent + beat, Verdict::Refused},
                           {keyP, addressY, 3 * silent, Verdict::Known}};
        // The silent home binding of P to X lets Q take X and leaves P unbound. When P speaks from
        // its home, it displaces Q at once with previousAddress 0, and Q is refused from then on.
        QTest::newRow("a home takes its address back from another key")
            << Homes{{keyP, addressX}}
            << QList<Step>{{keyQ, addressX, silent, Verdict::Moved, 0, keyP},
                           {keyP, addressX, silent + beat, Verdict::Moved, 0, keyQ},
                           {keyQ, addressX, silent + 2 * beat, Verdict::Refused}};
        // A home address of 0 binds nothing: P is New from Z, and X, although named in the table,
        // is refused as any stranger would be.
        QTest::newRow("no home without an address")
            << Homes{{keyP, 0}}
            << QList<Step>{{keyP, addressZ, 0, Verdict::New}, {keyP, addressX, beat, Verdict::Refused}};
    }

    // Plays each row. The key's address is read before each hearing so that a refused hearing can
    // be shown to leave the binding exactly as it was.
    void announcementsAreJudged()
    {
        QFETCH(Homes, homes);
        QFETCH(QList<Step>, steps);
        AnnouncerBindings bindings;
        const AnnouncerBindings::TimePoint start{std::chrono::hours(1)};
        // The homes take effect at start itself, which is why the rows treat a home as heard at 0
        // ms.
        bindings.setHomes(homes, start);
        for (const Step &step : std::as_const(steps)) {
            const quint32 before = bindings.addressOf(step.key);
            const AnnouncerBindings::Hearing hearing = bindings.hear(step.key, step.address,
                                                                     start + std::chrono::milliseconds(step.atMs));
            QCOMPARE(hearing.verdict, step.verdict);
            QCOMPARE(hearing.previousAddress, step.previousAddress);
            QCOMPARE(hearing.displacedKey, step.displacedKey);
            // A refused hearing must change nothing, so none of the checks for accepted hearings
            // apply to it.
            if (step.verdict == Verdict::Refused) {
                QCOMPARE(bindings.addressOf(step.key), before);
                continue;
            }
            // After New, Known or Moved, the key must speak from the address it was just heard
            // from.
            QVERIFY(bindings.speaksFor(step.key, step.address));
            // A displaced key is left with no address, which addressOf reports as 0.
            if (!step.displacedKey.isEmpty())
                QCOMPARE(bindings.addressOf(step.displacedKey), 0u);
        }
    }

    // A refused announcement is not a sign of life: a host repeating a partner's key from its
    // own address never keeps the binding from moving back to where the player really is.
    void refusedAnnouncementsKeepNothingAlive()
    {
        AnnouncerBindings bindings;
        const AnnouncerBindings::TimePoint start{std::chrono::hours(1)};
        QCOMPARE(bindings.hear(keyP, addressX, start).verdict, Verdict::New);
        // Y tries every 100 ms for a minute, 599 tries in all, while X speaks once every whole
        // second. Every try from Y is refused and X stays Known, so the refused tries never took
        // the binding away from X.
        for (int ms = 100; ms < 60000; ms += 100) {
            const auto now = start + std::chrono::milliseconds(ms);
            QCOMPARE(bindings.hear(keyP, addressY, now).verdict, Verdict::Refused);
            if (ms % 1000 == 0)
                QCOMPARE(bindings.hear(keyP, addressX, now).verdict, Verdict::Known);
        }
        // At the end of the minute, the binding is still with X alone.
        QVERIFY(bindings.speaksFor(keyP, addressX));
        QVERIFY(!bindings.speaksFor(keyP, addressY));
    }

    // Homes bind only what is free, and a clear forgets them with the bindings.
    void homesBindOnlyWhatIsFree()
    {
        AnnouncerBindings bindings;
        const AnnouncerBindings::TimePoint now{std::chrono::hours(1)};
        QCOMPARE(bindings.hear(keyP, addressY, now).verdict, Verdict::New);
        QCOMPARE(bindings.hear(keyQ, addressX, now).verdict, Verdict::New);
        // By now P holds Y and Q holds X. P's home address X is therefore taken and not free, so
        // the homes leave both existing bindings as they are.
        bindings.setHomes({{keyP, addressX}, {keyQ, addressZ}}, now);
        QVERIFY(bindings.speaksFor(keyP, addressY));
        QVERIFY(bindings.speaksFor(keyQ, addressX));
        // The home is still recorded for P even though it bound nothing.
        QCOMPARE(bindings.homeOf(keyP), addressX);

        // clear drops the bindings and the homes together: the size is 0, P has no home, and P
        // from a third address is New.
        bindings.clear();
        QCOMPARE(bindings.size(), 0);
        QCOMPARE(bindings.homeOf(keyP), 0u);
        QCOMPARE(bindings.hear(keyP, addressZ, now).verdict, Verdict::New);
    }

    void forgottenKeysFreeTheirAddress()
    {
        AnnouncerBindings bindings;
        const AnnouncerBindings::TimePoint now{std::chrono::hours(1)};
        bindings.hear(keyP, addressX, now);
        // forget removes P's binding, so X is free for another key at the very same instant, with
        // no wait for silence.
        bindings.forget(keyP);
        QCOMPARE(bindings.size(), 0);
        QCOMPARE(bindings.hear(keyQ, addressX, now).verdict, Verdict::New);
        QVERIFY(!bindings.speaksFor(keyP, addressX));
        // An empty key and address 0 speak for nothing.
        QVERIFY(!bindings.speaksFor(QByteArray(), 0));
    }
};

QTEST_GUILESS_MAIN(TestAnnouncerBindings)
#include "tst_announcerbindings.moc"
