// Player failover switched on and off with the settings file, with a real multicast
// controller in the test's own network namespace: what the start does for each stored
// setting, and sequences of enable and disable requests.

#include "failoverbench.h"
#include "filesizelimit.h"
#include "messagecapture.h"
#include "multicastlink.h"
#include "privatenetwork.h"
#include "programdirectory.h"
#include "vyxrecord.h"

#include "failover/playerfailovercontroller.h"
#include "multicast/multicastmessagecontroller.h"
#include "protocol/metatypes.h"
#include "protocol/multicastannouncement.h"
#include "settings/xmlreadwritecontrollerbase.h"

#include <QTest>
#include <QUdpSocket>

#include <memory>

using playerfailover::PlayerFailoverController;
using vyxrecord::ipv4;

namespace {

dataB::XMLReadWriteControllerbase *store()
{
    return dataB::XMLReadWriteControllerbase::Inst();
}

const QByteArray ownKey = vyxrecord::keyA;
const QByteArray peerKey = vyxrecord::keyB;

QByteArray twoRing()
{
    return "<ConfiguredVYXKeysDetails>\n <PairedVYXsDetailTag SelfVyxKey=\"" + ownKey + "\" PairedVYXKey=\"" + peerKey
           + "\"/>\n <PairedVYXsDetailTag SelfVyxKey=\"" + peerKey + "\" PairedVYXKey=\"" + ownKey
           + "\"/>\n</ConfiguredVYXKeysDetails>\n";
}

// This device, the controllers around the failover controller, and a peer player
// that announces itself on the link.
struct Rig {
    explicit Rig(ProgramDirectory &dir) : bench(vyxrecord::make(ownKey, ipv4(multicastlink::firstAddress), {"X"}, 1))
    {
        store()->setProgramDirectory(dir.path());
        store()->readXML(XMLFileType::ADVANCED_SETTINGS);
        store()->setHardwareLEDSupportSetting(1);
        store()->setConfiguredVYXKeysInfoList({});

        multicast::MulticastMessageController::Sources sources;
        const ConfigVYXDetail own = vyxrecord::make(ownKey, ipv4(multicastlink::firstAddress), {"X"}, 1);
        sources.ownRecord = [own] { return own; };
        sources.localAddress = [] { return ipv4(multicastlink::firstAddress); };
        multicast = std::make_unique<multicast::MulticastMessageController>(sources);
        bench.setDeviceListSource([m = multicast.get()] { return m->getVyxList(); },
                                  [m = multicast.get()] { return m->getPartnerRecords(); });
        bench.setPartnersSink(
            [m = multicast.get()](const QHash<QByteArray, quint32> &partners) { m->setPartners(partners); });

        PlayerFailoverController::Parts parts;
        parts.multicast = multicast.get();
        parts.pairing = &bench.pairing();
        parts.heartbeat = &bench.heartbeat();
        parts.initializeSwitch = [this] { ++switches; };
        failover = std::make_unique<PlayerFailoverController>(parts);
        QObject::connect(failover.get(), &PlayerFailoverController::notifyClearMulticastList, multicast.get(),
                         &multicast::MulticastMessageController::clearMulticastList, Qt::AutoConnection);
        QVERIFY(peer.bind(QHostAddress(multicastlink::secondAddress), 0));
    }
    ~Rig()
    {
        failover.reset();
        bench.heartbeat().vyxIpRefresh();
        multicast.reset();
    }

    void peerAnnounces()
    {
        const ConfigVYXDetail record = vyxrecord::make(peerKey, ipv4(multicastlink::secondAddress), {"Y"}, 1);
        peer.writeDatagram(announcement::encodeSystemDetails(record), QHostAddress("239.255.43.21"), 45454);
    }

    // Announces again and again, as a peer does, until `done`: an announcement sent before
    // the receiver has joined the group is lost.
    template <typename Done>
    bool peerAnnouncesUntil(Done done)
    {
        return QTest::qWaitFor(
            [&] {
                peerAnnounces();
                return QTest::qWaitFor(done, 200);
            },
            20000);
    }

