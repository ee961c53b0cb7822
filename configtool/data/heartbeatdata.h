#pragma once

#include "protocol/failoverrecords.h"

#include <QMetaType>
#include <QString>

// The heartbeat status of one configured pair as a player announced it. Entries are
// equal when their content players (selfKey) are, so the tray finds a pair's entry.
struct HeartBeatData {
    HeartBeatData() = default;
    // Keys read up to their zero byte as UTF-8, white space trimmed.
    explicit HeartBeatData(const PairedInfoStruct &status);

    bool operator==(const HeartBeatData &other) const { return selfKey == other.selfKey; }
    bool operator!=(const HeartBeatData &other) const { return !(*this == other); }

    qint32 ip = 0; // IPv4, host order, of the reporting player
    qint32 status = HEARTBEAT_ALIVE;
    QString pairedKey; // the backup player
    QString selfKey;   // the content player
};

Q_DECLARE_METATYPE(HeartBeatData)
