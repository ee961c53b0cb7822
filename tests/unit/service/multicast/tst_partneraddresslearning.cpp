// Which address is learnt for a partner stored without one: the one it announced itself and
// sent heartbeats from, steadily and alone, for a minute; and which one takes the place of a
// learnt address that stopped sending heartbeats; on a hand-moved clock.

#include "vyxrecord.h"

#include "multicast/partneraddresslearning.h"

#include <QTest>

#include <algorithm>

using multicast::PartnerAddressLearning;
using Channel = PartnerAddressLearning::Channel;
using namespace std::chrono_literals;

namespace {

const QByteArray partnerKey = vyxrecord::keyB;
const QByteArray otherKey = "00112233445566778899aabbccddeeff";
constexpr quint32 partnerIp = 0x0A2B150C;    // 10.43.21.12
constexpr quint32 strangerIp = 0x0A2B15C8;   // 10.43.21.200
constexpr quint32 configuredIp = 0x0A2B150D; // 10.43.21.13

// A host that speaks for partnerKey from its address from second `from` to second `to`: an
// announcement every second, a heartbeat every 2 s (from `from` on), where it sends them.
struct Speaker {
    quint32 address = 0;
    int from = 0;
    int to = 0;
    bool announces = true;
    bool beats = true;
};

PartnerAddressLearning::TimePoint at(int second)
{
    return PartnerAddressLearning::TimePoint(std::chrono::seconds(second));
}

struct Heard {
    int second;
    quint32 address;
    Channel channel;
};

// Every hearing of the speakers, in time order.
QList<Heard> hearings(const QList<Speaker> &speakers)
{
    QList<Heard> heard;
    for (const Speaker &speaker : speakers) {
        for (int second = speaker.from; second <= speaker.to; ++second) {
            if (speaker.announces)
                heard << Heard{second, speaker.address, Channel::Announcement};
            if (speaker.beats && (second - speaker.from) % 2 == 0)
                heard << Heard{second, speaker.address, Channel::Heartbeat};
        }
    }
    std::stable_sort(heard.begin(), heard.end(), [](const Heard &a, const Heard &b) { return a.second < b.second; });
    return heard;
}

} // namespace

Q_DECLARE_METATYPE(Speaker)

