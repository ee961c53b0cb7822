// The device list under hosts that announce what they like from their own addresses: a
// listed player's key stays with its address while it announces, an address takes one row,
// partners keep their place, silent strangers leave, and the list stays bounded in entries
// and in bytes; on a hand-moved clock.

#include "vyxrecord.h"

#include "multicast/multicastmessagecontroller.h"
#include "multicast/vyxdevicelist.h"
#include "protocol/listpayloads.h"
#include "protocol/socketmessageformat.h"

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
constexpr quint32 movedIp = 0x0A2B1516;    // 10.43.21.22

const ConfigVYXDetail own = make(ownKey, ownIp, {"X"});
const ConfigVYXDetail partner = make(partnerKey, partnerIp, {"A"});

// The n-th stranger of a flood, each a host of its own.
ConfigVYXDetail stranger(int n)
{
    return make(QByteArray::number(n).rightJustified(32, 'f'), 0x0A2C0000 + quint32(n), {"S"});
}

// The key from another address, with the same displays.
ConfigVYXDetail from(const ConfigVYXDetail &device, quint32 ip)
{
    ConfigVYXDetail moved = device;
    moved.ip = ip;
    return moved;
}

QByteArray keyOf(int n)
{
    return QByteArray::number(n).rightJustified(32, 'c');
}

VyxDeviceList::TimePoint at(std::chrono::milliseconds t)
{
    return VyxDeviceList::TimePoint(t);
}

// The partner known by its key alone, at the address: as the configuration run left it.
ConfigVYXDetail asLeftByTheRun(quint32 ip)
{
    ConfigVYXDetail record;
    record.setKey(partnerKey);
    record.ip = ip;
    return record;
}

} // namespace

class TestVyxDeviceList : public QObject
{
    Q_OBJECT

private:
    VyxDeviceList listWithPartners()
    {
        VyxDeviceList list(maxEntries, ageLimit);
        list.setPartners({{ownKey, 0}, {partnerKey, 0}, {otherPartnerKey, 0}});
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
        list.setPartners({{partnerKey, 0}, {otherPartnerKey, 0}});
        list.replace({own, partner}, at(0ms));
        const VyxDeviceList::MergeResult result = list.merge(make(otherPartnerKey, 0x0A2B150D, {"B"}), at(1s));
        QCOMPARE(result.outcome.kind, MergeOutcome::DroppedListFull);
        QCOMPARE(result.givenUp, 0);
        QCOMPARE(describe(list.records()), describe({own, partner}));
    }

    // A host announcing a listed player's key from its own address is refused for as long as
    // the player announces from its address, however often the host sends; the list keeps
    // the player where it is (the heartbeat check and the heartbeat targets follow the list).
    void aListedKeyFromAnotherAddressIsRefusedWhileItsPlayerAnnounces()
    {
        VyxDeviceList list = listWithPartners();
        QCOMPARE(list.merge(partner, at(0ms)).outcome.kind, MergeOutcome::Appended);
        const ConfigVYXDetail impersonated = from(partner, strangerIp);
        for (std::chrono::milliseconds t = 100ms; t < 60s; t += 100ms) {
            if (t % 1500ms == 0ms)
                QCOMPARE(list.merge(partner, at(t)).outcome.kind, MergeOutcome::Unchanged);
            const VyxDeviceList::MergeResult result = list.merge(impersonated, at(t));
            QVERIFY(result.refused);
            QVERIFY(!result.changed());
            QCOMPARE(result.keyHolder, partnerIp);
            QCOMPARE(result.outcome.incorrectConnections, 0);
        }
        QCOMPARE(describe(list.records()), describe({own, partner}));
    }

