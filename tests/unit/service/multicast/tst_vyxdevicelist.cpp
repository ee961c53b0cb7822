// The device list under a host that announces new keys without end: partners keep
// their place, silent strangers leave, and the list stays bounded; on a hand-moved clock.

#include "vyxrecord.h"

#include "multicast/vyxdevicelist.h"

#include <QTest>

using multicast::MergeOutcome;
using multicast::VyxDeviceList;
using vyxrecord::describe;
using vyxrecord::make;
using namespace std::chrono_literals;

namespace {

constexpr int maxEntries = 8;
constexpr auto ageLimit = 60s;

const QByteArray ownKey = "00000000000000000000000000000000";
const QByteArray partnerKey = "11111111111111111111111111111111";
const QByteArray otherPartnerKey = "22222222222222222222222222222222";

constexpr quint32 ownIp = 0x0A2B150B;      // 10.43.21.11
constexpr quint32 partnerIp = 0x0A2B150C;  // 10.43.21.12
constexpr quint32 strangerIp = 0x0A2B15C8; // 10.43.21.200

const ConfigVYXDetail own = make(ownKey, ownIp, {"X"});
const ConfigVYXDetail partner = make(partnerKey, partnerIp, {"A"});

// The n-th key the flooding host makes up.
ConfigVYXDetail stranger(int n)
{
    return make(QByteArray::number(n).rightJustified(32, 'f'), strangerIp, {"S"});
}

VyxDeviceList::TimePoint at(std::chrono::milliseconds t)
{
    return VyxDeviceList::TimePoint(t);
}

} // namespace

class TestVyxDeviceList : public QObject
{
    Q_OBJECT

private:
    VyxDeviceList listWithPartners()
    {
        VyxDeviceList list(maxEntries, ageLimit);
        list.setPartnerKeys({ownKey, partnerKey, otherPartnerKey});
        list.replace({own}, at(0ms));
        return list;
    }

    // Fills the list with strangers, one every 2 ms from the given time on.
    static int flood(VyxDeviceList &list, int first, int count, std::chrono::milliseconds from)
    {
        int dropped = 0;
        for (int i = 0; i < count; ++i) {
            if (list.merge(stranger(first + i), at(from + i * 2ms)).outcome.kind == MergeOutcome::DroppedListFull)
                ++dropped;
        }
        return dropped;
    }

private Q_SLOTS:
    // The list was full of the flood's keys before the partner was heard: the partner takes
    // the place of the stranger heard longest ago, with the first announcement it makes.
    void partnerTakesTheOldestStrangersPlaceInAFullList()
    {
        VyxDeviceList list = listWithPartners();
        QCOMPARE(flood(list, 0, 100, 1ms), 100 - (maxEntries - 1));
        QCOMPARE(list.records().size(), maxEntries);

        const VyxDeviceList::MergeResult result = list.merge(partner, at(1s));
        QCOMPARE(result.outcome.kind, MergeOutcome::Appended);
        QCOMPARE(result.givenUp, 1);
        QVERIFY(result.changed());
        QCOMPARE(list.records().size(), maxEntries);
        QCOMPARE(describe(list.records()).first(), describe({own}).first());
        QCOMPARE(describe(list.records()).last(), describe({partner}).first());
        // The first stranger (heard longest ago) went; the others stay.
        QVERIFY(!describe(list.records()).contains(describe({stranger(0)}).first()));
        QVERIFY(describe(list.records()).contains(describe({stranger(1)}).first()));

        // The flood goes on: the partner is never the one to go.
        flood(list, 100, 1000, 1s);
        QVERIFY(describe(list.records()).contains(describe({partner}).first()));
        QCOMPARE(list.records().size(), maxEntries);
    }

    // A stranger keeps its place while it announces itself; one silent for longer than the
    // age limit leaves at the next announcement heard. Partners and this device never age.
    void silentStrangersAgeOut()
    {
        VyxDeviceList list = listWithPartners();
        QCOMPARE(list.merge(partner, at(0ms)).outcome.kind, MergeOutcome::Appended);
        QCOMPARE(list.merge(stranger(1), at(0ms)).outcome.kind, MergeOutcome::Appended);
        QCOMPARE(list.merge(stranger(2), at(0ms)).outcome.kind, MergeOutcome::Appended);
        // Stranger 2 announces itself again (unchanged): it counts as heard.
        QCOMPARE(list.merge(stranger(2), at(30s)).outcome.kind, MergeOutcome::Unchanged);

        // At the age limit nobody goes yet.
        VyxDeviceList::MergeResult result = list.merge(stranger(2), at(60s));
        QCOMPARE(result.agedOut, 0);
        QCOMPARE(list.records().size(), 4);

        result = list.merge(stranger(2), at(60s + 1ms));
        QCOMPARE(result.agedOut, 1);
        QVERIFY(result.changed());
        QCOMPARE(describe(list.records()), describe({own, partner, stranger(2)}));

        // Long after: stranger 2 has gone too; the partner, silent as long, is kept.
        result = list.merge(make(otherPartnerKey, 0x0A2B150D, {"B"}), at(10min));
        QCOMPARE(result.agedOut, 1);
        QCOMPARE(describe(list.records()), describe({own, partner, make(otherPartnerKey, 0x0A2B150D, {"B"})}));
    }

    // Without a pair table the list is the first-come list it always was, bounded.
    void withoutPartnersAFullListTakesNoNewPlayer()
    {
        VyxDeviceList list(maxEntries, ageLimit);
        list.replace({own}, at(0ms));
        flood(list, 0, maxEntries - 1, 0ms);
        const VyxDeviceList::MergeResult result = list.merge(partner, at(1s));
        QCOMPARE(result.outcome.kind, MergeOutcome::DroppedListFull);
        QVERIFY(!result.changed());
        QCOMPARE(list.records().size(), maxEntries);
    }

    // A list of partners only (a pair table as large as the list) has no stranger to give up.
    void partnersAreNeverGivenUpForAnotherPartner()
    {
        VyxDeviceList list(2, ageLimit);
        list.setPartnerKeys({partnerKey, otherPartnerKey});
        list.replace({own, partner}, at(0ms));
        const VyxDeviceList::MergeResult result = list.merge(make(otherPartnerKey, 0x0A2B150D, {"B"}), at(1s));
        QCOMPARE(result.outcome.kind, MergeOutcome::DroppedListFull);
        QCOMPARE(result.givenUp, 0);
        QCOMPARE(describe(list.records()), describe({own, partner}));
    }

    void ownRecordStaysFirst()
    {
        VyxDeviceList list = listWithPartners();
        list.merge(stranger(1), at(0ms));
        const ConfigVYXDetail moved = make(ownKey, ownIp, {"X", "Y"});
        list.setOwn(moved, at(1h));
        list.merge(stranger(2), at(2h));
        QCOMPARE(describe(list.records()), describe({moved, stranger(2)}));
    }
};

QTEST_GUILESS_MAIN(TestVyxDeviceList)
#include "tst_vyxdevicelist.moc"
