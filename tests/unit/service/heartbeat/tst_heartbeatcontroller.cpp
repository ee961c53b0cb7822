// The heartbeat controller's judgement on a fake monotonic clock: a watched player is
// down at the first 2000 ms check more than 7 whole seconds after its last heartbeat (or
// after it was first watched), alive once heard; what follows for the player this device
// backs up (display switch, LED, status announcement), for others, and without a network
// or sending.

#include "failoverbench.h"
#include "messagecapture.h"
#include "patience.h"
#include "programdirectory.h"
#include "vyxrecord.h"

#include "protocol/metatypes.h"
#include "settings/xmlreadwritecontrollerbase.h"

#include <QMutex>
#include <QSignalSpy>
#include <QTest>

using namespace std::chrono_literals;
using vyxrecord::ipv4;
using vyxrecord::watched;

namespace {

const QByteArray ownKey = vyxrecord::keyA;
const QByteArray partnerKey = vyxrecord::keyB;
const QByteArray thirdKey = "00112233445566778899aabbccddeeff";

dataB::XMLReadWriteControllerbase *store()
{
    return dataB::XMLReadWriteControllerbase::Inst();
}

ConfigVYXDetail device(const QByteArray &key, const QString &ip, int mode = DISPLAY_MODE_PERSISTENT, int ports = 1)
{
    return vyxrecord::make(key, ipv4(ip), {"D-" + key.left(4)}, ports, mode);
}

// The controller's signals in the order they came, as short texts.
class Events : public QObject
{
public:
    explicit Events(heartbeat::HeartBeatController &controller)
    {
        using C = heartbeat::HeartBeatController;
        connect(&controller, &C::notifyVyxIsDown, this, [this](const QString &key) { add("down " + key.left(4)); });
        connect(&controller, &C::notifySwitchToPort1, this, [this] { add("port 1"); });
        connect(&controller, &C::notifyNetworkConnectionDown, this, [this] { add("network down"); });
        connect(&controller, &C::notifyWmiChangeLED_C_Color, this,
                [this](LED_COLOR color) { add(QStringLiteral("led %1").arg(int(color))); });
    }
    QStringList take()
    {
        QMutexLocker lock(&mutex);
        return std::exchange(events, {});
    }

private:
    void add(const QString &event)
    {
        QMutexLocker lock(&mutex);
        events << event;
    }
    QMutex mutex;
    QStringList events; // guarded by mutex
};

QList<int> statuses(const QList<PairedInfoStruct> &records)
{
    QList<int> values;
    for (const PairedInfoStruct &record : records)
        values << record.status;
    return values;
}

} // namespace

class TestHeartBeatController : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<ProgramDirectory> dir;
    const ConfigVYXDetail own = device(ownKey, "127.0.0.1");
    const ConfigVYXDetail partner = device(partnerKey, "10.43.21.2");

    // This device backs up the partner (and the partner this device), both in
    // persistent display emulation; the partner is watched from now on.
    std::unique_ptr<FailoverBench> watchingPartner(int portStatus = 1)
    {
        auto bench = std::make_unique<FailoverBench>(own);
        bench->setDevices({own, partner});
        bench->heartbeat().setPairedInfoMap({{partnerKey, ownKey}, {ownKey, partnerKey}});
        bench->heartbeat().init(portStatus);
        bench->heartbeat().setHeartBeatMonitoringIPlist({watched(partner, ownKey)});
        return bench;
    }

    const ConfigVYXDetail third = device(thirdKey, "10.43.21.3");

    // A ring of three: this device backs up the partner, the third player backs up this one
    // and the partner the third; this device watches both from now on.
    std::unique_ptr<FailoverBench> ringOfThree()
    {
        auto bench = std::make_unique<FailoverBench>(own);
        bench->setDevices({own, partner, third});
        bench->heartbeat().setPairedInfoMap({{partnerKey, ownKey}, {ownKey, thirdKey}, {thirdKey, partnerKey}});
        bench->heartbeat().init(1);
        bench->heartbeat().setHeartBeatMonitoringIPlist({watched(partner, ownKey), watched(third, partnerKey)});
        return bench;
    }

    static void check(FailoverBench &bench)
    {
        bench.advance(2000ms);
        bench.heartbeat().checkVYXLive();
    }

    void heartbeatFromPartner(FailoverBench &bench)
    {
        bench.heartbeat().onHeartBeatMessageReceived(QString::fromLatin1(partnerKey), partner.ip);
    }

    static int partnerStatus(FailoverBench &bench)
    {
        const QList<PairedInfoStruct> list = bench.heartbeat().getHeartBeatMonitoringIPlist();
        return list.size() == 1 ? list.first().status : -1;
    }

    // The status of the watched player with the key; -1 when it is not watched.
    static int partnerStatus(FailoverBench &bench, const QByteArray &key)
    {
        for (const PairedInfoStruct &entry : bench.heartbeat().getHeartBeatMonitoringIPlist()) {
            if (entry.selfKey() == key)
                return entry.status;
        }
        return -1;
    }

