#pragma once

#include "protocol/failoverrecords.h"

#include <QByteArray>
#include <QList>
#include <QMetaType>

// One player of the service's device list, as the failover page draws it.
struct VYXDetail {
    static constexpr qsizetype EDID_SLOT_SIZE = 256;

    qint32 ipv4 = 0;                        // host order
    char uniqueId[VYX_KEY_FIELD_SIZE] = {}; // 32 characters and a zero byte
    QList<QByteArray> edidList;             // each exactly one slot: the EDID text, then zero bytes

    static VYXDetail fromDevice(const ConfigVYXDetail &device);
    QByteArray uniqueIdText() const;
};

Q_DECLARE_METATYPE(VYXDetail)
