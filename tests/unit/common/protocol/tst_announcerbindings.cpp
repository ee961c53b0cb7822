// Which address speaks for which player: a key stays with the address that announces it,
// an address with the key it announces, and either moves only after its holder fell silent.

#include "protocol/announcerbindings.h"

#include <QTest>

using announcement::AnnouncerBindings;
using Verdict = AnnouncerBindings::Verdict;

namespace {

const QByteArray keyP = QByteArray(32, 'a');
const QByteArray keyQ = QByteArray(32, 'b');
constexpr quint32 addressX = 0x0a2b150b; // 10.43.21.11
constexpr quint32 addressY = 0x0a2b150c; // 10.43.21.12

struct Step {
    QByteArray key;
    quint32 address;
    int atMs;
    Verdict verdict;
    quint32 previousAddress = 0;
    QByteArray displacedKey = {};
};

} // namespace

Q_DECLARE_METATYPE(QList<Step>)

class TestAnnouncerBindings : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void announcementsAreJudged_data()
    {
        QTest::addColumn<QList<Step>>("steps");
        // The period of a player's announcements and the silence that lets a binding move.
        const int beat = 1500;
        const int silent = int(std::chrono::milliseconds(AnnouncerBindings::moveAfter).count());

        QTest::newRow("a player announcing from its address")
            << QList<Step>{{keyP, addressX, 0, Verdict::New}, {keyP, addressX, beat, Verdict::Known}};
        QTest::newRow("its key from another address while it announces")
            << QList<Step>{{keyP, addressX, 0, Verdict::New},
                           {keyP, addressY, beat, Verdict::Refused},
                           {keyP, addressX, 2 * beat, Verdict::Known},
                           {keyP, addressY, 2 * beat + silent - 1, Verdict::Refused}};
        QTest::newRow("a player that moved to a new address")
            << QList<Step>{{keyP, addressX, 0, Verdict::New},
                           {keyP, addressY, beat, Verdict::Refused},
                           {keyP, addressY, silent, Verdict::Moved, addressX},
                           {keyP, addressY, silent + beat, Verdict::Known},
                           {keyP, addressX, silent + 2 * beat, Verdict::Refused}};
        QTest::newRow("a second key from an announcing address")
            << QList<Step>{{keyP, addressX, 0, Verdict::New}, {keyQ, addressX, beat, Verdict::Refused}};
        QTest::newRow("a new key where the old one fell silent")
            << QList<Step>{{keyP, addressX, 0, Verdict::New},
                           {keyQ, addressX, silent, Verdict::Moved, 0, keyP},
                           {keyP, addressY, silent + 1, Verdict::New}};
        QTest::newRow("a key moving onto the address of a silent one")
            << QList<Step>{{keyP, addressX, 0, Verdict::New},
                           {keyQ, addressY, 0, Verdict::New},
                           {keyP, addressY, silent, Verdict::Moved, addressX, keyQ}};
        QTest::newRow("a key moving onto the address of one that announces")
            << QList<Step>{{keyP, addressX, 0, Verdict::New},
                           {keyQ, addressY, silent - beat, Verdict::New},
                           {keyP, addressY, silent, Verdict::Refused}};
    }

    void announcementsAreJudged()
    {
        QFETCH(QList<Step>, steps);
        AnnouncerBindings bindings;
        const AnnouncerBindings::TimePoint start{std::chrono::hours(1)};
        for (const Step &step : std::as_const(steps)) {
            const quint32 before = bindings.addressOf(step.key);
            const AnnouncerBindings::Hearing hearing = bindings.hear(step.key, step.address,
                                                                     start + std::chrono::milliseconds(step.atMs));
            QCOMPARE(hearing.verdict, step.verdict);
            QCOMPARE(hearing.previousAddress, step.previousAddress);
            QCOMPARE(hearing.displacedKey, step.displacedKey);
            if (step.verdict == Verdict::Refused) {
                QCOMPARE(bindings.addressOf(step.key), before);
                continue;
            }
            QVERIFY(bindings.speaksFor(step.key, step.address));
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
        for (int ms = 100; ms < 60000; ms += 100) {
            const auto now = start + std::chrono::milliseconds(ms);
            QCOMPARE(bindings.hear(keyP, addressY, now).verdict, Verdict::Refused);
            if (ms % 1000 == 0)
                QCOMPARE(bindings.hear(keyP, addressX, now).verdict, Verdict::Known);
        }
        QVERIFY(bindings.speaksFor(keyP, addressX));
        QVERIFY(!bindings.speaksFor(keyP, addressY));
    }

    void forgottenKeysFreeTheirAddress()
    {
        AnnouncerBindings bindings;
        const AnnouncerBindings::TimePoint now{std::chrono::hours(1)};
        bindings.hear(keyP, addressX, now);
        bindings.forget(keyP);
        QCOMPARE(bindings.size(), 0);
        QCOMPARE(bindings.hear(keyQ, addressX, now).verdict, Verdict::New);
        QVERIFY(!bindings.speaksFor(keyP, addressX));
        QVERIFY(!bindings.speaksFor(QByteArray(), 0));
    }
};

QTEST_GUILESS_MAIN(TestAnnouncerBindings)
#include "tst_announcerbindings.moc"