private Q_SLOTS:
    void initTestCase() { protocol::registerMetaTypes(); }

    void init()
    {
        dir = std::make_unique<ProgramDirectory>();
        store()->setProgramDirectory(dir->path());
        store()->setPlayerFailOverValue(1);
        store()->setHardwareLEDSupportSetting(1);
    }

    void sendingNeedsFailoverAndTheFirstPort_data()
    {
        QTest::addColumn<int>("failover");
        QTest::addColumn<int>("portStatus");
        QTest::addColumn<bool>("sending");
        QTest::newRow("no port") << 1 << 0 << false;
        QTest::newRow("first port") << 1 << 1 << true;
        QTest::newRow("second port only") << 1 << 2 << false;
        QTest::newRow("both ports") << 1 << 3 << true;
        QTest::newRow("failover off") << 0 << 3 << false;
    }

    void sendingNeedsFailoverAndTheFirstPort()
    {
        QFETCH(int, failover);
        QFETCH(int, portStatus);
        QFETCH(bool, sending);
        store()->setPlayerFailOverValue(failover);
        FailoverBench bench(own);
        QVERIFY(!bench.heartbeat().getHeartBeatSendStatus()); // no sender before init
        bench.heartbeat().init(portStatus);
        QCOMPARE(bench.heartbeat().getHeartBeatSendStatus(), sending);
        bench.heartbeat().setHeartBeatSendStatus(!sending);
        QCOMPARE(bench.heartbeat().getHeartBeatSendStatus(), !sending);
        bench.heartbeat().vyxIpRefresh();
        QVERIFY(!bench.heartbeat().getHeartBeatSendStatus());
    }

    void downAtTheFirstCheckMoreThanSevenWholeSecondsAfterTheLastHeartbeat_data()
    {
        QTest::addColumn<int>("heardAtMs");    // within its second
        QTest::addColumn<int>("firstCheckMs"); // after the heartbeat; then every 2000 ms
        QTest::addColumn<int>("downAtCheck");
        // Named by the time from the heartbeat to the down verdict.
        QTest::newRow("8.0 s, checks on its second") << 0 << 2000 << 4;
        QTest::newRow("9.0 s, checks on the odd seconds") << 0 << 1000 << 5;
        QTest::newRow("7.1 s, heard late in its second") << 900 << 1100 << 4;
        QTest::newRow("9.8 s, heard early in its second") << 100 << 1800 << 5;
    }

    void downAtTheFirstCheckMoreThanSevenWholeSecondsAfterTheLastHeartbeat()
    {
        QFETCH(int, heardAtMs);
        QFETCH(int, firstCheckMs);
        QFETCH(int, downAtCheck);
        auto bench = watchingPartner();
        Events events(bench->heartbeat());
        bench->advance(std::chrono::milliseconds(heardAtMs));
        heartbeatFromPartner(*bench);
        bench->advance(std::chrono::milliseconds(firstCheckMs - 2000));
        for (int i = 1; i < downAtCheck; ++i) {
            check(*bench);
            QCOMPARE(partnerStatus(*bench), int(HEARTBEAT_ALIVE));
        }
        QVERIFY(!events.take().contains("down " + partnerKey.left(4)));
        check(*bench);
        QCOMPARE(partnerStatus(*bench), int(HEARTBEAT_DOWN));
        QCOMPARE(events.take(), (QStringList{"down " + partnerKey.left(4), "led 2"}));
    }

    void switchesOncePerOutageAndBackWhenHeartbeatsReturn()
    {
        auto bench = watchingPartner();
        Events events(bench->heartbeat());

        // A partner watched but not heard yet is not judged: nothing is lit, switched or announced.
        check(*bench);
        QCOMPARE(events.take(), QStringList{});
        QVERIFY(bench->takeAnnouncements().isEmpty());
        // Its first heartbeat: alive, and the first port asked for once after the start,
        // though nothing was switched.
        heartbeatFromPartner(*bench);
        check(*bench);
        QCOMPARE(events.take(), (QStringList{"led 1", "port 1"}));
        QCOMPARE(statuses(bench->takeAnnouncements()), QList<int>{1});
        check(*bench);
        QCOMPARE(events.take(), QStringList{"led 1"});
        QCOMPARE(statuses(bench->takeAnnouncements()), QList<int>{1});

        // Silent: one switch per outage, the down status announced at every check.
        for (int i = 0; i < 2; ++i)
            check(*bench);
        QCOMPARE(events.take(), (QStringList{"led 1", "down " + partnerKey.left(4), "led 2"}));
        const QList<PairedInfoStruct> down = bench->takeAnnouncements();
        QCOMPARE(statuses(down), (QList<int>{1, 0}));
        QCOMPARE(down.last().ip, own.ip);
        QCOMPARE(down.last().selfKey(), ownKey);
        QCOMPARE(down.last().pairedKey(), QByteArray()); // the notification was given no pairing map
        for (int i = 0; i < 3; ++i)
            check(*bench);
        QCOMPARE(events.take(), (QStringList{"led 2", "led 2", "led 2"}));
        QCOMPARE(statuses(bench->takeAnnouncements()), (QList<int>{0, 0, 0}));

        // Back: the first port again, once; a later outage switches again.
        heartbeatFromPartner(*bench);
        check(*bench);
        QCOMPARE(partnerStatus(*bench), int(HEARTBEAT_ALIVE));
        QCOMPARE(events.take(), (QStringList{"led 1", "port 1"}));
        QCOMPARE(statuses(bench->takeAnnouncements()), QList<int>{1});
        for (int i = 0; i < 3; ++i)
            check(*bench);
        QCOMPARE(events.take(), (QStringList{"led 1", "led 1", "down " + partnerKey.left(4), "led 2"}));
    }

    // This device itself was stopped (SIGSTOP) for 15 s: the partner's heartbeats of that
    // time wait in the receiver. The check that runs first on resume calls no one down;
    // one heartbeat period later the partner is judged on what arrived.
    void aJudgeResumedAfterAGapWaitsOneHeartbeatPeriod_data()
    {
        QTest::addColumn<bool>("heardAfterResume");
        QTest::addColumn<QStringList>("twoChecksLater"); // events of the two checks after the resume
        QTest::addColumn<QStringList>("threeChecksLater");
        QTest::newRow("the partner's heartbeats arrive: nothing is taken")
            << true << QStringList{"led 1", "led 1"} << QStringList{"led 1"};
        QTest::newRow("the partner stays silent: down after one period")
            << false << QStringList{"down " + partnerKey.left(4), "led 2"} << QStringList{"led 2"};
    }

    void aJudgeResumedAfterAGapWaitsOneHeartbeatPeriod()
    {
        QFETCH(bool, heardAfterResume);
        QFETCH(QStringList, twoChecksLater);
        QFETCH(QStringList, threeChecksLater);
        auto bench = watchingPartner();
        Events events(bench->heartbeat());
        heartbeatFromPartner(*bench);
        check(*bench);
        QCOMPARE(events.take(), (QStringList{"led 1", "port 1"}));

        bench->advance(15000ms);
        MessageCapture log;
        bench->heartbeat().checkVYXLive();
        QCOMPARE(events.take(), QStringList());
        QCOMPARE(partnerStatus(*bench), int(HEARTBEAT_ALIVE));
        QVERIFY(log.contains(
            QStringLiteral("Heartbeat checks resumed after 15000 ms: no player is judged down for the next 2000 ms")));
        if (heardAfterResume)
            heartbeatFromPartner(*bench);
        check(*bench); // exactly one period after the resume: still the receiver's
        check(*bench);
        QCOMPARE(events.take(), twoChecksLater);
        check(*bench);
        QCOMPARE(events.take(), threeChecksLater);
    }

    // A new own address restarts the monitoring. A partner alive until then may have got a new
    // address at the same moment, and its heartbeats reach this device only once its list
    // follows this device's move: it counts as heard for that time (4 s) on top of the 7 s. A
    // partner silent already is judged as one newly watched.
    void aNewOwnAddressGivesAPartnerAliveTheTimeToFollow_data()
    {
        QTest::addColumn<bool>("aliveBefore");
        QTest::addColumn<int>("downAtCheck"); // after the restart, checks 2000 ms apart
        QTest::newRow("alive before: down after 4 s more") << true << 6;
        QTest::newRow("silent before: down as one newly watched") << false << 4;
    }

    void aNewOwnAddressGivesAPartnerAliveTheTimeToFollow()
    {
        QFETCH(bool, aliveBefore);
        QFETCH(int, downAtCheck);
        auto bench = watchingPartner();
        if (aliveBefore)
            heartbeatFromPartner(*bench);
        else
            bench->advance(10000ms);
        check(*bench);
        Events events(bench->heartbeat());

        bench->heartbeat().restartOnNewAddress(1);
        bench->heartbeat().setHeartBeatMonitoringIPlist({watched(partner, ownKey)});
        for (int i = 1; i < downAtCheck; ++i) {
            check(*bench);
            QVERIFY2(!events.take().contains("down " + partnerKey.left(4)), qPrintable(QString::number(i)));
        }
        check(*bench);
        QVERIFY(events.take().contains("down " + partnerKey.left(4)));
    }

    // In a ring of three this device also watches a player it does not back up: that one
    // being alive does not give back a display taken over for the partner.
    void aTakeOverStaysWhileAnotherWatchedPlayerIsAlive()
    {
        auto ring = ringOfThree();
        FailoverBench &bench = *ring;
        Events events(bench.heartbeat());
        const auto thirdHeard = [&] { bench.heartbeat().onHeartBeatMessageReceived(thirdKey, third.ip); };

        thirdHeard();
        heartbeatFromPartner(bench);
        check(bench);
        QCOMPARE(events.take().count("port 1"), 1);
        QStringList silent;
        for (int i = 0; i < 4; ++i) {
            thirdHeard();
            check(bench);
            silent << events.take();
        }
        QVERIFY2(silent.contains("down " + partnerKey.left(4)), qPrintable(silent.join(", ")));
        QVERIFY2(!silent.contains("port 1"), qPrintable(silent.join(", ")));
        for (int i = 0; i < 3; ++i) {
            thirdHeard();
            check(bench);
            QVERIFY(!events.take().contains("port 1"));
        }
        heartbeatFromPartner(bench);
        check(bench);
        QCOMPARE(events.take().count("port 1"), 1);
    }

    // After a power cut in a ring of three the partner stays dead and the third player starts
    // later: its first heartbeats give back nothing, the partner stays covered until it is heard.
    void aDeadPartnerStaysCoveredWhenAnotherWatchedPlayerIsFirstHeard()
    {
        auto ring = ringOfThree();
        FailoverBench &bench = *ring;
        Events events(bench.heartbeat());

        QStringList silent;
        for (int i = 0; i < 5; ++i) {
            check(bench);
            silent << events.take();
        }
        QCOMPARE(silent.count("down " + partnerKey.left(4)), 1);
        QVERIFY2(!silent.contains("port 1"), qPrintable(silent.join(", ")));
        for (int i = 0; i < 6; ++i) {
            bench.heartbeat().onHeartBeatMessageReceived(thirdKey, third.ip);
            check(bench);
            const QStringList seen = events.take();
            QVERIFY2(!seen.contains("port 1") && !seen.contains("down " + partnerKey.left(4)),
                     qPrintable(seen.join(", ")));
        }
        QCOMPARE(partnerStatus(bench, partnerKey), int(HEARTBEAT_DOWN));
        heartbeatFromPartner(bench);
        check(bench);
        QCOMPARE(events.take().count("port 1"), 1);
    }

    // A partner whose stored address announces it with its display runs: lost heartbeats alone
    // do not call it down, whether it was heard before or never (unicast blocked from the start).
    // Silent on both, it is covered within the verdict's bound; announcing again, it gets its
    // display back.
    void aPartnerAnnouncingItselfIsNotDownOnLostHeartbeats_data()
    {
        QTest::addColumn<bool>("heardFirst");
        QTest::newRow("heard, then its heartbeats lost") << true;
        QTest::newRow("its heartbeats never arrive") << false;
    }

    void aPartnerAnnouncingItselfIsNotDownOnLostHeartbeats()
    {
        QFETCH(bool, heardFirst);
        auto bench = watchingPartner();
        Events events(bench->heartbeat());
        bench->setAnnouncing({partnerKey});
        if (heardFirst)
            heartbeatFromPartner(*bench);
        QStringList seen;
        for (int i = 0; i < 10; ++i) {
            check(*bench);
            seen << events.take();
        }
        QVERIFY2(!seen.contains("down " + partnerKey.left(4)), qPrintable(seen.join(", ")));
        QCOMPARE(partnerStatus(*bench), int(HEARTBEAT_ALIVE));
        QCOMPARE(seen.last(), QStringLiteral("led 1"));

        bench->setAnnouncing({});
        check(*bench);
        QCOMPARE(events.take(), (QStringList{"down " + partnerKey.left(4), "led 2"}));
        QCOMPARE(partnerStatus(*bench), int(HEARTBEAT_DOWN));

        // Without a heartbeat for longer than announcements stretch the verdict: announcing again
        // brings no display back, a heartbeat does.
        bench->setAnnouncing({partnerKey});
        check(*bench);
        QCOMPARE(partnerStatus(*bench), int(HEARTBEAT_DOWN));
        events.take();
        heartbeatFromPartner(*bench);
        check(*bench);
        QCOMPARE(events.take(), (QStringList{"led 1", "port 1"}));
        QCOMPARE(partnerStatus(*bench), int(HEARTBEAT_ALIVE));
    }

    // A partner whose failover was switched off announces itself but sends no heartbeats at
    // all: its backup takes its display over, later than after the 7-s rule.
    void aPartnerAnnouncingItselfWithoutHeartbeatsIsDownInTheEnd()
    {
        auto bench = watchingPartner();
        Events events(bench->heartbeat());
        bench->setAnnouncing({partnerKey});
        heartbeatFromPartner(*bench);
        QStringList seen;
        for (int i = 0; i < 12; ++i) {
            check(*bench);
            seen << events.take();
        }
        QVERIFY2(seen.contains("down " + partnerKey.left(4)), qPrintable(seen.join(", ")));
        QCOMPARE(partnerStatus(*bench), int(HEARTBEAT_DOWN));
    }

    // A partner that holds no pair table sends no heartbeats: while it shows its own display
    // it is up all the same and gets back a display that was taken over for it; once it is
    // silent there too, it is covered again.
    void aPartnerWithoutAPairTableShowingItsDisplayIsUp()
    {
        auto bench = watchingPartner();
        Events events(bench->heartbeat());
        heartbeatFromPartner(*bench);
        check(*bench);
        events.take();
        for (int i = 0; i < 4; ++i)
            check(*bench);
        QVERIFY(events.take().contains("down " + partnerKey.left(4)));
        QCOMPARE(partnerStatus(*bench), int(HEARTBEAT_DOWN));

        bench->setUpWithoutPairTable({partnerKey});
        check(*bench);
        QCOMPARE(partnerStatus(*bench), int(HEARTBEAT_ALIVE));
        QCOMPARE(events.take(), (QStringList{"led 1", "port 1"}));
        QCOMPARE(statuses(bench->takeAnnouncements()).last(), 1);
        for (int i = 0; i < 5; ++i)
            check(*bench);
        QCOMPARE(events.take(), (QStringList(5, "led 1")));

        bench->setUpWithoutPairTable({});
        check(*bench);
        QCOMPARE(partnerStatus(*bench), int(HEARTBEAT_DOWN));
        QCOMPARE(events.take(), (QStringList{"down " + partnerKey.left(4), "led 2"}));
    }

    // The backup covers its partner, and then the partner's record stops asking for cover (it
    // announced itself showing its own display, so the pairing leaves it out of the list) or
    // the pair table goes: the display goes back, since no check judges that partner again.
    void aPartnerNoLongerWatchedGetsItsDisplayBack_data()
    {
        QTest::addColumn<bool>("covered");
        QTest::addColumn<bool>("wholeListEmptied");
        QTest::addColumn<QStringList>("events");
        QTest::newRow("covered, left out of the list") << true << false << QStringList{"port 1"};
        QTest::newRow("covered, list emptied") << true << true << QStringList{"port 1"};
        QTest::newRow("alive, left out of the list") << false << false << QStringList{};
    }

    void aPartnerNoLongerWatchedGetsItsDisplayBack()
    {
        QFETCH(bool, covered);
        QFETCH(bool, wholeListEmptied);
        QFETCH(QStringList, events);
        auto bench = watchingPartner();
        Events seen(bench->heartbeat());
        heartbeatFromPartner(*bench);
        check(*bench);
        for (int i = 0; covered && i < 4; ++i)
            check(*bench);
        QCOMPARE(seen.take().contains("down " + partnerKey.left(4)), covered);

        const ConfigVYXDetail third = device(thirdKey, "10.43.21.3");
        bench->heartbeat().setHeartBeatMonitoringIPlist(wholeListEmptied ? QList<PairedInfoStruct>{}
                                                                         : QList{watched(third, partnerKey)});
        QCOMPARE(seen.take(), events);
        // Given back once: watched afresh and alive, it is not switched again.
        bench->heartbeat().setHeartBeatMonitoringIPlist({watched(partner, ownKey)});
        heartbeatFromPartner(*bench);
        check(*bench);
        QVERIFY(!seen.take().contains("port 1"));
    }

    void firstPortMissingAnnouncesAlive()
    {
        ConfigVYXDetail withoutFirstPort = own;
        withoutFirstPort.portsConnected = 2;
        auto bench = watchingPartner();
        bench->setOwn(withoutFirstPort);
        for (int i = 0; i < 4; ++i)
            check(*bench);
        QCOMPARE(partnerStatus(*bench), int(HEARTBEAT_DOWN));
        QCOMPARE(statuses(bench->takeAnnouncements()), QList<int>{1});
    }

    // The mode that counts is the one the partner announced from its stored address; another
    // host may announce its key from its own address while it is silent, in another mode. A
    // partner that has announced nothing since the list started is taken to be as the
    // configuration run left it: in persistent display emulation.
    void actsOnlyForThePlayerItBacksUpInPersistentMode_data()
    {
        QTest::addColumn<QByteArray>("backup");
        QTest::addColumn<int>("mode");         // as the partner announced it
        QTest::addColumn<int>("strangerMode"); // announced under its key by a stranger; 0 none
        QTest::addColumn<QStringList>("atDown");
        QTest::addColumn<QList<int>>("announced");
        QTest::newRow("backed up here, persistent")
            << ownKey << int(DISPLAY_MODE_PERSISTENT) << 0 << QStringList{"down " + partnerKey.left(4), "led 2"}
            << QList<int>{0};
        QTest::newRow("backed up here, normal mode")
            << ownKey << int(DISPLAY_MODE_NORMAL) << 0 << QStringList{} << QList<int>{};
        QTest::newRow("backed up here, nothing announced")
            << ownKey << int(DISPLAY_MODE_UNKNOWN) << 0 << QStringList{"down " + partnerKey.left(4), "led 2"}
            << QList<int>{0};
        QTest::newRow("backed up by another player")
            << thirdKey << int(DISPLAY_MODE_PERSISTENT) << 0 << QStringList{} << QList<int>{};
        QTest::newRow("persistent, a stranger in normal mode under its key")
            << ownKey << int(DISPLAY_MODE_PERSISTENT) << int(DISPLAY_MODE_NORMAL)
            << QStringList{"down " + partnerKey.left(4), "led 2"} << QList<int>{0};
        QTest::newRow("normal mode, a stranger in persistent mode under its key")
            << ownKey << int(DISPLAY_MODE_NORMAL) << int(DISPLAY_MODE_PERSISTENT) << QStringList{} << QList<int>{};
    }

    void actsOnlyForThePlayerItBacksUpInPersistentMode()
    {
        QFETCH(QByteArray, backup);
        QFETCH(int, mode);
        QFETCH(int, strangerMode);
        QFETCH(QStringList, atDown);
        QFETCH(QList<int>, announced);
        FailoverBench bench(own);
        const ConfigVYXDetail watchedDevice = device(partnerKey, "10.43.21.2", mode);
        bench.setDevices({own, strangerMode == 0 ? watchedDevice : device(partnerKey, "10.43.21.200", strangerMode)});
        bench.setPartnerRecords({watchedDevice});
        bench.heartbeat().setPairedInfoMap({{partnerKey, backup}});
        bench.heartbeat().init(1);
        bench.heartbeat().setHeartBeatMonitoringIPlist({watched(watchedDevice, backup)});
        Events events(bench.heartbeat());
        for (int i = 0; i < 3; ++i)
            check(bench);
        events.take();
        check(bench);
        QCOMPARE(partnerStatus(bench), int(HEARTBEAT_DOWN)); // the list shows it in every case
        QCOMPARE(events.take(), atDown);
        QCOMPARE(statuses(bench.takeAnnouncements()), announced);
    }

    void overdueWithoutNetworkOrSendingTurnsTheLedRed_data()
    {
        QTest::addColumn<bool>("network");
        QTest::addColumn<int>("portStatus");
        QTest::newRow("no network") << false << 1;
        QTest::newRow("sending off, first port disconnected") << true << 0;
    }

    void overdueWithoutNetworkOrSendingTurnsTheLedRed()
    {
        QFETCH(bool, network);
        QFETCH(int, portStatus);
        auto bench = watchingPartner(portStatus);
        bench->setNetworkPresent(network);
        Events events(bench->heartbeat());
        for (int i = 0; i < 3; ++i)
            check(*bench);
        events.take();
        bench->takeAnnouncements();

        check(*bench);
        QCOMPARE(events.take(), (QStringList{"led 3", "network down"}));
        QCOMPARE(partnerStatus(*bench), int(HEARTBEAT_ALIVE));
        // Judged again 8 s later, not at every check, and never switched or announced: what
        // this device could not hear is no sign of life either.
        for (int i = 0; i < 3; ++i)
            check(*bench);
        QCOMPARE(events.take(), QStringList{});
        check(*bench);
        QCOMPARE(events.take(), (QStringList{"led 3", "network down"}));
        QVERIFY(bench->takeAnnouncements().isEmpty());
    }

    // A partner down for 22 minutes: the lines of its verdict, due at every check, come once,
    // then a summary every 10 minutes and the rest when it is heard again; the next outage,
    // or this player losing its network meanwhile, is logged in full.
    void theLinesOfAVerdictThatLastsComeOnceThenASummary()
    {
        auto bench = watchingPartner();
        Events events(bench->heartbeat());
        heartbeatFromPartner(*bench);
        check(*bench);
        MessageCapture log;
        // The receiver thread started by init logs once, whenever it runs.
        const auto lines = [&log] { return log.messagesWithout(QStringLiteral(" createHeartBeatReceiver")); };
        const QStringList downLines{" heartBeat not recevied from :" + QString::fromLatin1(partnerKey),
                                    "paired device found " + QString::fromLatin1(partnerKey),
                                    " ID Matched for  " + QString::fromLatin1(partnerKey),
                                    QStringLiteral("vyxList[j].ip emulation10.43.21.2")};
        const QString down = QStringLiteral("VYX [10.43.21.2] down, switching the display");
        const QString summary = "Left out the lines of %1 more down verdicts on [" + QString::fromLatin1(partnerKey)
                                + "] in the last %2 s";
        for (int i = 0; i < 3 + 660; ++i) // down at the fourth check after the heartbeat, then 22 minutes
            check(*bench);
        heartbeatFromPartner(*bench);
        check(*bench);
        QCOMPARE(lines(),
                 (downLines
                  + QStringList{down, summary.arg(300).arg(600), summary.arg(300).arg(600), summary.arg(60).arg(122)}));
        // Every verdict still acts: one switch, LED C amber at each check.
        const QStringList acts = events.take();
        QCOMPARE(acts.count("down " + partnerKey.left(4)), 1);
        QCOMPARE(acts.count("led 2"), 661);

        log.clear();
        for (int i = 0; i < 4 + 10; ++i) // down again, for 24 s
            check(*bench);
        bench->setNetworkPresent(false);
        for (int i = 0; i < 40; ++i) // judged every 8 s without a network
            check(*bench);
        bench->setNetworkPresent(true);
        for (int i = 0; i < 4; ++i)
            check(*bench);
        QCOMPARE(lines(), (downLines + QStringList{down, summary.arg(11).arg(24)}
                           + QStringList{" heartBeat not recevied from :" + QString::fromLatin1(partnerKey),
                                         QStringLiteral("VYX is not present in the network"),
                                         QStringLiteral("LED C:: emitting RED from heartbeat ")}
                           + QStringList{"Left out the lines of 9 more verdicts without a network on ["
                                         + QString::fromLatin1(partnerKey) + "] in the last 80 s"}
                           + downLines));
    }

    void heartbeatCountsOnlyFromTheAddressTheListHolds_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("source");
        QTest::addColumn<bool>("counts");
        QTest::addColumn<bool>("logged");
        QTest::newRow("the partner from its address")
            << QString::fromLatin1(partnerKey) << "10.43.21.2" << true << false;
        QTest::newRow("its key from another address")
            << QString::fromLatin1(partnerKey) << "10.43.21.99" << false << true;
        QTest::newRow("its key from this device") << QString::fromLatin1(partnerKey) << "127.0.0.1" << false << true;
        QTest::newRow("a key nobody watches") << QString::fromLatin1(thirdKey) << "10.43.21.2" << false << false;
    }

    void heartbeatCountsOnlyFromTheAddressTheListHolds()
    {
        QFETCH(QString, key);
        QFETCH(QString, source);
        QFETCH(bool, counts);
        QFETCH(bool, logged);
        auto bench = watchingPartner();
        bench->advance(6000ms);
        if (logged)
            QTest::ignoreMessage(QtWarningMsg,
                                 qPrintable(QStringLiteral("Heartbeat of [%1] came from [%2], not from the address "
                                                           "the player announces [10.43.21.2]; dropped")
                                                .arg(key, source)));
        bench->heartbeat().onHeartBeatMessageReceived(key, ipv4(source));
        check(*bench); // 8 s after it was first watched
        QCOMPARE(partnerStatus(*bench), counts ? int(HEARTBEAT_ALIVE) : int(HEARTBEAT_DOWN));
    }

    // The device list has not heard the partner (since it started): its stored address speaks
    // for it; with no address stored, nobody does.
    void heartbeatOfAPartnerTheListDoesNotHold_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("source");
        QTest::addColumn<bool>("counts");
        QTest::newRow("from its stored address") << "10.43.21.2"
                                                 << "10.43.21.2" << true;
        QTest::newRow("from another address") << "10.43.21.2"
                                              << "10.43.21.99" << false;
        QTest::newRow("no address stored") << "0.0.0.0"
                                           << "10.43.21.2" << false;
    }

    void heartbeatOfAPartnerTheListDoesNotHold()
    {
        QFETCH(QString, stored);
        QFETCH(QString, source);
        QFETCH(bool, counts);
        auto bench = watchingPartner();
        bench->setDevices({own});
        ConfigVYXDetail unheard;
        unheard.setKey(partnerKey);
        unheard.ip = ipv4(stored);
        bench->setPartnerRecords({unheard});
        bench->advance(6000ms);
        if (!counts)
            QTest::ignoreMessage(QtWarningMsg,
                                 qPrintable(QStringLiteral("Heartbeat of [%1] came from [%2], not from the address "
                                                           "the player announces [%3]; dropped")
                                                .arg(QString::fromLatin1(partnerKey), source,
                                                     unheard.ip == 0 ? QStringLiteral("none") : stored)));
        bench->heartbeat().onHeartBeatMessageReceived(QString::fromLatin1(partnerKey), ipv4(source));
        check(*bench);
        QCOMPARE(partnerStatus(*bench), counts ? int(HEARTBEAT_ALIVE) : int(HEARTBEAT_DOWN));
    }

    // A backup that covers its partner and loses its own network: it cannot judge, so the partner
    // is neither given back nor switched again; heard again, it is given back.
    void aCoveredPartnerStaysCoveredWhileThisPlayerHasNoNetwork()
    {
        auto bench = watchingPartner();
        Events events(bench->heartbeat());
        for (int i = 0; i < 5; ++i)
            check(*bench);
        QVERIFY(events.take().contains("down " + partnerKey.left(4)));

        bench->setNetworkPresent(false);
        QStringList withoutNetwork;
        for (int i = 0; i < 8; ++i) {
            check(*bench);
            withoutNetwork << events.take();
        }
        QCOMPARE(withoutNetwork.count("network down"), 2);
        QVERIFY2(!withoutNetwork.contains("port 1"), qPrintable(withoutNetwork.join(", ")));

        bench->setNetworkPresent(true);
        QStringList back;
        for (int i = 0; i < 4; ++i) {
            check(*bench);
            back << events.take();
        }
        QVERIFY2(!back.contains("port 1") && !back.contains("down " + partnerKey.left(4)), qPrintable(back.join(", ")));
        heartbeatFromPartner(*bench);
        check(*bench);
        QVERIFY(events.take().contains("port 1"));
    }

    void monitorListKeepsWatchedEntriesAndDropsTheOthers()
    {
        FailoverBench bench(own);
        const ConfigVYXDetail third = device(thirdKey, "10.43.21.3");
        bench.setDevices({own, partner, third});
        bench.heartbeat().setPairedInfoMap({{partnerKey, ownKey}});
        bench.heartbeat().init(1);
        QSignalSpy published(&bench.heartbeat(), &heartbeat::HeartBeatController::notifyHeartBeatMonitoringIPlist);
        bench.heartbeat().setHeartBeatMonitoringIPlist({watched(partner, ownKey)});
        QCOMPARE(published.size(), 1);

        // A watched player keeps its entry (and its last-seen time) though it moved;
        // the newcomer has 7 s from now.
        bench.advance(6000ms);
        ConfigVYXDetail moved = partner;
        moved.ip = ipv4("10.43.21.22");
        bench.heartbeat().setHeartBeatMonitoringIPlist({watched(moved, ownKey), watched(third, partnerKey)});
        QCOMPARE(published.size(), 2);
        QList<PairedInfoStruct> list = bench.heartbeat().getHeartBeatMonitoringIPlist();
        QCOMPARE(list.size(), 2);
        QCOMPARE(list.at(0).ip, partner.ip);
        QCOMPARE(list.at(1).selfKey(), thirdKey);
        check(bench);
        list = bench.heartbeat().getHeartBeatMonitoringIPlist();
        QCOMPARE(list.at(0).status, int(HEARTBEAT_DOWN));
        QCOMPARE(list.at(1).status, int(HEARTBEAT_ALIVE));

        // Dropped from the list: forgotten, and watched afresh when it comes back.
        bench.heartbeat().setHeartBeatMonitoringIPlist({watched(third, partnerKey)});
        QCOMPARE(bench.heartbeat().getHeartBeatMonitoringIPlist().size(), 1);
        bench.heartbeat().setHeartBeatMonitoringIPlist({watched(moved, ownKey), watched(third, partnerKey)});
        check(bench);
        list = bench.heartbeat().getHeartBeatMonitoringIPlist();
        QCOMPARE(list.at(1).ip, moved.ip);
        QCOMPARE(list.at(1).status, int(HEARTBEAT_ALIVE));

        bench.heartbeat().setHeartBeatMonitoringIPlist({});
        QVERIFY(bench.heartbeat().getHeartBeatMonitoringIPlist().isEmpty());
        QVERIFY(published.last().first().value<QList<PairedInfoStruct>>().isEmpty());
    }

    void checksRunEveryTwoSecondsUntilTheRefresh()
    {
        auto bench = watchingPartner();
        bench->heartbeat().setHeartBeatSenderList({int(partner.ip)});
        QSignalSpy published(&bench->heartbeat(), &heartbeat::HeartBeatController::notifyHeartBeatMonitoringIPlist);
        QElapsedTimer elapsed;
        elapsed.start();
        QTRY_COMPARE_WITH_TIMEOUT(published.size(), 2, patience::busyMachineMs);
        QVERIFY2(elapsed.elapsed() >= 3500, qPrintable(QString::number(elapsed.elapsed())));

        // The refresh stops the checks and forgets the lists, not the pairing map.
        bench->heartbeat().vyxIpRefresh();
        QVERIFY(!bench->heartbeat().isInitialised());
        QVERIFY(bench->heartbeat().getHeartBeatMonitoringIPlist().isEmpty());
        QSignalSpy senderList(&bench->heartbeat(), &heartbeat::HeartBeatController::notifyHeartBeatSenderIPlist);
        bench->heartbeat().getHeartBeatSenderList();
        QCOMPARE(senderList.size(), 1);
        QVERIFY(senderList.first().first().value<QList<int>>().isEmpty());
        published.clear();
        QTest::qWait(2500);
        QCOMPARE(published.size(), 0);

        bench->heartbeat().init(1);
        bench->heartbeat().setHeartBeatMonitoringIPlist({watched(partner, ownKey)});
        Events events(bench->heartbeat());
        for (int i = 0; i < 4; ++i)
            check(*bench);
        QVERIFY(events.take().contains("down " + partnerKey.left(4)));
    }
};

QTEST_GUILESS_MAIN(TestHeartBeatController)
#include "tst_heartbeatcontroller.moc"
