// The tool's command channel against real services on the simulated LAN of
// scripts/simlan: the channel runs on a bare node, commands reach both players and are
// acknowledged, the scripted client's reader and the tool's agree on real
// acknowledgements, and a player whose service is stopped (SIGSTOP) ends the queue
// with the not-responding signal after about 101 ticks.

#include "configtoolclient.h"
#include "logcapture.h"
#include "networknamespacescope.h"
#include "patience.h"
#include "simlan.h"
#include "simlanplayer.h"

#include "data/datametatypes.h"
#include "ipc/ipchandler.h"
#include "protocol/ipcmessageid.h"

#include <QDomDocument>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include <cstdio>
#include <memory>

namespace {

int ipOf(const SimLanNode &node)
{
    return int(QHostAddress(node.address).toIPv4Address());
}

QString deviceState(const SimLanNode &player, const QString &attribute)
{
    QFile file(player.folder + QStringLiteral("/VyxState.settings.xml"));
    QDomDocument document;
    if (file.open(QIODevice::ReadOnly))
        document.setContent(file.readAll());
    return document.documentElement().attribute(attribute);
}

} // namespace

class ConfigToolChannelSimLanTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<SimLan> lan;
    // The tool's sockets belong to the bare node: the test thread stays in its
    // namespace while the LAN is up.
    std::unique_ptr<NetworkNamespaceScope> toolHost;

    const QList<SimLanNode> &players() const { return lan->players(); }

