#pragma once

#include "protocol/failoverrecords.h"

#include <QByteArray>
#include <QMetaType>

// One watched player, as the tray lists it.
struct HeartBeatMonitor {
    qint32 ipv4 = 0;                         // the watched player's address, host order
    char pairedKey[VYX_KEY_FIELD_SIZE] = {}; // the watched player's backup
    qint32 status = HEARTBEAT_DOWN;          // HeartBeatState

    static HeartBeatMonitor fromPairing(const PairedInfoStruct &pairing);
    QByteArray pairedKeyText() const;
};

Q_DECLARE_METATYPE(HeartBeatMonitor)
