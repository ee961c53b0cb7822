// The discovery controller: records built from what the receiver hears, handled in the
// GUI thread from the first receiver on, heartbeat statuses relayed, and receivers
// restarted while players keep announcing. Runs on a veth pair in the test's own
// network namespace, with several players announcing from their own addresses.

#include "fakeplayer.h"
#include "messagecapture.h"
#include "multicastlink.h"
#include "privatenetwork.h"
#include "vyxrecord.h"

#include "discovery/multicastmessagecontroller.h"
#include "protocol/multicastannouncement.h"
#include "protocol/vyxuid.h"

#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <atomic>
#include <thread>

using multicast::MulticastMessageController;
using vyxrecord::keyA;
using vyxrecord::keyB;

namespace {

// The second address is added to vmc1 in initTestCase. Index i picks both a player's address and
// its key.
const QStringList playerAddresses = {multicastlink::secondAddress, QStringLiteral("10.43.21.3")};

// Fake players announcing from their own addresses in a thread of their own until
// destroyed: type 2, type 1 and a heartbeat status every 20 ms.
class Announcers
{
public:
    // stopping is declared before thread, so it is already initialised when the thread starts and
    // run() reads it.
    Announcers() : thread([this] { run(); }) {}
    ~Announcers()
    {
        // The flag is set before join. The loop checks it at most one 20 ms round later, and the
        // players are destroyed inside run() before the thread ends.
        stopping = true;
        thread.join();
    }
    Announcers(const Announcers &) = delete;
    Announcers &operator=(const Announcers &) = delete;

private:
    void run()
    {
        const QList<QByteArray> keys = {keyA, keyB};
        std::vector<std::unique_ptr<FakePlayer>> players;
        for (int i = 0; i < playerAddresses.size(); ++i) {
            players.push_back(std::make_unique<FakePlayer>(QHostAddress(playerAddresses.at(i))));
            // Each player announces its own address as its ip, so the receiver's check that the
            // sender matches the announced address lets it through.
            players.back()->announced() = vyxrecord::make(keys.at(i), vyxrecord::ipv4(playerAddresses.at(i)),
                                                          {"DEL-A1B2"}, 1, 3, 6, "player-" + QByteArray::number(i));
        }
        while (!stopping) {
            for (int i = 0; i < playerAddresses.size(); ++i) {
                players.at(i)->announce();
                // Each player sends a heartbeat with the other player's key, so between them the
                // statuses carry both keys.
                players.at(i)->announceHeartbeat(keys.at(1 - i), HEARTBEAT_ALIVE);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    // The test thread writes this flag and the announcer thread reads it, hence the atomic.
    std::atomic_bool stopping{false};
    std::thread thread;
};

// What reached the controller's signals, and in which threads.
struct Heard : QObject {
    explicit Heard(MulticastMessageController *controller)
    {
        // DirectConnection runs the lambda in whatever thread emits the signal, so the recorded
        // QThread::currentThread() shows the thread each signal was emitted in.
        connect(
            controller, &MulticastMessageController::notifyVYXInfoChanged, this,
            [this](const VYXData &record) {
                players << record.getKey();
                threads << QThread::currentThread();
            },
            Qt::DirectConnection);
        connect(
            controller, &MulticastMessageController::signalToSendHBData, this,
            [this](const PairedInfoStruct &status) {
                statuses << status.selfKey();
                threads << QThread::currentThread();
            },
            Qt::DirectConnection);
    }
    // Sets, so repeated announcements from the same player count once.
    QSet<QString> players;
    QSet<QByteArray> statuses;
    QSet<QThread *> threads;
};

} // namespace

class TestDiscoveryController : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QString error;
        QVERIFY2(multicastlink::setUp(&error), qPrintable(error));
        // The /24 prefix puts the second player's address on vmc1's subnet so a FakePlayer can
        // bind it.
        QVERIFY2(privatenetwork::ip({"addr", "add", playerAddresses.at(1) + "/24", "dev", "vmc1"}, &error),
                 qPrintable(error));
    }

    // First: the controller is made on first use.
    void logsThisMachinesKeyWhenMade()
    {
        MessageCapture log;
        // getInst creates the controller only on its first call, so the log captures the key line
        // only if no earlier test has called it.
        MulticastMessageController::getInst();
        QVERIFY(log.contains(QStringLiteral("VYX UID [%1]").arg(QString::fromLatin1(ownVyxUid()))));
    }