    bool watchesPeer()
    {
        const QList<PairedInfoStruct> list = bench.heartbeat().getHeartBeatMonitoringIPlist();
        return list.size() == 1 && list.first().selfKey() == peerKey && list.first().pairedKey() == ownKey;
    }

    FailoverBench bench;
    std::unique_ptr<multicast::MulticastMessageController> multicast;
    std::unique_ptr<PlayerFailoverController> failover;
    QUdpSocket peer;
    int switches = 0;
};

QByteArray storedValue(const ProgramDirectory &dir)
{
    const QByteArray xml = dir.read(QStringLiteral("Advanced.settings.xml"));
    const qsizetype at = xml.indexOf("PlayerFailOverValue=\"");
    return at < 0 ? QByteArray() : xml.mid(at + 21, 1);
}

} // namespace

class TestPlayerFailoverController : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<ProgramDirectory> dir;

    void storeSetting(int value)
    {
        dir->write(QStringLiteral("Advanced.settings.xml"),
                   QStringLiteral("<AdvancedSetting AlwaysShow=\"1\" EnableWDT=\"1\" TimeOutValue=\"300\" "
                                  "ApplicationPath=\"\" PlayerFailOverValue=\"%1\"/>")
                       .arg(value)
                       .toUtf8());
    }

    // The service started with the setting stored and a two-player ring configured.
    std::unique_ptr<Rig> startedWith(int stored)
    {
        storeSetting(stored);
        dir->write(QStringLiteral("PairedInfoDetails.xml"), twoRing());
        auto rig = std::make_unique<Rig>(*dir);
        rig->failover->init();
        return rig;
    }

