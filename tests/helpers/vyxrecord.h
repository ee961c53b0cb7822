#pragma once

#include "protocol/failoverrecords.h"

#include <QHostAddress>
#include <QList>
#include <QString>
#include <QStringList>

// Player records for tests, and a readable form to compare them by.
namespace vyxrecord {

inline const QByteArray keyA = "0123456789abcdef0123456789abcdef";
inline const QByteArray keyB = "fedcba9876543210fedcba9876543210";

inline quint32 ipv4(const QString &text)
{
    return QHostAddress(text).toIPv4Address();
}

// One pairing as the pairing file and the heartbeat lists carry it.
inline PairedInfoStruct pairing(quint32 ip, const QByteArray &pairedKey, const QByteArray &selfKey, qint32 status)
{
    PairedInfoStruct pair;
    pair.ip = ip;
    pair.status = status;
    pair.setPairedKey(pairedKey);
    pair.setSelfKey(selfKey);
    return pair;
}

inline ConfigVYXDetail make(const QByteArray &key, quint32 ip, const QList<QByteArray> &displays, int ports = 1,
                            int mode = 3, int state = 0, const QByteArray &hostName = QByteArray())
{
    ConfigVYXDetail d;
    d.setKey(key);
    d.ip = ip;
    d.edidList = displays;
    d.portsConnected = ports;
    d.displayMode = mode;
    d.configState = state;
    d.setHostName(hostName);
    return d;
}

// A heartbeat-monitor entry for the player, backed up by the given key.
inline PairedInfoStruct watched(const ConfigVYXDetail &d, const QByteArray &backup)
{
    return pairing(d.ip, backup, d.keyText(), HEARTBEAT_ALIVE);
}

// The status of each pairing, in order.
inline QList<int> statuses(const QList<PairedInfoStruct> &records)
{
    QList<int> values;
    for (const PairedInfoStruct &record : records)
        values << record.status;
    return values;
}

// Every field, one line per record.
inline QStringList describe(const QList<ConfigVYXDetail> &list)
{
    QStringList lines;
    for (const ConfigVYXDetail &d : list)
        lines << QStringLiteral("%1 %2 ports=%3 mode=%4 state=%5 host=%6 [%7]")
                     .arg(QString::fromLatin1(d.keyText()), QHostAddress(d.ip).toString())
                     .arg(d.portsConnected)
                     .arg(d.displayMode)
                     .arg(d.configState)
                     .arg(QString::fromLatin1(d.hostNameText()), QString::fromLatin1(d.edidList.join(',')));
    return lines;
}

} // namespace vyxrecord
