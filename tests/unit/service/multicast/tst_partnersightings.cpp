// Which partners a backup takes to be up without heartbeats: those whose stored address
// announced, lately, their first HDMI port connected and that they hold no pair table; and
// which announce themselves with their display at all, whatever became of their heartbeats.
// Only the stored address speaks for a partner; on a hand-moved clock.

#include "vyxrecord.h"

#include "multicast/partnersightings.h"

#include <QTest>

using multicast::PartnerSightings;
using vyxrecord::make;
using namespace std::chrono_literals;

namespace {

const QByteArray partnerKey = vyxrecord::keyB;
constexpr quint32 partnerIp = 0x0A2B150C;  // 10.43.21.12
constexpr quint32 strangerIp = 0x0A2B15C8; // 10.43.21.200
constexpr auto within = 7s;

PartnerSightings::TimePoint at(std::chrono::milliseconds t)
{
    return PartnerSightings::TimePoint(t);
}

ConfigToolRecord toolRecord(quint32 ip, bool tableHeld)
{
    ConfigToolRecord record;
    record.ip = ip;
    record.pairTableHeld = tableHeld ? 1 : 0;
    record.setKey(partnerKey);
    return record;
}

} // namespace

class TestPartnerSightings : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void upWithoutPairTable_data()
    {
        QTest::addColumn<quint32>("stored");        // the partner's stored address
        QTest::addColumn<quint32>("announcedFrom"); // where its announcement came from
        QTest::addColumn<int>("ports");             // the ports it announced connected
        QTest::addColumn<quint32>("recordFrom");    // where its tool record came from
        QTest::addColumn<bool>("tableHeld");        // what its tool record said
        QTest::addColumn<int>("askedAfterMs");      // after both were heard
        QTest::addColumn<bool>("up");
        QTest::newRow("own display, no pair table") << partnerIp << partnerIp << 1 << partnerIp << false << 0 << true;
        QTest::newRow("both ports, no pair table") << partnerIp << partnerIp << 3 << partnerIp << false << 0 << true;
        QTest::newRow("7 s later") << partnerIp << partnerIp << 1 << partnerIp << false << 7000 << true;
        QTest::newRow("silent for longer") << partnerIp << partnerIp << 1 << partnerIp << false << 7001 << false;
        QTest::newRow("holds a pair table") << partnerIp << partnerIp << 1 << partnerIp << true << 0 << false;
        QTest::newRow("no display on its first port")
            << partnerIp << partnerIp << 2 << partnerIp << false << 0 << false;
        QTest::newRow("announced by another address")
            << partnerIp << strangerIp << 1 << partnerIp << false << 0 << false;
        QTest::newRow("tool record from another address")
            << partnerIp << partnerIp << 1 << strangerIp << false << 0 << false;
        QTest::newRow("no stored address") << 0u << 0u << 1 << 0u << false << 0 << false;
    }

    void upWithoutPairTable()
    {
        QFETCH(quint32, stored);
        QFETCH(quint32, announcedFrom);
        QFETCH(int, ports);
        QFETCH(quint32, recordFrom);
        QFETCH(bool, tableHeld);
        QFETCH(int, askedAfterMs);
        QFETCH(bool, up);
        PartnerSightings sightings;
        sightings.setPartners({{partnerKey, stored}});
        sightings.noteDevice(make(partnerKey, announcedFrom, {"D"}, ports), at(1000ms));
        sightings.noteToolRecord(toolRecord(recordFrom, tableHeld), at(1500ms));
        const auto asked = at(1000ms + std::chrono::milliseconds(askedAfterMs));
        QCOMPARE(sightings.showingTheirDisplayWithoutPairTable(asked, within).contains(partnerKey), up);
    }

    void announcingTheirDisplay_data()
    {
        QTest::addColumn<quint32>("stored");        // the partner's stored address
        QTest::addColumn<quint32>("announcedFrom"); // where its announcement came from
        QTest::addColumn<int>("ports");             // the ports it announced connected
        QTest::addColumn<int>("askedAfterMs");      // after it was heard
        QTest::addColumn<bool>("announcing");
        QTest::newRow("own display") << partnerIp << partnerIp << 1 << 0 << true;
        QTest::newRow("both ports") << partnerIp << partnerIp << 3 << 0 << true;
        QTest::newRow("7 s later") << partnerIp << partnerIp << 1 << 7000 << true;
        QTest::newRow("silent for longer") << partnerIp << partnerIp << 1 << 7001 << false;
        QTest::newRow("no display on its first port") << partnerIp << partnerIp << 2 << 0 << false;
        QTest::newRow("announced by another address") << partnerIp << strangerIp << 1 << 0 << false;
        QTest::newRow("no stored address") << 0u << 0u << 1 << 0 << false;
    }

    void announcingTheirDisplay()
    {
        QFETCH(quint32, stored);
        QFETCH(quint32, announcedFrom);
        QFETCH(int, ports);
        QFETCH(int, askedAfterMs);
        QFETCH(bool, announcing);
        PartnerSightings sightings;
        sightings.setPartners({{partnerKey, stored}});
        sightings.noteDevice(make(partnerKey, announcedFrom, {"D"}, ports), at(1000ms));
        // Whether it holds a pair table does not matter here.
        sightings.noteToolRecord(toolRecord(stored, true), at(1000ms));
        const auto asked = at(1000ms + std::chrono::milliseconds(askedAfterMs));
        QCOMPARE(sightings.announcingTheirDisplay(asked, within).contains(partnerKey), announcing);
    }

    // A stranger announcing the key after the partner fell silent keeps nothing alive.
    void aStrangerAfterThePartnerKeepsNothingAlive()
    {
        PartnerSightings sightings;
        sightings.setPartners({{partnerKey, partnerIp}});
        sightings.noteDevice(make(partnerKey, partnerIp, {"D"}, 1), at(0ms));
        for (int second = 1; second <= 10; ++second)
            sightings.noteDevice(make(partnerKey, strangerIp, {"D"}, 1), at(std::chrono::seconds(second)));
        QVERIFY(sightings.announcingTheirDisplay(at(7000ms), within).contains(partnerKey));
        QVERIFY(sightings.announcingTheirDisplay(at(7001ms), within).isEmpty());
    }

    // Each sighting holds until the next: a partner that stores a pair table, or whose display
    // goes, is no longer up without heartbeats; one that leaves the pair table is forgotten.
    void theLatestSightingHolds()
    {
        PartnerSightings sightings;
        sightings.setPartners({{partnerKey, partnerIp}});
        sightings.noteDevice(make(partnerKey, partnerIp, {"D"}, 1), at(0ms));
        sightings.noteToolRecord(toolRecord(partnerIp, false), at(0ms));
        QVERIFY(sightings.showingTheirDisplayWithoutPairTable(at(1000ms), within).contains(partnerKey));

        sightings.noteToolRecord(toolRecord(partnerIp, true), at(1000ms));
        QVERIFY(sightings.showingTheirDisplayWithoutPairTable(at(1000ms), within).isEmpty());
        sightings.noteToolRecord(toolRecord(partnerIp, false), at(2000ms));
        sightings.noteDevice(make(partnerKey, partnerIp, {"D"}, 0), at(2000ms));
        QVERIFY(sightings.showingTheirDisplayWithoutPairTable(at(2000ms), within).isEmpty());
        sightings.noteDevice(make(partnerKey, partnerIp, {"D"}, 1), at(3000ms));
        QVERIFY(sightings.showingTheirDisplayWithoutPairTable(at(3000ms), within).contains(partnerKey));

        sightings.setPartners({});
        QVERIFY(sightings.showingTheirDisplayWithoutPairTable(at(3000ms), within).isEmpty());
        sightings.setPartners({{partnerKey, partnerIp}});
        QVERIFY(sightings.showingTheirDisplayWithoutPairTable(at(3000ms), within).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestPartnerSightings)
#include "tst_partnersightings.moc"
