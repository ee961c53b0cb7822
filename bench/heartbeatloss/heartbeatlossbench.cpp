// A pair of players judging each other through the service's own heartbeat controllers, on a
// simulated monotonic clock, for many simulated hours: heartbeats every 2000 ms and
// announcements every 1000 ms each way, each datagram lost at random with the given
// probability, checks every 2000 ms (phases drawn at random per run). Counts the display
// moves of the pair: take-overs of a live partner's display and give-backs, and how long
// both displays showed the second port at once.
//
// vesk-bench-heartbeatloss <loss 0..1> <hours> <seed>
// Prints one line: loss=.. hours=.. takeovers_per_hour=.. givebacks_per_hour=.. both_taken_s_per_hour=..

#include "failover/sendhbdownnotification.h"
#include "heartbeat/heartbeatcontroller.h"
#include "settings/xmlreadwritecontrollerbase.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QMutex>
#include <QTemporaryDir>

#include <array>
#include <cstdio>
#include <memory>
#include <random>

namespace {

using Clock = std::chrono::steady_clock;

struct Player {
    QByteArray key;
    quint32 ip = 0;
    ConfigVYXDetail record;
};

ConfigVYXDetail recordOf(const QByteArray &key, quint32 ip)
{
    ConfigVYXDetail d;
    d.setKey(key);
    d.ip = ip;
    d.edidList = {"D-" + key.left(4)};
    d.portsConnected = 1;
    d.displayMode = DISPLAY_MODE_PERSISTENT;
    return d;
}

// What one side of the pair hears of the other, on the shared clock.
struct Side {
    std::unique_ptr<playerfailover::SendHBDownNotification> notification;
    std::unique_ptr<heartbeat::HeartBeatController> controller;
    Clock::time_point lastAnnouncement; // of the partner, from its stored address, with its display
    bool taken = false;                 // this side shows the partner's display
};

void quiet(QtMsgType, const QMessageLogContext &, const QString &) {}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s <loss 0..1> <hours> <seed>\n", argv[0]);
        return 2;
    }
    const double loss = std::atof(argv[1]);
    const double hours = std::atof(argv[2]);
    std::mt19937_64 random(std::strtoull(argv[3], nullptr, 10));
    std::bernoulli_distribution lost(loss);
    qInstallMessageHandler(quiet);

    QTemporaryDir folder;
    auto *store = dataB::XMLReadWriteControllerbase::Inst();
    store->setProgramDirectory(folder.path());
    store->setPlayerFailOverValue(1);
    store->setHardwareLEDSupportSetting(1);

    std::atomic<qint64> nowMs{1000000};
    const auto now = [&nowMs] { return Clock::time_point(std::chrono::milliseconds(nowMs.load())); };

    const std::array<Player, 2> players{
        Player{"0123456789abcdef0123456789abcdef", QHostAddress("127.0.0.1").toIPv4Address(), {}},
        Player{"fedcba9876543210fedcba9876543210", QHostAddress("127.0.0.2").toIPv4Address(), {}}};
    std::array<Side, 2> sides;
    int takeovers = 0;
    int givebacks = 0;
    qint64 bothTakenMs = 0;
    for (int i = 0; i < 2; ++i) {
        const Player &own = players[i];
        const Player &partner = players[1 - i];
        const ConfigVYXDetail ownRecord = recordOf(own.key, own.ip);
        const ConfigVYXDetail partnerRecord = recordOf(partner.key, partner.ip);
        Side &side = sides[i];

        playerfailover::SendHBDownNotification::Sources notificationSources;
        notificationSources.ownRecord = [ownRecord] { return ownRecord; };
        notificationSources.announce = [](const PairedInfoStruct &) {};
        side.notification = std::make_unique<playerfailover::SendHBDownNotification>(notificationSources);

        heartbeat::HeartBeatController::Sources sources;
        sources.deviceList = [ownRecord, partnerRecord] { return QList<ConfigVYXDetail>{ownRecord, partnerRecord}; };
        sources.partnerRecords = [partnerRecord] { return QList<ConfigVYXDetail>{partnerRecord}; };
        sources.announcingTheirDisplay = [&side, now, key = partner.key](std::chrono::seconds within) {
            return now() - side.lastAnnouncement <= within ? QSet<QByteArray>{key} : QSet<QByteArray>();
        };
        sources.notification = side.notification.get();
        sources.ownKey = [key = own.key] { return key; };
        const QString address = QHostAddress(own.ip).toString();
        sources.network = playerfailover::VYXIPAddress([address] {
            NetworkInterfaceRecord port;
            port.name = QStringLiteral("enp1s0");
            port.humanReadableName = port.name;
            port.index = 2;
            port.type = QNetworkInterface::Ethernet;
            port.flags = QNetworkInterface::IsUp | QNetworkInterface::IsRunning | QNetworkInterface::CanMulticast;
            port.addresses = {QHostAddress(address)};
            port.prefixLengths = {8};
            return QList<NetworkInterfaceRecord>{port};
        });
        sources.port = 0;
        sources.clock = now;
        side.controller = std::make_unique<heartbeat::HeartBeatController>(sources);
        QObject::connect(side.controller.get(), &heartbeat::HeartBeatController::notifyVyxIsDown, [&side, &takeovers] {
            side.taken = true;
            ++takeovers;
        });
        QObject::connect(side.controller.get(), &heartbeat::HeartBeatController::notifySwitchToPort1,
                         [&side, &givebacks] {
                             if (std::exchange(side.taken, false))
                                 ++givebacks;
                         });
        side.controller->setPairedInfoMap({{QString::fromLatin1(own.key), QString::fromLatin1(partner.key)},
                                           {QString::fromLatin1(partner.key), QString::fromLatin1(own.key)}});
        side.controller->init(1);
        PairedInfoStruct watched;
        watched.ip = partner.ip;
        watched.status = HEARTBEAT_ALIVE;
        watched.setPairedKey(own.key);
        watched.setSelfKey(partner.key);
        side.controller->setHeartBeatMonitoringIPlist({watched});
    }

    // Phases in steps of 100 ms: heartbeats and checks every 20 steps, announcements every 10.
    std::uniform_int_distribution<int> phase(0, 19);
    const std::array<int, 2> heartbeatAt{phase(random), phase(random)};
    const std::array<int, 2> announceAt{phase(random) % 10, phase(random) % 10};
    const std::array<int, 2> checkAt{phase(random), phase(random)};
    const qint64 steps = qint64(hours * 3600 * 10);
    for (qint64 step = 0; step < steps; ++step) {
        nowMs += 100;
        for (int i = 0; i < 2; ++i) {
            Side &hearer = sides[1 - i];
            if (step % 20 == heartbeatAt[i] && !lost(random))
                hearer.controller->onHeartBeatMessageReceived(QString::fromLatin1(players[i].key), players[i].ip);
            if (step % 10 == announceAt[i] && !lost(random))
                hearer.lastAnnouncement = now();
        }
        for (int i = 0; i < 2; ++i) {
            if (step % 20 == checkAt[i])
                sides[i].controller->checkVYXLive();
        }
        if (sides[0].taken && sides[1].taken)
            bothTakenMs += 100;
    }
    for (Side &side : sides)
        side.controller->vyxIpRefresh();

    std::printf("loss=%.2f hours=%.0f takeovers_per_hour=%.3f givebacks_per_hour=%.3f both_taken_s_per_hour=%.2f\n",
                loss, hours, takeovers / hours, givebacks / hours, bothTakenMs / 1000.0 / hours);
    return 0;
}