    // A player that got a new address falls silent at the old one: once it has been silent
    // there for a few announcement periods, its key moves with it, and back again likewise.
    void aPlayerThatMovedIsFollowedOnceItsOldAddressFellSilent()
    {
        VyxDeviceList list = listWithPartners();
        list.merge(partner, at(0ms));
        const ConfigVYXDetail moved = from(partner, movedIp);
        const std::chrono::milliseconds silent = announcement::AnnouncerBindings::moveAfter;
        QVERIFY(list.merge(moved, at(silent - 1ms)).refused);
        const VyxDeviceList::MergeResult result = list.merge(moved, at(silent));
        QVERIFY(!result.refused);
        QCOMPARE(result.outcome.kind, MergeOutcome::ReplacedSamePlayer);
        QCOMPARE(result.outcome.replacedIp, partnerIp);
        QCOMPARE(describe(list.records()), describe({own, moved}));
        // The old address is now the stranger's: it may not take the key back while the player announces.
        QVERIFY(list.merge(partner, at(silent + 1s)).refused);
        QCOMPARE(list.merge(moved, at(silent + 2s)).outcome.kind, MergeOutcome::Unchanged);
    }

    // An address takes one row: a second key from an address that announces is refused; a
    // new key where the old one fell silent takes its row (a lease given to another player).
    void anAddressHoldsOneEntry()
    {
        VyxDeviceList list = listWithPartners();
        const ConfigVYXDetail first = make(keyOf(1), strangerIp, {"S"});
        const ConfigVYXDetail second = make(keyOf(2), strangerIp, {"T"});
        list.merge(partner, at(0ms));
        QCOMPARE(list.merge(first, at(0ms)).outcome.kind, MergeOutcome::Appended);
        for (int n = 2; n < 500; ++n) {
            const VyxDeviceList::MergeResult result = list.merge(make(keyOf(n), strangerIp, {"S"}), at(n * 2ms));
            QVERIFY(result.refused);
            QCOMPARE(result.addressHolder, keyOf(1));
        }
        QCOMPARE(describe(list.records()), describe({own, partner, first}));

        const VyxDeviceList::MergeResult taken = list.merge(second, at(announcement::AnnouncerBindings::moveAfter));
        QVERIFY(!taken.refused);
        QCOMPARE(taken.displaced, 1);
        QVERIFY(taken.changed());
        QCOMPARE(describe(list.records()), describe({own, partner, second}));
        // The silent key may come back from another address.
        const ConfigVYXDetail firstMoved = from(first, movedIp);
        QCOMPARE(list.merge(firstMoved, at(5s)).outcome.kind, MergeOutcome::Appended);
        QCOMPARE(describe(list.records()), describe({own, partner, second, firstMoved}));
    }

    // Whatever the players announce, a full list reaches the application in one datagram:
    // an entry keeps the display strings of a player's two ports, no more.
    void aFullListOfTheLongestEntriesFitsOneDatagram()
    {
        constexpr int listSize = multicast::MulticastMessageController::maxVyxListSize;
        VyxDeviceList list(listSize, ageLimit);
        const QList<QByteArray> fourDisplays{QByteArray(256, 'a'), QByteArray(256, 'b'), QByteArray(256, 'c'),
                                             QByteArray(256, 'd')};
        list.replace({make(ownKey, ownIp, fourDisplays)}, at(0ms));
        for (int n = 1; n < listSize + 10; ++n)
            list.merge(make(keyOf(n), 0x0A2C0000 + quint32(n), fourDisplays), at(0ms));
        QCOMPARE(list.records().size(), listSize);
        for (const ConfigVYXDetail &device : list.records())
            QCOMPARE(device.edidList, fourDisplays.mid(0, VyxDeviceList::maxDisplayStrings));
        const qsizetype datagram = SocketMessageFormatResponse::HEADER_SIZE
                                   + listpayload::encodeDeviceList(list.records()).size();
        QVERIFY2(datagram <= listpayload::MAX_DATAGRAM_PAYLOAD, qPrintable(QString::number(datagram)));
    }

