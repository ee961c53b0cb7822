#pragma once

#include "vyxrecord.h"

#include "wizard/wizardwalk.h"

#include <QHostAddress>
#include <QList>
#include <QStringList>

// Players A, B, C, D of a run as the wizard holds them, and announcements fed to the walk
// state as the window feeds them.
namespace ringwalk {

inline QHostAddress address(int player)
{
    return QHostAddress(QStringLiteral("192.168.1.%1").arg(20 + player));
}

inline QList<QHostAddress> addresses(int count)
{
    QList<QHostAddress> list;
    for (int player = 0; player < count; ++player)
        list << address(player);
    return list;
}

inline QString dotted(int player)
{
    return address(player).toString();
}

inline QByteArray key(int player)
{
    return QByteArray(32, char('a' + player));
}

// A queued command as CommandQueueCapture reads it: "<address> <what>".
inline QString to(int player, const QString &what)
{
    return dotted(player) + QLatin1Char(' ') + what;
}

// The record a player announces: its own display "EDID-<letter>" unless told otherwise.
inline VYXData announcement(int player, int ports, int mode, int state, bool withDisplay = true)
{
    const QString letter(QChar(u'A' + player));
    QList<QByteArray> displays;
    if (withDisplay)
        displays << ("EDID-" + letter.toLatin1() + QByteArray("\0tail", 5));
    return VYXData(vyxrecord::make(key(player), address(player).toIPv4Address(), displays, ports, mode, state));
}

// A chosen player as the discovery table leaves it in the list.
inline VYXData chosen(int player, int ports, int mode, int state, bool withDisplay = true)
{
    VYXData record = announcement(player, ports, mode, state, withDisplay);
    const QString letter(QChar(u'A' + player));
    record.topologyLabel = QStringLiteral("VYX-%1\n%2").arg(letter, dotted(player));
    record.setConfigenabled(1);
    return record;
}

inline WizardWalk::Refresh announce(WizardWalk &walk, int player, int ports, int mode, int state)
{
    return walk.mergeAnnouncement(announcement(player, ports, mode, state));
}

} // namespace ringwalk
