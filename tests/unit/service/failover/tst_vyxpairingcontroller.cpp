// The pairing derivation: the pair table of the pairing file, the multicast device list
// and whether the network is present and heartbeats are sent give the heartbeat lists,
// the heartbeat LED and the status announcements. Every player of the pair table is
// watched, heard or not; one not heard is taken to run in persistent display emulation.

#include "failoverbench.h"
#include "messagecapture.h"
#include "patience.h"
#include "programdirectory.h"
#include "vyxrecord.h"

#include "protocol/metatypes.h"
#include "settings/xmlreadwritecontrollerbase.h"

#include <QSignalSpy>
#include <QTest>

using vyxrecord::ipv4;
using vyxrecord::statuses;

namespace {

dataB::XMLReadWriteControllerbase *store()
{
    return dataB::XMLReadWriteControllerbase::Inst();
}

// Player n: key of 32 times the digit n, address 10.43.21.1n.
QByteArray key(int n)
{
    return QByteArray(32, char('0' + n));
}

QString address(int n)
{
    return QStringLiteral("10.43.21.1%1").arg(n);
}

ConfigVYXDetail player(int n, int mode = DISPLAY_MODE_PERSISTENT)
{
    return vyxrecord::make(key(n), ipv4(address(n)), {"D" + QByteArray::number(n)}, 1, mode);
}

// (player, its backup) pairs as the pairing file holds them.
using PairTable = QList<QPair<int, int>>;

// withAddresses: each player's address stored beside its key, as a configuration run leaves it.
QByteArray pairingFile(const PairTable &table, bool withAddresses = false)
{
    QByteArray xml = "<ConfiguredVYXKeysDetails>\n";
    for (const auto &[self, backup] : table) {
        xml += " <PairedVYXsDetailTag SelfVyxKey=\"" + key(self) + "\" PairedVYXKey=\"" + key(backup) + "\"";
        if (withAddresses)
            xml += " SelfVyxIp=\"" + address(self).toLatin1() + "\"";
        xml += "/>\n";
    }
    return xml + "</ConfiguredVYXKeysDetails>\n";
}

int playerOf(const QByteArray &k)
{
    return k.isEmpty() ? 0 : k.at(0) - '0';
}

// "p2 backed up by p1, status 1, 10.43.21.12" per watched entry.
QStringList describe(const QList<PairedInfoStruct> &list)
{
    QStringList lines;
    for (const PairedInfoStruct &e : list)
        lines << QStringLiteral("p%1 backed up by p%2, status %3, %4")
                     .arg(playerOf(e.selfKey()))
                     .arg(playerOf(e.pairedKey()))
                     .arg(e.status)
                     .arg(QHostAddress(e.ip).toString());
    return lines;
}

QStringList describe(const QList<int> &addresses)
{
    QStringList lines;
    for (const int ip : addresses)
        lines << QHostAddress(quint32(ip)).toString();
    return lines;
}

QList<int> colours(const QSignalSpy &spy)
{
    QList<int> values;
    for (const QList<QVariant> &arguments : spy)
        values << arguments.first().value<int>();
    return values;
}

} // namespace

class TestVYXPairingController : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<ProgramDirectory> dir;

    // This device is player 1.
    std::unique_ptr<FailoverBench> makeBench(const PairTable &table, const QList<ConfigVYXDetail> &devices,
                                             bool network, bool sending)
    {
        if (!table.isEmpty())
            dir->write(QStringLiteral("PairedInfoDetails.xml"), pairingFile(table));
        auto bench = std::make_unique<FailoverBench>(player(1));
        bench->setDevices(devices);
        bench->setNetworkPresent(network);
        bench->heartbeat().init(sending ? 1 : 0);
        return bench;
    }