    // The pair table stored the partner's address. A stranger announcing the partner's key
    // from its own address is refused from the list's first moment (a start, a new own
    // address), however long its receiver took to hear anything, before the partner is
    // heard, and for as long as the partner announces.
    void aStoredAddressSpeaksForItsPartnerFromTheStart()
    {
        VyxDeviceList list(maxEntries, ageLimit);
        list.setPartners({{partnerKey, partnerIp}});
        list.replace({own}, at(1h));
        const ConfigVYXDetail impersonated = from(partner, strangerIp);
        QVERIFY(list.merge(impersonated, at(1h + 30s)).refused);
        QCOMPARE(list.merge(partner, at(1h + 31s)).outcome.kind, MergeOutcome::Appended);
        for (std::chrono::milliseconds t = 1h + 31100ms; t < 1h + 90s; t += 100ms) {
            if (t % 1500ms == 0ms)
                list.merge(partner, at(t));
            QVERIFY(list.merge(impersonated, at(t)).refused);
        }
        QCOMPARE(describe(list.records()), describe({own, partner}));
    }

    // Silent at its stored address, the partner's key may be announced from elsewhere (it may
    // have a new lease); the list follows, but what failover trusts of the partner stays what
    // its stored address announced, and the stored address takes the key back as soon as it
    // speaks again.
    void aStrangerHoldsASilentPartnersKeyOnlyUntilItsStoredAddressSpeaks()
    {
        VyxDeviceList list(maxEntries, ageLimit);
        list.setPartners({{ownKey, ownIp}, {partnerKey, partnerIp}});
        list.replace({own}, at(0ms));
        list.merge(partner, at(0ms));
        ConfigVYXDetail impersonated = from(partner, strangerIp);
        impersonated.displayMode = DISPLAY_MODE_NORMAL;
        const std::chrono::milliseconds silent = announcement::AnnouncerBindings::moveAfter;

        const VyxDeviceList::MergeResult taken = list.merge(impersonated, at(silent));
        QCOMPARE(taken.outcome.kind, MergeOutcome::ReplacedSamePlayer);
        QCOMPARE(describe(list.records()), describe({own, impersonated}));
        QCOMPARE(describe(list.partnerRecords()), describe({partner}));
        // A list that restarts (a new own address) keeps what the stored address announced.
        const QList<ConfigVYXDetail> heard = list.records();
        list.replace(heard, at(silent + 1s));
        QCOMPARE(describe(list.partnerRecords()), describe({partner}));

        const VyxDeviceList::MergeResult back = list.merge(partner, at(silent + 2s));
        QVERIFY(!back.refused);
        QCOMPARE(back.outcome.kind, MergeOutcome::ReplacedSamePlayer);
        QCOMPARE(back.outcome.replacedIp, strangerIp);
        QCOMPARE(describe(list.records()), describe({own, partner}));
        QVERIFY(list.merge(impersonated, at(silent + 3s)).refused);

        // Another pair table stores no address: the address listed for the key is trusted once
        // the partner's heartbeats come from it, not for its announcements alone.
        list.setPartners({{partnerKey, 0}});
        list.merge(impersonated, at(2 * silent + 4s));
        QCOMPARE(describe(list.partnerRecords()), describe({asLeftByTheRun(strangerIp)}));
        list.noteHeartbeat(partnerKey, strangerIp);
        QCOMPARE(describe(list.partnerRecords()), describe({impersonated}));
    }

    // The partner is silent since the list started (a dead partner at the backup's start); a
    // host announces its key in normal display emulation from its own address, with or without
    // heartbeats. Failover takes the partner as its stored address last announced it, or as the
    // configuration run left it: another address's announcements never make it uncoverable. A
    // partner stored without an address is judged from where it is listed only when its
    // heartbeats come from there (a partner whose address is not learnt yet).
    void anotherAddressNeverChangesHowAPartnerIsJudged_data()
    {
        QTest::addColumn<quint32>("storedIp");
        QTest::addColumn<bool>("partnerAnnouncedAtHome");
        QTest::addColumn<quint32>("heartbeatsFrom");
        QTest::addColumn<bool>("hostTrusted");
        QTest::newRow("stored, unheard, host announces") << partnerIp << false << 0u << false;
        QTest::newRow("stored, unheard, host beats too") << partnerIp << false << strangerIp << false;
        QTest::newRow("stored, heard before, host beats too") << partnerIp << true << strangerIp << false;
        QTest::newRow("unstored, host announces") << 0u << false << 0u << false;
        QTest::newRow("unstored, heartbeats from the partner's address") << 0u << true << partnerIp << false;
        QTest::newRow("unstored, host beats too") << 0u << false << strangerIp << true;
    }