    void recordsAreBuiltFromAnnouncements_data()
    {
        QTest::addColumn<ConfigVYXDetail>("announced");
        QTest::addColumn<bool>("passedOn");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("systemName");

        QTest::newRow("named player") << vyxrecord::make(keyA, vyxrecord::ipv4("10.43.21.2"), {"DEL"}, 3, 3, 6, "lobby")
                                      << true << QString::fromLatin1(keyA) << "lobby";
        // The padded key is trimmed to its 28 characters and " hall " to "hall".
        QTest::newRow("key and name padded with blanks")
            << vyxrecord::make("  " + keyA.left(28) + " ", vyxrecord::ipv4("10.43.21.2"), {}, 1, 0, 0, " hall ") << true
            << QString::fromLatin1(keyA.left(28)) << "hall";
        // An announcement with address 0 produces no record, so no signal is emitted.
        QTest::newRow("address 0") << vyxrecord::make(keyA, 0, {}) << false << QString() << QString();
    }

    void recordsAreBuiltFromAnnouncements()
    {
        QFETCH(ConfigVYXDetail, announced);
        QFETCH(bool, passedOn);
        QFETCH(QString, key);
        QFETCH(QString, systemName);

        QSignalSpy changed(MulticastMessageController::getInst(), &MulticastMessageController::notifyVYXInfoChanged);
        MulticastMessageController::getInst()->onVYXInfoRecived(announced);
        // The spy is read right after the call with no wait, so the signal must be emitted during
        // onVYXInfoRecived.
        QCOMPARE(changed.size(), passedOn ? 1 : 0);
        if (!passedOn)
            return;
        const auto record = changed.first().first().value<VYXData>();
        QCOMPARE(record.getKey(), key);
        QCOMPARE(record.getSystemName(), systemName);
        QCOMPARE(record.getIp(), announced.ip);
        QCOMPARE(record.getPorts(), announced.portsConnected);
        QCOMPARE(record.getEdidList(), announced.edidList);
    }

    void recordsArriveInTheGuiThreadBeforeAndAfterARestart()
    {
        MessageCapture log;
        MulticastMessageController *controller = MulticastMessageController::getInst();
        // The announcers keep sending throughout both rounds, across the restart.
        Announcers announcers;
        for (int restart = 0; restart < 2; ++restart) {
            // A new Heard in each round counts only what arrives after the previous restart.
            Heard heard(controller);
            QTRY_COMPARE_WITH_TIMEOUT(heard.players.size(), 2, 20000);
            QTRY_COMPARE_WITH_TIMEOUT(heard.statuses.size(), 2, 20000);
            // Every handler ran in the test's own thread, which is the GUI thread.
            QCOMPARE(heard.threads, QSet<QThread *>{QThread::currentThread()});
            // UpdateSocket restarts the receiver. The log lines checked after the loop come from
            // this restart.
            controller->UpdateSocket();
        }
        QVERIFY(log.contains(QStringLiteral("Before deleteing mulitcastSenderThread")));
        QVERIFY(log.contains(QStringLiteral("After deleteing mulitcastSenderThread")));
    }

    // Announced once, right after the restart returned: heard however late the new receiver
    // thread got the processor.
    void aPlayerAnnouncingOnceAfterARestartIsHeard()
    {
        MulticastMessageController *controller = MulticastMessageController::getInst();
        FakePlayer player{QHostAddress(playerAddresses.at(0))};
        QVERIFY(player.isValid());
        player.announced() = vyxrecord::make(keyA, vyxrecord::ipv4(playerAddresses.at(0)), {"DEL-A1B2"}, 1, 3, 6,
                                             "announced-once");
        controller->UpdateSocket();
        Heard heard(controller);
        // A single announce, sent after UpdateSocket has returned. It must still reach the
        // controller.
        QVERIFY(player.announce());
        QTRY_VERIFY_WITH_TIMEOUT(heard.players.contains(QString::fromLatin1(keyA)), 20000);
    }

    void twentyRestartsLoseNothingAfterwards()
    {
        MulticastMessageController *controller = MulticastMessageController::getInst();
        Announcers announcers;
        for (int restart = 0; restart < 20; ++restart) {
            controller->UpdateSocket();
            // processEvents between restarts lets the events posted by one restart run before the
            // next restart begins.
            QCoreApplication::processEvents();
        }
        // Heard is made after all 20 restarts, so it sees only the receiver that is left running.
        Heard heard(controller);
        QTRY_COMPARE_WITH_TIMEOUT(heard.players, (QSet<QString>{QString::fromLatin1(keyA), QString::fromLatin1(keyB)}),
                                  20000);
        QTRY_COMPARE_WITH_TIMEOUT(heard.statuses, (QSet<QByteArray>{keyA, keyB}), 20000);
        QCOMPARE(heard.threads, QSet<QThread *>{QThread::currentThread()});
    }
};

VESK_TEST_MAIN_IN_PRIVATE_NETWORK(TestDiscoveryController)
#include "tst_discoverycontroller.moc"