class TestPartnerAddressLearning : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void learns_data()
    {
        QTest::addColumn<quint32>("stored"); // what the pair table holds for partnerKey
        QTest::addColumn<QList<Speaker>>("speakers");
        QTest::addColumn<quint32>("learnt"); // the address learnt, 0 none
        QTest::addColumn<int>("learntAt");   // the second it was learnt at
        QTest::addColumn<bool>("contested"); // a contest was reported

        QTest::newRow("one address, steady") << 0u << QList<Speaker>{{partnerIp, 0, 200}} << partnerIp << 60 << false;
        QTest::newRow("announcements without heartbeats")
            << 0u << QList<Speaker>{{partnerIp, 0, 200, true, false}} << 0u << 0 << false;
        QTest::newRow("heartbeats without announcements")
            << 0u << QList<Speaker>{{partnerIp, 0, 200, false, true}} << 0u << 0 << false;
        QTest::newRow("a pause of 7 s keeps the stretch")
            << 0u << QList<Speaker>{{partnerIp, 0, 40}, {partnerIp, 47, 200}} << partnerIp << 60 << false;
        QTest::newRow("a longer pause starts it again")
            << 0u << QList<Speaker>{{partnerIp, 0, 40}, {partnerIp, 48, 200}} << partnerIp << 108 << false;
        QTest::newRow("two addresses all along")
            << 0u << QList<Speaker>{{partnerIp, 0, 300}, {strangerIp, 0, 300}} << 0u << 0 << true;
        // Announcements alone, or heartbeats alone, are not how a player speaks: they hold nothing back.
        QTest::newRow("a second address announcing all along")
            << 0u << QList<Speaker>{{partnerIp, 0, 300}, {strangerIp, 10, 300, true, false}} << partnerIp << 60
            << false;
        QTest::newRow("a second address beating all along")
            << 0u << QList<Speaker>{{partnerIp, 0, 300}, {strangerIp, 10, 300, false, true}} << partnerIp << 60
            << false;
        QTest::newRow("a second address announcing before the partner speaks")
            << 0u << QList<Speaker>{{strangerIp, 0, 300, true, false}, {partnerIp, 5, 300}} << partnerIp << 66 << false;
        QTest::newRow("contest ends: learnt a stretch after the second address's last word")
            << 0u << QList<Speaker>{{partnerIp, 0, 200}, {strangerIp, 10, 30}} << partnerIp << 90 << true;
        QTest::newRow("contest ends: the first one silent, the second one speaks on")
            << 0u << QList<Speaker>{{partnerIp, 0, 30}, {strangerIp, 10, 200}} << strangerIp << 98 << true;
        QTest::newRow("a new address after a silence, as a new lease")
            << 0u << QList<Speaker>{{partnerIp, 0, 30}, {strangerIp, 45, 200}} << strangerIp << 105 << false;
        QTest::newRow("only announced after the partner fell silent")
            << 0u << QList<Speaker>{{partnerIp, 0, 30}, {strangerIp, 40, 300, true, false}} << 0u << 0 << false;
        QTest::newRow("stored address") << partnerIp << QList<Speaker>{{partnerIp, 0, 200}} << 0u << 0 << false;
        QTest::newRow("stored address, another one speaks")
            << partnerIp << QList<Speaker>{{strangerIp, 0, 200}} << 0u << 0 << false;
    }

    void learns()
    {
        QFETCH(quint32, stored);
        QFETCH(QList<Speaker>, speakers);
        QFETCH(quint32, learnt);
        QFETCH(int, learntAt);
        QFETCH(bool, contested);
        PartnerAddressLearning learning;
        learning.setPartners({{partnerKey, stored}, {otherKey, 0}});

        QList<QPair<int, quint32>> learnings;
        bool contestReported = false;
        for (const Heard &heard : hearings(speakers)) {
            const PartnerAddressLearning::Hearing hearing = learning.hear(partnerKey, heard.address, heard.channel,
                                                                          at(heard.second));
            if (hearing.learnt != 0)
                learnings << qMakePair(heard.second, hearing.learnt);
            contestReported = contestReported || hearing.contested != 0;
        }
        // Learnt once at most, at the second the stretch was complete.
        const QList<QPair<int, quint32>> expected = learnt == 0
                                                        ? QList<QPair<int, quint32>>()
                                                        : QList<QPair<int, quint32>>{qMakePair(learntAt, learnt)};
        QCOMPARE(learnings, expected);
        QCOMPARE(contestReported, contested);
    }

    // Only the players of the pair table are learnt, and each once; a pair table taken again
    // that still holds no address for a key has it learnt again after a stretch of its own, and
    // one that holds it ends the learning.
    void learnsThePairTablesPlayersOnce()
    {
        PartnerAddressLearning learning;
        learning.setPartners({{partnerKey, 0}});
        const auto steadily = [&learning](const QByteArray &key, quint32 address, int from, int to) {
            QList<int> learnt;
            for (int second = from; second <= to; ++second) {
                if (learning.hear(key, address, Channel::Announcement, at(second)).learnt == address)
                    learnt << second;
                if (learning.hear(key, address, Channel::Heartbeat, at(second)).learnt == address)
                    learnt << second;
            }
            return learnt;
        };
        QCOMPARE(steadily(otherKey, strangerIp, 0, 100), QList<int>());
        QCOMPARE(steadily(partnerKey, partnerIp, 0, 200), QList<int>{60});

        learning.setPartners({{partnerKey, 0}}); // taken again, the address not stored
        QCOMPARE(steadily(partnerKey, partnerIp, 201, 300), QList<int>{261});

        // A configuration run stores another address: the learning ends.
        learning.setPartners({{partnerKey, configuredIp}});
        QCOMPARE(steadily(partnerKey, strangerIp, 301, 400), QList<int>());
    }

    // An address learnt here, stored as the controller stores it, gives way once its heartbeats
    // stop for a few seconds and another address sends the key's heartbeats: that one is learnt
    // at its first heartbeat, in its place. Announcements alone take nothing.
    void aLearntAddressGivesWayToOneThatSendsTheHeartbeats_data()
    {
        using Learnings = QList<QPair<int, quint32>>;
        QTest::addColumn<QList<Speaker>>("speakers");
        QTest::addColumn<Learnings>("learnt");  // second and address learnt
        QTest::addColumn<Learnings>("givenUp"); // second and address given up

        QTest::newRow("the learnt address only announces, another beats")
            << QList<Speaker>{{strangerIp, 0, 70}, {strangerIp, 71, 200, true, false}, {partnerIp, 100, 200}}
            << Learnings{{60, strangerIp}, {100, partnerIp}} << Learnings{{100, strangerIp}};
        QTest::newRow("the learnt address beats on") << QList<Speaker>{{strangerIp, 0, 200}, {partnerIp, 100, 200}}
                                                     << Learnings{{60, strangerIp}} << Learnings{};
        QTest::newRow("another address only announces")
            << QList<Speaker>{{strangerIp, 0, 70}, {partnerIp, 100, 200, true, false}} << Learnings{{60, strangerIp}}
            << Learnings{};
        // A player that restarts sends heartbeats before it announces itself.
        QTest::newRow("another address beats, announcing later")
            << QList<Speaker>{{strangerIp, 0, 70}, {partnerIp, 100, 105, false, true}, {partnerIp, 106, 200}}
            << Learnings{{60, strangerIp}, {100, partnerIp}} << Learnings{{100, strangerIp}};
        QTest::newRow("each gives way to the other")
            << QList<Speaker>{{strangerIp, 0, 70}, {partnerIp, 100, 150}, {strangerIp, 160, 200}}
            << Learnings{{60, strangerIp}, {100, partnerIp}, {160, strangerIp}}
            << Learnings{{100, strangerIp}, {160, partnerIp}};
    }

    void aLearntAddressGivesWayToOneThatSendsTheHeartbeats()
    {
        using Learnings = QList<QPair<int, quint32>>;
        QFETCH(QList<Speaker>, speakers);
        QFETCH(Learnings, learnt);
        QFETCH(Learnings, givenUp);
        PartnerAddressLearning learning;
        learning.setPartners({{partnerKey, 0}});
        Learnings learnings;
        Learnings givenUps;
        for (const Heard &heard : hearings(speakers)) {
            const PartnerAddressLearning::Hearing hearing = learning.hear(partnerKey, heard.address, heard.channel,
                                                                          at(heard.second));
            if (hearing.givenUp != 0)
                givenUps << qMakePair(heard.second, hearing.givenUp);
            if (hearing.learnt != 0) {
                learnings << qMakePair(heard.second, hearing.learnt);
                learning.setPartners({{partnerKey, hearing.learnt}}); // stored, the pair table taken again
            }
        }
        QCOMPARE(learnings, learnt);
        QCOMPARE(givenUps, givenUp);
    }
};

QTEST_APPLESS_MAIN(TestPartnerAddressLearning)
#include "tst_partneraddresslearning.moc"
