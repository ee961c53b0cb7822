/*
 * Converts a player's pair status record, keeping its IP and status and trimming both keys.
 */
#include "heartbeatdata.h"

HeartBeatData::HeartBeatData(const PairedInfoStruct &status)
    : ip(qint32(status.ip)),
      status(status.status),
      pairedKey(QString::fromUtf8(status.pairedKey()).trimmed()),
      selfKey(QString::fromUtf8(status.selfKey()).trimmed())
{
}
