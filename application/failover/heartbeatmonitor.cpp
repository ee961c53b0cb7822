/*
 * Builds a tray entry from a pairing record: the address, the status and the pairing key cut to
 * fit the fixed key field, which pairedKeyText reads back as text.
 */
#include "heartbeatmonitor.h"

#include "protocol/fixedfield.h"

HeartBeatMonitor HeartBeatMonitor::fromPairing(const PairedInfoStruct &pairing)
{
    HeartBeatMonitor monitor;
    monitor.ipv4 = qint32(pairing.ip);
    fixedfield::copyTruncated(monitor.pairedKey, pairing.pairedKey());
    monitor.status = pairing.status;
    return monitor;
}

QByteArray HeartBeatMonitor::pairedKeyText() const
{
    return fixedfield::text(pairedKey);
}
