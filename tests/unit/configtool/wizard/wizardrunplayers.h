#pragma once

// The players of a run of the wizard window in this process, as the discovery controller
// delivers what they announce.

#include "discoveryrows.h"

#include "discovery/multicastmessagecontroller.h"
#include "protocol/configtoolrecord.h"
#include "protocol/configurationstates.h"

#include <QHostAddress>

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

inline void announce(const VYXData &player)
{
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

} // namespace wizardrunplayers
