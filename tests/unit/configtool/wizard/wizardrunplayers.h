#pragma once

// The players of a run of the wizard window in this process, as the discovery controller
// delivers what they announce.

#include "commandqueuecapture.h"
#include "discoveryrows.h"
#include "patience.h"

#include "configuration/wizardcontroller.h"
#include "discovery/multicastmessagecontroller.h"
#include "protocol/configtoolrecord.h"
#include "protocol/configurationstates.h"

#include <QHostAddress>
#include <QMap>
#include <QTest>

#include <functional>
#include <utility>

namespace wizardrunplayers {

inline QString addressOf(int number)
{
    return QStringLiteral("10.43.21.%1").arg(10 + number);
}

inline VYXData announced(int number, int ports = 1, int mode = 0)
{
    VYXData player = discoveryrows::player(number, QStringLiteral("vesk-p%1").arg(number));
    player.setPorts(ports);
    player.setDisplayMode(mode);
    return player;
}

// Player n as it announces itself once both its ports are cabled, display emulation is on
// and its part of the run is stored: the fully configured state and the displays it stored.
inline VYXData configured(int number, const QList<QByteArray> &displays)
{
    VYXData player = announced(number, 3, DISPLAY_MODE_PERSISTENT);
    player.configState = FULLY_CONFIGURED;
    QList<QByteArray> ids;
    for (const QByteArray &display : displays)
        ids << display + QByteArray(1, '\0');
    player.setEdidList(ids);
    return player;
}

// What each player announced last, by address.
inline QMap<quint32, VYXData> &lastAnnouncements()
{
    static QMap<quint32, VYXData> last;
    return last;
}

inline void announce(const VYXData &player)
{
    lastAnnouncements().insert(player.getIp(), player);
    Q_EMIT multicast::MulticastMessageController::getInst()->notifyVYXInfoChanged(player);
}

// Each player says again what it announced last, as real ones do every second.
inline void announceAgain()
{
    for (const VYXData &player : std::as_const(lastAnnouncements()))
        Q_EMIT multicast::MulticastMessageController::getInst()->notifyVYXInfoChanged(player);
}

// The players announce themselves and that this tool's tables are the ones they hold.
inline void announceRing(const QList<VYXData> &ring)
{
    for (const VYXData &player : ring) {
        announce(player);
        ConfigToolRecord tools;
        tools.ip = player.getIp();
        tools.commandingTool = QHostAddress(QHostAddress::LocalHost).toIPv4Address();
        tools.tablesTool = tools.commandingTool;
        tools.setKey(player.getKey().toUtf8());
        Q_EMIT multicast::MulticastMessageController::getInst()->notifyToolRecord(tools);
    }
}

// From the failover page of a run of players 1 and 2: the players cable their ring, store it and
// say so, acknowledging what the tool sends, until `summaryShown` holds. The display ids are
// those the capture read off the wire since its last take.
inline bool storeRingOfTwo(CommandQueueCapture &capture, const std::function<bool()> &summaryShown)
{
    QList<QByteArray> displays;
    for (const QString &command : capture.take().filter(QStringLiteral(" primary ")))
        displays << command.section(QLatin1Char(' '), 2).toUtf8();
    if (displays.size() != 2)
        return false;
    const QList<VYXData> ring{configured(1, {displays.at(0), displays.at(1)}),
                              configured(2, {displays.at(1), displays.at(0)})};
    // The take stopped the channel's tick: a fresh channel carries the run's end to them.
    WizardController::getInst()->resetIPCSocket();
    capture.setAnswering(true);
    const bool shown = QTest::qWaitFor(
        [&] {
            announceRing(ring);
            return summaryShown();
        },
        patience::busyMachineMs);
    capture.setAnswering(false);
    return shown;
}

} // namespace wizardrunplayers
