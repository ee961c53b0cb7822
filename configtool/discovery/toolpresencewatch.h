#pragma once

#include "protocol/configtoolrecord.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <functional>

// The other configuration tools at work on the LAN, as the players announce them
// (ConfigToolRecord): a player that names a tool other than this one as the one whose run it
// is in, or whose command it took lately, has another tool at work on it. Only the players
// the discovery table lists count: any LAN host can send such records from its own address.
// What a player announced stands for holdFor after it was heard; the list is looked at again
// once a second, and warningChanged tells when what the person is to be told changes. GUI
// thread.
class ToolPresenceWatch : public QObject
{
    Q_OBJECT

public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    // This host's own IPv4 addresses (host order); read again once a second.
    using OwnAddresses = std::function<QList<quint32>()>;
    // Whether the discovery table lists a player at the address (host order).
    using ListedPlayer = std::function<bool(quint32)>;
    // Players announce themselves every 1 to 2 s: a few lost announcements do not end a sighting.
    static constexpr std::chrono::seconds holdFor{10};
    static constexpr int checkIntervalMs = 1000;

    ToolPresenceWatch(OwnAddresses ownAddresses, ListedPlayer isListed, Clock clock = &std::chrono::steady_clock::now,
                      QObject *parent = nullptr);

    static QList<quint32> localAddresses();
    bool isOwn(quint32 address) const { return own.contains(address); }

    // Another tool at work on a player: both addresses.
    struct Sighting {
        quint32 player = 0;
        quint32 tool = 0;
        bool operator==(const Sighting &other) const { return player == other.player && tool == other.tool; }
    };
    // Every other tool at work on a player now, by player address, each pair once.
    QList<Sighting> otherToolsAtWork() const;
    // The other tool a record names, 0 when it names only this one or none.
    quint32 otherToolOf(const ConfigToolRecord &record) const;
    // What the person is told while another tool is at work, one line; empty when none is.
    QString warning() const;

Q_SIGNALS:
    void warningChanged(QString warning);

public Q_SLOTS:
    void hear(ConfigToolRecord record);

private:
    void check();

    struct Heard {
        ConfigToolRecord record;
        std::chrono::steady_clock::time_point at;
    };

    const OwnAddresses ownAddresses;
    const ListedPlayer isListed;
    const Clock clock;
    QList<quint32> own; // as last read
    QTimer timer;
    QHash<quint32, Heard> lastHeard; // by player address; players that named another tool only
    QString shown;                   // the warning as last told
};
