/*
 * Applies the acceptance rules for the type-1 to type-4 announcements through two shared checks.
 * The datagram's IPv4 source must equal the announced address, and each key field must be a
 * VyxUid. The checks run in order and stop at the first failure, so one rejected announcement logs
 * at most one warning. Every warning first asks the optional drop log, keyed by the source's text,
 * so a noisy sender is throttled.
 */
#include "announcementacceptance.h"

#include "logger/ratelimitedlog.h"

namespace announcement {

namespace {

bool shouldLogDrop(RateLimitedLog *dropLog, const QHostAddress &source)
{
    return !dropLog || dropLog->admit(source.toString());
}

bool cameFromAnnouncedAddress(const char *what, quint32 announcedIp, const QHostAddress &source,
                              RateLimitedLog *dropLog)
{
    bool isIPv4 = false;
    // The converted value counts as a match only when isIPv4 is also set, so a source that is not
    // IPv4 cannot pass through a coincidental value.
    if (source.toIPv4Address(&isIPv4) == announcedIp && isIPv4)
        return true;
    if (shouldLogDrop(dropLog, source))
        qWarning("%s of vyx ip[%s] came from [%s]; dropped", what, qUtf8Printable(QHostAddress(announcedIp).toString()),
                 qUtf8Printable(source.toString()));
    return false;
}

bool hasWellFormedKey(const char *what, const QByteArray &key, quint32 announcedIp, const QHostAddress &source,
                      RateLimitedLog *dropLog)
{
    if (isWellFormedVyxUid(key))
        return true;
    if (shouldLogDrop(dropLog, source))
        qWarning("%s of vyx ip[%s] has a malformed key; dropped", what,
                 qUtf8Printable(QHostAddress(announcedIp).toString()));
    return false;
}

} // namespace

bool acceptDevice(ConfigVYXDetail &device, const QHostAddress &source, RateLimitedLog *dropLog)
{
    const char what[] = "Announcement";
    if (!cameFromAnnouncedAddress(what, device.ip, source, dropLog)
        || !hasWellFormedKey(what, device.keyText(), device.ip, source, dropLog))
        return false;
    // Too many display strings do not refuse the device. The list is cut in place to its first
    // entries, and port order is kept.
    if (device.edidList.size() > MAX_DISPLAY_STRINGS) {
        if (shouldLogDrop(dropLog, source))
            qWarning("Announcement of vyx ip[%s] carries %d display strings; only the first %d are kept",
                     qUtf8Printable(QHostAddress(device.ip).toString()), int(device.edidList.size()),
                     MAX_DISPLAY_STRINGS);
        device.edidList.resize(MAX_DISPLAY_STRINGS);
    }
    return true;
}

bool acceptHeartbeatDetails(const PairedInfoStruct &status, const QHostAddress &source, RateLimitedLog *dropLog)
{
    const char what[] = "Heartbeat status";
    const QByteArray pairedKey = status.pairedKey();
    // Short-circuit order: the paired key is checked only when it is non-empty, and only after the
    // address and self key have passed.
    return cameFromAnnouncedAddress(what, status.ip, source, dropLog)
           && hasWellFormedKey(what, status.selfKey(), status.ip, source, dropLog)
           && (pairedKey.isEmpty() || hasWellFormedKey(what, pairedKey, status.ip, source, dropLog));
}

bool acceptToolDetails(const ConfigToolRecord &record, const QHostAddress &source, RateLimitedLog *dropLog)
{
    const char what[] = "Configuration tool record";
    return cameFromAnnouncedAddress(what, record.ip, source, dropLog)
           && hasWellFormedKey(what, record.keyText(), record.ip, source, dropLog);
}

} // namespace announcement
