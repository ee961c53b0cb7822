// A whole configuration run on the simulated LAN of scripts/simlan, driven from a bare
// node by the scripted tool client: two new players go through the port checks (the
// cabling changed with vesk-simctl plug/unplug), persistent display emulation with a
// simulated reboot and the resumed step, the display identifiers, the pair table and
// the final states. What each step did is read where the tool and the player keep it:
// the announcements and the player's settings files. Then the pair exchanges heartbeats
// and announces their status, and one player takes the other's display over when that
// one falls silent.

#include "configtoolclient.h"
#include "multicastlistener.h"
#include "networknamespacescope.h"
#include "patience.h"
#include "simlan.h"
#include "simlanplayer.h"
#include "wirebytes.h"

#include "protocol/configurationstates.h"
#include "protocol/failoverrecords.h"
#include "protocol/ipcmessageid.h"
#include "protocol/ipcpayloads.h"
#include "protocol/multicastannouncement.h"

#include <QDomDocument>
#include <QFile>
#include <QTest>

#include <algorithm>
#include <memory>

using namespace simlanplayer;
using wirebytes::le;

namespace {

quint32 ipv4(const SimLanNode &player)
{
    return QHostAddress(player.address).toIPv4Address();
}

} // namespace

class TestSimLanConfiguration : public QObject
{
    Q_OBJECT

    std::unique_ptr<SimLan> lan;
    std::unique_ptr<ConfigToolClient> tool;
    std::unique_ptr<MulticastListener> announcements;

    const QList<SimLanNode> &players() const { return lan->players(); }

    // The player's latest device announcement; an empty record before the first.
    ConfigVYXDetail announced(const SimLanNode &player) const
    {
        ConfigVYXDetail latest;
        for (const HeardDatagram &datagram : announcements->heard())
            if (const auto device = announcement::decodeDevice(datagram.data); device && device->ip == ipv4(player))
                latest = *device;
        return latest;
    }

    // The statuses of the player's heartbeat-status announcements heard so far.
    QList<qint32> heartbeatStatuses(const SimLanNode &player) const
    {
        QList<qint32> statuses;
        for (const HeardDatagram &datagram : announcements->heard())
            if (datagram.type() == announcement::HEARTBEAT_DETAILS && datagram.sender == QHostAddress(player.address))
                statuses << *wire::fromBytes<qint32>(datagram.data.mid(4, 4));
        return statuses;
    }

    // One command to every player, each acknowledged by that player.
    bool sendToAll(quint32 messageId, const std::function<QByteArray(const SimLanNode &)> &payload)
    {
        for (const SimLanNode &player : players()) {
            const auto reply = tool->request(QHostAddress(player.address), messageId, payload(player));
            if (!reply || reply->playerAddress != ipv4(player)) {
                qWarning("player %d did not acknowledge %x", player.index, messageId);
                return false;
            }
        }
        return true;
    }
    bool sendToAll(quint32 messageId, const QByteArray &payload)
    {
        return sendToAll(messageId, [&](const SimLanNode &) { return payload; });
    }

    bool simctl(const SimLanNode &player, const QStringList &arguments) const
    {
        lan->runAsNode(player, player.folder + QStringLiteral("/vesk-simctl"), arguments);
        return true;
    }

    // The condition holds for every player within the time.
    bool forAll(const std::function<bool(const SimLanNode &)> &holds, int timeoutMs) const
    {
        return QTest::qWaitFor([&] { return std::all_of(players().cbegin(), players().cend(), holds); }, timeoutMs);
    }
    // Every player's stored display state becomes the value.
    bool displayStateOfAll(int state, int timeoutMs = 30000) const
    {
        return forAll(
            [&](const SimLanNode &player) {
                return deviceState(player, QStringLiteral("CurrentVyxDisplayState")) == QString::number(state);
            },
            timeoutMs);
    }
    // Every player's latest announcement says so.
    bool announcedByAll(const std::function<bool(const ConfigVYXDetail &)> &holds, int timeoutMs = 30000) const
    {
        return forAll([&](const SimLanNode &player) { return holds(announced(player)); }, timeoutMs);
    }

private Q_SLOTS:
    void initTestCase()
    {
        VESK_SKIP_UNLESS_ROOT_FOR_SIMLAN();
        lan = std::make_unique<SimLan>(2, 1);
        QVERIFY2(lan->isUp(), qPrintable(lan->error()));
        // The tool runs on the bare node: its sockets are made in that node's namespace.
        NetworkNamespaceScope toolHost(QStringLiteral("/run/netns/") + lan->bareNodes().first().netns);
        QVERIFY(toolHost.isEntered());
        tool = std::make_unique<ConfigToolClient>();
        announcements = std::make_unique<MulticastListener>();
        QVERIFY(tool->isValid());
        QVERIFY(announcements->isListening());
    }