private Q_SLOTS:
    void initTestCase()
    {
        protocol::registerMetaTypes();
        QString error;
        QVERIFY2(multicastlink::setUp(&error), qPrintable(error));
    }

    void init()
    {
        dir = std::make_unique<ProgramDirectory>();
        dir->installFactoryCopies({QStringLiteral("VyxPlayerFailover.xml")});
    }

    void startFollowsTheStoredSetting_data()
    {
        QTest::addColumn<int>("stored");
        QTest::newRow("failover off") << 0;
        QTest::newRow("failover on") << 1;
    }

    void startFollowsTheStoredSetting()
    {
        QFETCH(int, stored);
        MessageCapture log;
        const std::unique_ptr<Rig> started = startedWith(stored);
        Rig &rig = *started;
        QCOMPARE(rig.bench.heartbeat().isInitialised(), stored != 0);
        QCOMPARE(rig.bench.pairing().getCurrentVyx().keyText(), stored ? ownKey : QByteArray());
        QCOMPARE(log.contains(QStringLiteral("Player Failover is enabled")), stored != 0);

        // Announcements run either way; the pairing follows the device list.
        QVERIFY(rig.peerAnnouncesUntil([&] { return rig.bench.pairing().getVyxInfoList().size() == 1; }));
        QCOMPARE(rig.switches, 0);
    }

    void enableAndDisableSequences()
    {
        storeSetting(0);
        MessageCapture log;
        Rig rig(*dir);
        rig.failover->init();
        QVERIFY(!rig.bench.heartbeat().isInitialised());
        // Configured while failover was off: the pairing file is read when it is switched on.
        dir->write(QStringLiteral("PairedInfoDetails.xml"), twoRing());

        rig.failover->onPlayerFailoverSettingChange(1);
        QCOMPARE(storedValue(*dir), QByteArray("1"));
        QVERIFY(rig.bench.heartbeat().isInitialised());
        QVERIFY(rig.bench.heartbeat().getHeartBeatSendStatus());
        QCOMPARE(rig.switches, 1);
        const QList<ConfigVYXDetail> list = rig.multicast->getVyxList();
        QCOMPARE(list.size(), 1); // restarted as the own record
        QCOMPARE(list.first().keyText(), ownKey);
        QVERIFY(rig.peerAnnouncesUntil([&] { return rig.watchesPeer(); }));

        // Already on: nothing happens.
        rig.failover->onPlayerFailoverSettingChange(1);
        QCOMPARE(rig.switches, 1);
        QCOMPARE(log.messages().count(QStringLiteral("Player Failover enabled from Application")), 1);
        QVERIFY(rig.watchesPeer());

        // Off: stored, heartbeats stopped, lists emptied, status 1 announced; the
        // pairing file stays. A second request runs the whole sequence again.
        for (int round = 1; round <= 2; ++round) {
            rig.bench.takeAnnouncements();
            rig.failover->onPlayerFailoverSettingChange(0);
            QCOMPARE(storedValue(*dir), QByteArray("0"));
            QVERIFY(!rig.bench.heartbeat().isInitialised());
            QVERIFY(rig.bench.heartbeat().getHeartBeatMonitoringIPlist().isEmpty());
            const QList<PairedInfoStruct> announced = rig.bench.takeAnnouncements();
            QCOMPARE(announced.size(), 1);
            QCOMPARE(announced.first().status, int(HEARTBEAT_ALIVE));
            QCOMPARE(log.messages().count(QStringLiteral("Player Failover disabled from Application")), round);
        }
        QVERIFY(dir->exists(QStringLiteral("PairedInfoDetails.xml")));
        rig.peerAnnounces();
        QTest::qWait(500);
        QVERIFY(rig.bench.heartbeat().getHeartBeatMonitoringIPlist().isEmpty());

        // On again: monitoring starts afresh from the file and the next announcements.
        rig.failover->onPlayerFailoverSettingChange(1);
        QCOMPARE(storedValue(*dir), QByteArray("1"));
        QCOMPARE(rig.switches, 2);
        QVERIFY(rig.peerAnnouncesUntil([&] { return rig.watchesPeer(); }));
    }

    // A change the disk cannot take is not made: the file and memory keep the stored setting,
    // heartbeats go on (or stay off), and the answer says so with the setting that holds.
    void aChangeThatCannotBeStoredIsNotMade_data()
    {
        QTest::addColumn<int>("stored");
        QTest::newRow("disabling") << 1;
        QTest::newRow("enabling") << 0;
    }

    void aChangeThatCannotBeStoredIsNotMade()
    {
        QFETCH(int, stored);
        MessageCapture log;
        const std::unique_ptr<Rig> started = startedWith(stored);
        Rig &rig = *started;
        const QByteArray before = dir->read(QStringLiteral("Advanced.settings.xml"));

        PlayerFailoverSettingStatus answer;
        {
            const FileSizeLimit full(16);
            rig.failover->onPlayerFailoverSettingRequest(stored != 0 ? 0 : 1, answer);
        }
        QCOMPARE(answer.stored, 0);
        QCOMPARE(answer.value, stored);
        QCOMPARE(store()->getPlayerFailOverValue(), stored);
        QCOMPARE(dir->read(QStringLiteral("Advanced.settings.xml")), before);
        QCOMPARE(rig.bench.heartbeat().isInitialised(), stored != 0);
        QCOMPARE(rig.switches, 0);
        QVERIFY(log.contains(QStringLiteral("Player Failover change to %1 not stored: it stays %2")
                                 .arg(stored != 0 ? 0 : 1)
                                 .arg(stored != 0 ? QStringLiteral("enabled") : QStringLiteral("disabled"))));
        QVERIFY(!log.contains(QStringLiteral("Player Failover disabled from Application")));
        QVERIFY(!log.contains(QStringLiteral("Player Failover enabled from Application")));

        // With room again the same request is made and answered as stored.
        rig.failover->onPlayerFailoverSettingRequest(stored != 0 ? 0 : 1, answer);
        QCOMPARE(answer.stored, 1);
        QCOMPARE(answer.value, stored != 0 ? 0 : 1);
        QCOMPARE(storedValue(*dir), stored != 0 ? QByteArray("0") : QByteArray("1"));
    }
};

VESK_TEST_MAIN_IN_PRIVATE_NETWORK(TestPlayerFailoverController)
#include "tst_playerfailovercontroller.moc"
