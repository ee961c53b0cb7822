#pragma once

#include "protocol/failoverrecords.h"

#include <QByteArray>
#include <QList>
#include <QMetaType>
#include <QString>

// What the tool knows about one player: what it announced, and the wizard's marks of
// what was already asked of it. A plain value: every hand-over is a copy. Records are
// equal when their keys are, so a newer announcement of a player finds its stored record.
class VYXData
{
public:
    VYXData() = default;
    // Address, ports, display mode, state and displays as announced; key and host name
    // read up to their zero byte as UTF-8, white space trimmed, the host name as one line of
    // printable text (displaytext::oneLine). Everything else default.
    explicit VYXData(const ConfigVYXDetail &announcement);

    bool operator==(const VYXData &other) const { return key_ == other.key_; }
    bool operator!=(const VYXData &other) const { return !(*this == other); }

    quint32 getIp() const { return ip_; }
    void setIp(quint32 ip) { ip_ = ip; }
    qint32 getPorts() const { return ports_; }
    void setPorts(qint32 ports) { ports_ = ports; }
    qint32 getDisplayMode() const { return displayMode_; }
    void setDisplayMode(qint32 mode) { displayMode_ = mode; }
    QString getKey() const { return key_; }
    void setKey(const QString &key) { key_ = key; }
    QString getSystemName() const { return systemName_; }
    void setSystemName(const QString &name) { systemName_ = name; }
    QList<QByteArray> getEdidList() const { return edidList_; }
    void setEdidList(const QList<QByteArray> &edids) { edidList_ = edids; }
    qint32 getConfigenabled() const { return configenabled_; }
    void setConfigenabled(qint32 enabled) { configenabled_ = enabled; }
    bool portsconfigured() const { return portsconfigured_; }
    void setPortsconfigured(bool configured) { portsconfigured_ = configured; }
    bool getConnectSecondaryPortMessageSent() const { return connectSecondaryPortMessageSent_; }
    void setConnectSecondaryPortMessageSent(bool sent) { connectSecondaryPortMessageSent_ = sent; }

    // The display unique id sent as the player's primary EDID: the discovery label with
    // line breaks as "_" and without blanks.
    QString getDisplayId1() const;

    qint32 configState = 0; // MAVO_STATE as announced

    // One-shot marks of the configuration commands, set when the command is queued.
    bool persistentDisableMessageSent = false;
    bool persistentEnableMessageSent = false;
    bool disconnectSecondaryPortMessageSent = false;
    bool connectPrimaryPortMessageSent = false;

    // Captions built by the discovery table when the player is ticked or unticked.
    QString discoveryLabel;
    QString topologyLabel;

private:
    quint32 ip_ = 0;         // IPv4, host order: where every command for this player goes
    qint32 ports_ = 0;       // bit 0 first HDMI port, bit 1 second
    qint32 displayMode_ = 0; // DisplayEmulationMode
    QString key_;
    QString systemName_;
    QList<QByteArray> edidList_;
    qint32 configenabled_ = 0;
    bool portsconfigured_ = false;
    bool connectSecondaryPortMessageSent_ = false;
};

Q_DECLARE_METATYPE(VYXData)