    void newPlayersAnnounceThemselvesUnconfigured()
    {
        QVERIFY(announcedByAll([](const ConfigVYXDetail &d) {
            return d.ip != 0 && d.portsConnected == 1 && d.displayMode == 1 && d.configState == NOT_CONFIGURED;
        }));
    }

    void aRunStartsWithFailoverSwitchedOn()
    {
        QVERIFY(sendToAll(CONFIGURATION_STATE, le(TOOL_STARTED)));
        for (const SimLanNode &player : players()) {
            QTRY_COMPARE_WITH_TIMEOUT(deviceState(player, QStringLiteral("ConfigStatus")), QStringLiteral("1"),
                                      patience::busyMachineMs);
            QVERIFY(fileOf(player, QStringLiteral("Advanced.settings.xml")).contains("PlayerFailOverValue=\"1\""));
            QVERIFY(!QFile::exists(player.folder + QStringLiteral("/PairedInfoDetails.xml")));
        }
    }

    void portChecksFollowTheCabling()
    {
        // The first port is cabled: its check ends at once.
        QVERIFY(sendToAll(MANAGE_HDMI_PORT, le(WAIT_FIRST_PORT_CONNECTED)));
        QVERIFY(displayStateOfAll(TOOL_STOPPING));
        QVERIFY(sendToAll(CONFIGURATION_STATE, le(PORT_CHECK)));

        // The second port must be free: the check waits while a display is plugged in.
        for (const SimLanNode &player : players())
            QVERIFY(simctl(player, {QStringLiteral("plug"), QStringLiteral("2")}));
        QVERIFY(announcedByAll([](const ConfigVYXDetail &d) { return d.portsConnected == 3; }));
        QVERIFY(sendToAll(MANAGE_HDMI_PORT, le(WAIT_SECOND_PORT_DISCONNECTED)));
        QTest::qWait(6000);
        QVERIFY(displayStateOfAll(WAIT_SECOND_PORT_DISCONNECTED, 0));
        for (const SimLanNode &player : players())
            QVERIFY(simctl(player, {QStringLiteral("unplug"), QStringLiteral("2")}));
        QVERIFY(displayStateOfAll(TOOL_STOPPING));
        QVERIFY(announcedByAll([](const ConfigVYXDetail &d) { return d.portsConnected == 1; }));
    }

    void persistentEmulationIsSwitchedOnAcrossAReboot()
    {
        QVERIFY(sendToAll(CONFIGURATION_STATE, le(PERSISTENT_MODE_ENABLE)));
        QVERIFY(sendToAll(MANAGE_HDMI_PORT, le(ENABLE_PERSISTENT_EMULATION)));
        for (const SimLanNode &player : players()) {
            // The firmware stored the change and the service asked for the reboot.
            QTRY_VERIFY_WITH_TIMEOUT(fileOf(player, QStringLiteral("system-commands.log")).contains("shutdown -r now"),
                                     30000);
            QCOMPARE(deviceState(player, QStringLiteral("CurrentVyxDisplayState")),
                     QString::number(ENABLE_PERSISTENT_EMULATION));
            QCOMPARE(deviceState(player, QStringLiteral("CurrentVyxState")), QString::number(PERSISTENT_MODE_ENABLE));
            QVERIFY(lan->rebootPlayer(player.index));
        }
        // After the reboot each service takes the step up again and finds it done.
        QVERIFY(displayStateOfAll(TOOL_STOPPING));
        for (const SimLanNode &player : players())
            QVERIFY(serviceLog(player).contains(
                QStringLiteral("Setting VYX to Display state to [%1]").arg(ENABLE_PERSISTENT_EMULATION)));
        QVERIFY(announcedByAll([](const ConfigVYXDetail &d) { return d.displayMode == 3; }));
    }