private Q_SLOTS:
    void initTestCase() { protocol::registerMetaTypes(); }

    void init()
    {
        dir = std::make_unique<ProgramDirectory>();
        store()->setProgramDirectory(dir->path());
        store()->setPlayerFailOverValue(1);
        store()->setHardwareLEDSupportSetting(1);
        store()->setConfiguredVYXKeysInfoList({}); // a missing pairing file leaves the store's list as it was
    }

    void derivesListsLedAndAnnouncements_data()
    {
        QTest::addColumn<PairTable>("table");
        QTest::addColumn<QList<ConfigVYXDetail>>("devices"); // this device (player 1) first
        QTest::addColumn<bool>("network");
        QTest::addColumn<bool>("sending");
        QTest::addColumn<QStringList>("senders");   // handed over; empty: not handed over
        QTest::addColumn<QStringList>("monitored"); // watched afterwards
        QTest::addColumn<QList<int>>("leds");
        QTest::addColumn<QList<int>>("announced");

        const PairTable twoRing = {{1, 2}, {2, 1}};
        // Each player backed up by the one before it.
        const PairTable threeRing = {{1, 3}, {2, 1}, {3, 2}};
        const QList<ConfigVYXDetail> all3 = {player(1), player(2), player(3)};

        QTest::newRow("2-ring") << twoRing << QList{player(1), player(2)} << true << true << QStringList{address(2)}
                                << QStringList{"p2 backed up by p1, status 1, " + address(2)} << QList<int>{}
                                << QList<int>{};
        QTest::newRow("2-ring, partner in normal mode")
            << twoRing << QList{player(1), player(2, DISPLAY_MODE_NORMAL)} << true << true << QStringList{address(2)}
            << QStringList{} << QList<int>{LED_AMBER} << QList<int>{0};
        QTest::newRow("3-ring: every other player watched")
            << threeRing << all3 << true << true << QStringList{address(2), address(3)}
            << QStringList{"p2 backed up by p1, status 1, " + address(2), "p3 backed up by p2, status 1, " + address(3)}
            << QList<int>{} << QList<int>{};
        // Its stored address unknown (the file stores none): watched, but no heartbeats go to it.
        QTest::newRow("3-ring, own backup absent")
            << threeRing << QList{player(1), player(2)} << true << true << QStringList{address(2)}
            << QStringList{"p2 backed up by p1, status 1, " + address(2), "p3 backed up by p2, status 1, 0.0.0.0"}
            << QList<int>{LED_AMBER} << QList<int>{0};
        QTest::newRow("3-ring, a stranger on the LAN")
            << threeRing << QList{player(1), player(4), player(2), player(3)} << true << true
            << QStringList{address(2), address(3)}
            << QStringList{"p2 backed up by p1, status 1, " + address(2), "p3 backed up by p2, status 1, " + address(3)}
            << QList<int>{} << QList<int>{};
        QTest::newRow("own entry missing from the pair table")
            << PairTable{{2, 1}} << QList{player(1), player(2)} << true << true << QStringList{address(2)}
            << QStringList{"p2 backed up by p1, status 1, " + address(2)} << QList<int>{LED_AMBER} << QList<int>{0};
        QTest::newRow("every paired player absent")
            << threeRing << QList{player(1)} << true << true << QStringList{}
            << QStringList{"p2 backed up by p1, status 1, 0.0.0.0", "p3 backed up by p2, status 1, 0.0.0.0"}
            << QList<int>{LED_AMBER} << QList<int>{0};
        QTest::newRow("no network") << threeRing << all3 << false << true << QStringList{address(2), address(3)}
                                    << QStringList{"p2 backed up by p1, status 1, " + address(2),
                                                   "p3 backed up by p2, status 1, " + address(3)}
                                    << QList<int>{LED_RED} << QList<int>{};
        QTest::newRow("sending off, own backup absent")
            << threeRing << QList{player(1), player(2)} << true << false << QStringList{address(2)}
            << QStringList{"p2 backed up by p1, status 1, " + address(2), "p3 backed up by p2, status 1, 0.0.0.0"}
            << QList<int>{LED_RED} << QList<int>{0};
        QTest::newRow("not paired") << PairTable{} << all3 << true << true << QStringList{} << QStringList{}
                                    << QList<int>{} << QList<int>{};
    }

    void derivesListsLedAndAnnouncements()
    {
        QFETCH(PairTable, table);
        QFETCH(QList<ConfigVYXDetail>, devices);
        QFETCH(bool, network);
        QFETCH(bool, sending);
        QFETCH(QStringList, senders);
        QFETCH(QStringList, monitored);
        QFETCH(QList<int>, leds);
        QFETCH(QList<int>, announced);

        auto bench = makeBench(table, devices, network, sending);
        using HB = heartbeat::HeartBeatController;
        QSignalSpy senderLists(&bench->heartbeat(), &HB::notifyHeartBeatSenderIPlist);
        QSignalSpy monitorLists(&bench->heartbeat(), &HB::notifyHeartBeatMonitoringIPlist);
        QSignalSpy ledColours(&bench->heartbeat(), &HB::notifyWmiChangeLED_C_Color);

        bench->pairing().init();

        QCOMPARE(senderLists.isEmpty() ? QStringList() : describe(senderLists.last().first().value<QList<int>>()),
                 senders);
        QCOMPARE(monitorLists.isEmpty() ? QStringList() : describe(bench->heartbeat().getHeartBeatMonitoringIPlist()),
                 monitored);
        QCOMPARE(colours(ledColours), leds);
        const QList<PairedInfoStruct> records = bench->takeAnnouncements();
        QCOMPARE(statuses(records), announced);
        const auto ownEntry = std::find_if(table.cbegin(), table.cend(),
                                           [](const auto &pair) { return pair.first == 1; });
        for (const PairedInfoStruct &record : records) {
            QCOMPARE(record.ip, ipv4(address(1)));
            QCOMPARE(record.selfKey(), key(1));
            QCOMPARE(record.pairedKey(), ownEntry == table.cend() ? QByteArray() : key(ownEntry->second));
        }
        QCOMPARE(bench->pairing().getVyxInfoList().size(), devices.size());
    }

    // A stranger announces the silent partner's key from its own address in normal display
    // emulation: heartbeats go where the key is announced now (as to a partner with a new
    // lease), but the partner is watched as its stored address announced it, at that address.
    void watchesThePartnerAsItsStoredAddressAnnouncedIt()
    {
        ConfigVYXDetail impostor = player(2, DISPLAY_MODE_NORMAL);
        impostor.ip = ipv4(QStringLiteral("10.43.21.200"));
        auto bench = makeBench({{1, 2}, {2, 1}}, {player(1), impostor}, true, true);
        bench->setPartnerRecords({player(2)});
        QSignalSpy senderLists(&bench->heartbeat(), &heartbeat::HeartBeatController::notifyHeartBeatSenderIPlist);
        bench->pairing().init();
        QCOMPARE(describe(senderLists.last().first().value<QList<int>>()), QStringList{"10.43.21.200"});
        QCOMPARE(describe(bench->heartbeat().getHeartBeatMonitoringIPlist()),
                 QStringList{"p2 backed up by p1, status 1, " + address(2)});
        QVERIFY(bench->takeAnnouncements().isEmpty());
    }

    // The pair table's players go to the device list, each with the address stored for it
    // (none where the file holds none, or no IPv4 address).
    void handsThePlayersWithTheirStoredAddressesToTheDeviceList()
    {
        dir->write(QStringLiteral("PairedInfoDetails.xml"),
                   "<ConfiguredVYXKeysDetails>\n <PairedVYXsDetailTag SelfVyxKey=\"" + key(1) + "\" PairedVYXKey=\""
                       + key(3) + "\" SelfVyxIp=\"10.43.21.11\"/>\n <PairedVYXsDetailTag SelfVyxKey=\"" + key(2)
                       + "\" PairedVYXKey=\"" + key(1) + "\" SelfVyxIp=\"fe80::1\"/>\n</ConfiguredVYXKeysDetails>\n");
        FailoverBench bench(player(1));
        bench.pairing();
        QCOMPARE(bench.partners(), (QHash<QByteArray, quint32>{{key(1), ipv4(address(1))}, {key(2), 0}, {key(3), 0}}));
    }

    // An address learnt for a player of a pair table stored without addresses is stored (logged
    // once) and the table taken again with it: the device list gets it as a stored address. An
    // address stored already stays.
    void storesALearntAddressAndTakesThePairTableAgain()
    {
        dir->write(QStringLiteral("PairedInfoDetails.xml"), pairingFile({{1, 2}, {2, 1}}));
        FailoverBench bench(player(1));
        bench.pairing();
        QCOMPARE(bench.partners(), (QHash<QByteArray, quint32>{{key(1), 0}, {key(2), 0}}));

        MessageCapture log;
        bench.pairing().storeLearntAddress(key(2), ipv4(address(2)));
        QCOMPARE(bench.partners(), (QHash<QByteArray, quint32>{{key(1), 0}, {key(2), ipv4(address(2))}}));
        QCOMPARE(
            log.messages().filter(QStringLiteral("learnt")),
            QStringList{QStringLiteral("Address [10.43.21.12] of paired player [%1] learnt: it alone announced the "
                                       "player and sent its heartbeats for 60 s; stored in PairedInfoAddresses.xml")
                            .arg(QString::fromLatin1(key(2)))});
        QVERIFY(dir->read(QStringLiteral("PairedInfoAddresses.xml")).contains("SelfVyxIp=\"10.43.21.12\""));
        QCOMPARE(dir->read(QStringLiteral("PairedInfoDetails.xml")), pairingFile({{1, 2}, {2, 1}}));

        log.clear();
        bench.pairing().storeLearntAddress(key(2), ipv4(QStringLiteral("10.43.21.200")));
        QCOMPARE(bench.partners(), (QHash<QByteArray, quint32>{{key(1), 0}, {key(2), ipv4(address(2))}}));
        QVERIFY(log.messages().filter(QStringLiteral("learnt")).isEmpty());
    }

    // A partner the device list has not heard (since it started) is watched at its stored
    // address, and heartbeats go there; heard, it is watched as it announces itself.
    void watchesAPartnerNotHeardAtItsStoredAddress()
    {
        dir->write(QStringLiteral("PairedInfoDetails.xml"), pairingFile({{1, 2}, {2, 1}}, true));
        auto bench = makeBench({}, {player(1)}, true, true);
        QSignalSpy senderLists(&bench->heartbeat(), &heartbeat::HeartBeatController::notifyHeartBeatSenderIPlist);
        bench->pairing().init();
        QCOMPARE(describe(senderLists.last().first().value<QList<int>>()), QStringList{address(2)});
        QCOMPARE(describe(bench->heartbeat().getHeartBeatMonitoringIPlist()),
                 QStringList{"p2 backed up by p1, status 1, " + address(2)});

        bench->setDevices({player(1), player(2, DISPLAY_MODE_NORMAL)});
        bench->pairing().onVYXListChanged();
        QVERIFY(bench->heartbeat().getHeartBeatMonitoringIPlist().isEmpty());
    }

    // Right after the device list started, a player it has not heard yet is awaited: no LED and
    // no announcement for it until a silent partner would have been judged down; then it is
    // absent, and the derivation runs again by itself.
    void awaitsThePlayersWhenTheListStarts()
    {
        auto bench = makeBench({{1, 3}, {2, 1}, {3, 2}}, {player(1), player(2)}, true, true);
        QSignalSpy ledColours(&bench->heartbeat(), &heartbeat::HeartBeatController::notifyWmiChangeLED_C_Color);
        bench->pairing().awaitPartners();
        bench->pairing().init();
        bench->advance(playerfailover::VYXPairingController::awaitedFor - std::chrono::milliseconds(1));
        bench->pairing().CreatePairedInfo();
        QVERIFY(ledColours.isEmpty());
        QVERIFY(bench->takeAnnouncements().isEmpty());
        QCOMPARE(bench->heartbeat().getHeartBeatMonitoringIPlist().size(), 2);

        bench->advance(std::chrono::milliseconds(1));
        QTRY_COMPARE_WITH_TIMEOUT(colours(ledColours), QList<int>{LED_AMBER},
                                  int(playerfailover::VYXPairingController::awaitedFor.count())
                                      + patience::busyMachineMs);
        QCOMPARE(statuses(bench->takeAnnouncements()), QList<int>{0});
    }

    void withoutLedSupportNothingIsLit()
    {
        store()->setHardwareLEDSupportSetting(0);
        auto bench = makeBench({{1, 3}, {2, 1}, {3, 2}}, {player(1), player(2)}, true, true);
        QSignalSpy ledColours(&bench->heartbeat(), &heartbeat::HeartBeatController::notifyWmiChangeLED_C_Color);
        bench->pairing().init();
        QVERIFY(ledColours.isEmpty());
        QCOMPARE(statuses(bench->takeAnnouncements()), QList<int>{0});
    }

    void followsTheDeviceList()
    {
        dir->write(QStringLiteral("PairedInfoDetails.xml"), pairingFile({{1, 2}, {2, 1}}, true));
        auto bench = makeBench({}, {player(1)}, true, true);
        bench->pairing().init();
        bench->takeAnnouncements();
        QSignalSpy changed(&bench->pairing(), &playerfailover::VYXPairingController::notifyVYXListChanged);

        bench->setDevices({player(1), player(2)});
        bench->pairing().onVYXListChanged();
        QCOMPARE(changed.size(), 1);
        QCOMPARE(describe(bench->heartbeat().getHeartBeatMonitoringIPlist()),
                 QStringList{"p2 backed up by p1, status 1, " + address(2)});
        QCOMPARE(bench->pairing().getVyxInfoList().size(), 2);
        QVERIFY(bench->takeAnnouncements().isEmpty());

        // The partner gone from the list: still watched, and announced absent.
        bench->setDevices({player(1)});
        bench->pairing().onVYXListChanged();
        QCOMPARE(bench->heartbeat().getHeartBeatMonitoringIPlist().size(), 1);
        QCOMPARE(statuses(bench->takeAnnouncements()), QList<int>{0});
    }

    void deletingThePairingAnnouncesAliveAndEmptiesTheLists()
    {
        auto bench = makeBench({{1, 2}, {2, 1}}, {player(1), player(2)}, true, true);
        bench->pairing().init();
        QSignalSpy senderLists(&bench->heartbeat(), &heartbeat::HeartBeatController::notifyHeartBeatSenderIPlist);
        QSignalSpy ledColours(&bench->heartbeat(), &heartbeat::HeartBeatController::notifyWmiChangeLED_C_Color);

        bench->pairing().DeletePairedInfo();
        const QList<PairedInfoStruct> records = bench->takeAnnouncements();
        QCOMPARE(statuses(records), QList<int>{1});
        QCOMPARE(records.first().pairedKey(), key(2)); // the notification keeps its map
        QVERIFY(bench->heartbeat().getHeartBeatMonitoringIPlist().isEmpty());
        QCOMPARE(senderLists.size(), 1);
        QVERIFY(senderLists.first().first().value<QList<int>>().isEmpty());
        QVERIFY(dir->exists(QStringLiteral("PairedInfoDetails.xml")));

        // Without a pairing nothing is handed over, lit or announced.
        bench->pairing().CreatePairedInfo();
        QCOMPARE(senderLists.size(), 1);
        QVERIFY(bench->heartbeat().getHeartBeatMonitoringIPlist().isEmpty());
        QVERIFY(ledColours.isEmpty());
        QVERIFY(bench->takeAnnouncements().isEmpty());

        // A new pair table takes effect at the next derivation.
        bench->pairing().setConfiguredVYXPairingist({[] {
            PairedInfoStruct entry;
            entry.setSelfKey(key(2));
            entry.setPairedKey(key(1));
            return entry;
        }()});
        bench->pairing().CreatePairedInfo();
        QCOMPARE(describe(bench->heartbeat().getHeartBeatMonitoringIPlist()),
                 QStringList{"p2 backed up by p1, status 1, " + address(2)});
    }
};

QTEST_GUILESS_MAIN(TestVYXPairingController)
#include "tst_vyxpairingcontroller.moc"
