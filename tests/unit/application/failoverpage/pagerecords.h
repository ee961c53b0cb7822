/*
 * Builds device records for the failover page tests from a key and a dotted address, with three
 * fixed 32-character keys to tell the players apart.
 */
#pragma once

#include "failover/vyxdetail.h"
#include "vyxrecord.h"

#include <cstring>

// Players of the failover page's device list, for tests.
namespace pagerecords {

inline const QByteArray keyOwn = "11111111111111111111111111111111";
inline const QByteArray keyTwo = "22222222222222222222222222222222";
inline const QByteArray keyThree = "33333333333333333333333333333333";

inline VYXDetail device(const QByteArray &key, const QString &address)
{
    VYXDetail detail;
    detail.ipv4 = qint32(vyxrecord::ipv4(address));
    // Only the first min(key size, VYX_KEY_LENGTH) bytes are copied, so a longer key is cut off
    // rather than overrunning uniqueId.
    std::memcpy(detail.uniqueId, key.constData(), size_t(qMin<qsizetype>(key.size(), VYX_KEY_LENGTH)));
    return detail;
}

} // namespace pagerecords