    void secondPortIsCabledToThePartner()
    {
        QVERIFY(sendToAll(CONFIGURATION_STATE, le(PRIMARY_EDID_STAGE)));
        QVERIFY(sendToAll(MANAGE_HDMI_PORT, le(WAIT_SECOND_PORT_CONNECTED)));
        QTest::qWait(4000);
        QVERIFY(displayStateOfAll(WAIT_SECOND_PORT_CONNECTED, 0));
        for (const SimLanNode &player : players())
            QVERIFY(simctl(player, {QStringLiteral("plug"), QStringLiteral("2")}));
        QVERIFY(displayStateOfAll(TOOL_STOPPING));
        QVERIFY(announcedByAll([](const ConfigVYXDetail &d) { return d.portsConnected == 3; }));
    }

    void displayIdentifiersAreAnnounced()
    {
        const auto partner = [this](const SimLanNode &player) -> const SimLanNode & {
            return players().at(player.index % players().size());
        };
        QVERIFY(sendToAll(PRIMARY_EDID, [](const SimLanNode &player) { return displayId(player).toUtf8(); }));
        QVERIFY(
            sendToAll(SECONDARY_EDID, [&](const SimLanNode &player) { return displayId(partner(player)).toUtf8(); }));
        for (const SimLanNode &player : players()) {
            const QList<QByteArray> expected = {displayId(player).toUtf8(), displayId(partner(player)).toUtf8()};
            QTRY_COMPARE_WITH_TIMEOUT(announced(player).edidList, expected, 30000);
        }
    }

    void thePairTableAndTheFinalStatesAreStored()
    {
        // A ring of two: each player is backed up by the other.
        QByteArray table;
        for (const SimLanNode &player : players()) {
            PairedInfoStruct pair;
            pair.setSelfKey(keyOf(player).toLatin1());
            pair.setPairedKey(keyOf(players().at(player.index % players().size())).toLatin1());
            table += wire::toBytes(pair);
        }
        QVERIFY(sendToAll(PAIRED_INFO, table));
        QVERIFY(sendToAll(CONFIGURATION_STATE, le(TOOL_STOPPED)));
        QVERIFY(sendToAll(CONFIGURATION_STATE, le(FULLY_CONFIGURED)));

        for (const SimLanNode &player : players()) {
            QTRY_COMPARE_WITH_TIMEOUT(deviceState(player, QStringLiteral("CurrentVyxState")),
                                      QString::number(FULLY_CONFIGURED), patience::busyMachineMs);
            QCOMPARE(deviceState(player, QStringLiteral("CurrentVyxDisplayState")),
                     QString::number(ENABLE_PERSISTENT_EMULATION));
            QCOMPARE(deviceState(player, QStringLiteral("ConfigStatus")), QStringLiteral("0"));
            const QByteArray pairing = fileOf(player, QStringLiteral("PairedInfoDetails.xml"));
            for (const SimLanNode &any : players())
                QVERIFY(pairing.contains(keyOf(any).toLatin1()));
        }
        QVERIFY(announcedByAll([](const ConfigVYXDetail &d) {
            return d.configState == FULLY_CONFIGURED && d.displayMode == 3 && d.portsConnected == 3;
        }));
    }

    void thePairExchangesHeartbeatsAndFailsOver()
    {
        // Heartbeats flow both ways: each player's LED C shows its partner alive, and
        // each announces the status of its pairing.
        QVERIFY(settled(*lan, {1, 2}));
        announcements->clear();
        for (const SimLanNode &player : players())
            QTRY_VERIFY_WITH_TIMEOUT(heartbeatStatuses(player).contains(HEARTBEAT_ALIVE), patience::busyMachineMs);

        const SimLanNode &content = players().at(0);
        const SimLanNode &backup = players().at(1);
        Silenced silent(content);
        QTRY_VERIFY_WITH_TIMEOUT(!switchesTo(backup, 2, silent.atNs).isEmpty(), patience::busyMachineMs);
        announcements->clear();
        QTRY_VERIFY_WITH_TIMEOUT(heartbeatStatuses(backup).contains(HEARTBEAT_DOWN), patience::busyMachineMs);
        const qint64 resumedNs = silent.resume();
        QTRY_VERIFY_WITH_TIMEOUT(!switchesTo(backup, 1, resumedNs).isEmpty(), patience::busyMachineMs);
    }

    void cleanupTestCase()
    {
        announcements.reset();
        tool.reset();
        if (lan)
            QVERIFY(lan->stop());
    }
};

QTEST_GUILESS_MAIN(TestSimLanConfiguration)
#include "tst_simlanconfiguration.moc"