    void anotherAddressNeverChangesHowAPartnerIsJudged()
    {
        QFETCH(quint32, storedIp);
        QFETCH(bool, partnerAnnouncedAtHome);
        QFETCH(quint32, heartbeatsFrom);
        QFETCH(bool, hostTrusted);
        VyxDeviceList list(maxEntries, ageLimit);
        list.setPartners({{ownKey, ownIp}, {partnerKey, storedIp}});
        list.replace({own}, at(0ms));
        ConfigVYXDetail host = from(partner, strangerIp);
        host.displayMode = DISPLAY_MODE_NORMAL;
        std::chrono::milliseconds t = 0ms;
        if (partnerAnnouncedAtHome) {
            list.merge(partner, at(t));
            // It dies; the list starts again (the backup's restart, a new own address).
            t += announcement::AnnouncerBindings::moveAfter + 1s;
            list.replace({own}, at(t));
        }
        if (heartbeatsFrom != 0)
            list.noteHeartbeat(partnerKey, heartbeatsFrom);
        for (int i = 0; i < 40; ++i, t += 1s)
            list.merge(host, at(t));
        QCOMPARE(describe(list.records()), describe({own, host}));

        const ConfigVYXDetail expected = hostTrusted ? host
                                         : partnerAnnouncedAtHome && storedIp != 0
                                             ? partner
                                             : asLeftByTheRun(storedIp != 0 ? storedIp : strangerIp);
        QCOMPARE(describe(list.partnerRecords()), describe({expected}));
        QCOMPARE(list.partnerRecords().first().displayMode == DISPLAY_MODE_NORMAL, hostTrusted);
    }

    // An address stored while the partner is listed there (learnt, or stored by a configuration
    // run) is trusted with what the partner announced from it, also should the partner fall
    // silent before it announces again.
    void anAddressStoredWhereThePartnerIsListedIsTrustedAtOnce()
    {
        VyxDeviceList list = listWithPartners();
        list.merge(partner, at(1s));
        list.setPartners({{ownKey, 0}, {partnerKey, partnerIp}, {otherPartnerKey, 0}});
        ConfigVYXDetail impersonated = from(partner, strangerIp);
        impersonated.displayMode = DISPLAY_MODE_NORMAL;
        list.merge(impersonated, at(1s + announcement::AnnouncerBindings::moveAfter + 1s));
        QCOMPARE(describe(list.records()), describe({own, impersonated}));
        QCOMPARE(describe(list.partnerRecords()).first(), describe({partner}).first());
    }

    // Failover watches every partner, heard since the list started or not: one the list does
    // not hold is as its stored address last announced it, or known by key and address alone.
    void partnerRecordsHoldEveryPartnerListedOrNot()
    {
        VyxDeviceList list(maxEntries, ageLimit);
        list.setPartners({{ownKey, ownIp}, {otherPartnerKey, 0}, {partnerKey, partnerIp}});
        list.replace({own}, at(0ms));
        ConfigVYXDetail unheardPartner;
        unheardPartner.setKey(partnerKey);
        unheardPartner.ip = partnerIp;
        ConfigVYXDetail unheardOther;
        unheardOther.setKey(otherPartnerKey);
        QCOMPARE(describe(list.partnerRecords()), describe({unheardPartner, unheardOther}));

        list.merge(partner, at(1s));
        list.merge(stranger(1), at(1s));
        QCOMPARE(describe(list.partnerRecords()), describe({partner, unheardOther}));
        // The list starts again (a new own address): the partner is not listed, but what it
        // announced from its stored address is still known.
        list.replace({own}, at(2s));
        QCOMPARE(describe(list.partnerRecords()), describe({partner, unheardOther}));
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
