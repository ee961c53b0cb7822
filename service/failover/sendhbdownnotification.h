#pragma once

#include "protocol/failoverrecords.h"

#include <QMap>
#include <QString>

#include <functional>
#include <mutex>

namespace playerfailover {

// Builds this player's heartbeat-status record (the liveness of the player it backs up,
// as this player judges it) and hands it to the multicast announcements. Called from the
// main thread and the multicast receiver thread.
class SendHBDownNotification
{
public:
    struct Sources {
        // This device's fresh record: address, connected ports, key.
        std::function<ConfigVYXDetail()> ownRecord;
        // Hands the record to the heartbeat-status announcement.
        std::function<void(const PairedInfoStruct &)> announce;
    };

    // The service's notification: this device's identity, the service's multicast announcements.
    static SendHBDownNotification *getInst();

    explicit SendHBDownNotification(Sources sources);

    // The pairing map, SelfVyxKey text to PairedVYXKey text.
    void pubSetPairedInfoMap(QMap<QString, QString> map);
    // With portCheck, a player whose first HDMI port is not connected announces 1.
    void sendHBStatus(int state, bool portCheck);

private:
    const Sources sources;
    mutable std::mutex mutex; // guards pairedInfoMap
    QMap<QString, QString> pairedInfoMap;
};

} // namespace playerfailover