private Q_SLOTS:
    void initTestCase()
    {
        VESK_SKIP_UNLESS_ROOT_FOR_SIMLAN();
        tooldata::registerMetaTypes();
        lan = std::make_unique<SimLan>(2, 1);
        QVERIFY2(lan->isUp(), qPrintable(lan->error()));
        toolHost = std::make_unique<NetworkNamespaceScope>(QStringLiteral("/run/netns/")
                                                           + lan->bareNodes().first().netns);
        QVERIFY(toolHost->isEntered());
    }

    void cleanupTestCase()
    {
        toolHost.reset();
        if (lan && lan->isUp())
            QVERIFY(lan->stop());
    }

    void commandsReachBothPlayers()
    {
        IPCHandler channel;
        const auto acknowledgementLines = [] {
            return LogCapture::messages().filter(QStringLiteral("Received P2P Message"));
        };
        const auto lineFor = [](const QStringList &lines, const SimLanNode &player, const char *functionId) {
            return lines.filter(
                QStringLiteral("from [%1] Function ID[%2]").arg(player.address, QLatin1String(functionId)));
        };
        // A command sent again before its acknowledgement came is acknowledged twice, and the
        // late one is logged as a stray reply: each command is acknowledged at least once.
        const auto everyCommandAcknowledged = [&](const QStringList &lines) {
            for (const SimLanNode &player : players()) {
                if (lineFor(lines, player, "90000006").isEmpty() || lineFor(lines, player, "90000001").isEmpty())
                    return false;
            }
            return true;
        };
        QStringList lines;
        {
            LogCapture log;
            for (const SimLanNode &player : players()) {
                channel.sendMessageToUpdateState(ipOf(player), RESET_TO_UNCONFIGURED);
                channel.sendMessageToManageVYXHDMIPort(ipOf(player), TOOL_STOPPING);
            }
            QVERIFY(QTest::qWaitFor([&] { return everyCommandAcknowledged(acknowledgementLines()); },
                                    patience::busyMachineMs));
            lines = acknowledgementLines();
        }
        for (const QString &line : lines)
            std::printf("tool: %s\n", qPrintable(line));
        // Only the players answered.
        int fromPlayers = 0;
        for (const SimLanNode &player : players())
            fromPlayers += lines.filter(QStringLiteral("from [%1] ").arg(player.address)).size();
        QCOMPARE(fromPlayers, lines.size());
        for (const SimLanNode &player : players()) {
            const QStringList received = serviceLog(player)
                                             .split(QLatin1Char('\n'))
                                             .filter(QRegularExpression(
                                                 QStringLiteral("Receiving P2P Message ID\\[9000000[16]\\]")));
            for (const QString &line : received)
                std::printf("player %d: %s\n", player.index, qPrintable(line));
            QVERIFY(received.size() >= 2);
            QTRY_COMPARE_WITH_TIMEOUT(deviceState(player, QStringLiteral("CurrentVyxState")), QStringLiteral("0"),
                                      patience::busyMachineMs);
            QTRY_COMPARE_WITH_TIMEOUT(deviceState(player, QStringLiteral("CurrentVyxDisplayState")),
                                      QString::number(TOOL_STOPPING), patience::busyMachineMs);
            QVERIFY(serviceLog(player).contains(QStringLiteral("Setting VYX Configuration State to [10]")));
        }
    }

    // The scripted client is the independent reader: both read the same acknowledgement alike.
    void readersAgreeOnRealAcknowledgements()
    {
        ConfigToolClient client;
        QVERIFY(client.isValid());
        for (const SimLanNode &player : players()) {
            const auto reply = client.request(QHostAddress(player.address), MANAGE_HDMI_PORT,
                                              ConfigToolClient::int32(TOOL_STOPPING));
            QVERIFY(reply);
            const std::optional<ConfigSocketMessageFormatResponse> read =
                ConfigSocketMessageFormatResponse::fromDatagram(reply->datagram);
            QVERIFY(read);
            QCOMPARE(read->ip, reply->playerAddress);
            QCOMPARE(read->ip, quint32(ipOf(player)));
            QCOMPARE(read->messageId, reply->messageId);
            QCOMPARE(read->seqId, reply->seqId);
            QCOMPARE(read->status, reply->status);
            QCOMPARE(read->data, reply->data);
        }
    }

    void stoppedPlayerEndsTheQueue()
    {
        const SimLanNode &silent = players().at(1);
        const SimLanNode &waiting = players().at(0);
        const auto portCommandsTo = [](const SimLanNode &player) {
            return serviceLog(player).count(QStringLiteral("Receiving P2P Message ID[90000001]"));
        };
        const int waitingBefore = portCommandsTo(waiting);

        IPCHandler channel;
        QSignalSpy gaveUp(&channel, &IPCHandler::VYXNotResponding);
        simlanplayer::Silenced stopped(silent);
        QStringList lines;
        QElapsedTimer sinceQueued;
        {
            LogCapture log;
            channel.sendMessageToManageVYXHDMIPort(ipOf(silent), TOOL_STOPPING);
            channel.sendMessageToManageVYXHDMIPort(ipOf(waiting), TOOL_STOPPING);
            sinceQueued.start();
            QVERIFY(gaveUp.wait(120000));
            lines = LogCapture::messages().filter(QStringLiteral("not responding"));
        }
        const qint64 elapsedMs = sinceQueued.elapsed();
        std::printf("give-up %lld ms after queueing (first send at the next 500 ms tick)\n",
                    static_cast<long long>(elapsedMs));
        for (const QString &line : lines)
            std::printf("tool: %s\n", qPrintable(line));
        QCOMPARE(gaveUp.first().at(0).toInt(), ipOf(silent));
        QVERIFY(elapsedMs >= 45000); // 101 sends 500 ms apart; coarse timers may run 5 % early
        QCOMPARE(lines.size(), 1);
        QVERIFY(lines.first().startsWith(
            QStringLiteral("Vyx [%1] not responding for Function ID[90000001] Seq ID[").arg(silent.address)));
        // The command queued behind it was dropped with the queue.
        QTest::qWait(2000);
        QCOMPARE(portCommandsTo(waiting), waitingBefore);
    }
};

QTEST_GUILESS_MAIN(ConfigToolChannelSimLanTest)
#include "tst_configtoolchannelsimlan.moc"
