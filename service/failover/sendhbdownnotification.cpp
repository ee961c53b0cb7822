/*
 * Builds and announces this player's heartbeat-status record: its fresh address, its own key, its
 * backup's key from the pairing map, and a status. The map is replaced whole under the mutex and
 * read under it. Fetching the own record and announcing run outside the lock.
 */
#include "sendhbdownnotification.h"

#include "vyxedidinfo.h"

#include "multicast/multicastmessagecontroller.h"

namespace playerfailover {

SendHBDownNotification *SendHBDownNotification::getInst()
{
    static SendHBDownNotification instance([] {
        Sources sources;
        auto identity = std::make_shared<VYXEDIDInfo>();
        sources.ownRecord = [identity] { return identity->getVyx(); };
        sources.announce = [](const PairedInfoStruct &record) {
            multicast::MulticastMessageController::getInst()->setHeartBeatStatus(record);
        };
        return sources;
    }());
    return &instance;
}

SendHBDownNotification::SendHBDownNotification(Sources sources) : sources(std::move(sources)) {}

void SendHBDownNotification::pubSetPairedInfoMap(QMap<QString, QString> map)
{
    const std::lock_guard lock(mutex);
    pairedInfoMap = std::move(map);
}

void SendHBDownNotification::sendHBStatus(int state, bool portCheck)
{
    const ConfigVYXDetail own = sources.ownRecord();
    const QString ownKey = QString::fromLatin1(own.keyText()).trimmed();
    // Clearing the second port's bit 2 leaves only the first port's bit: ports 2 gives 0
    // (missing), while ports 3 gives 1 (connected).
    const bool firstPortMissing = (own.portsConnected & ~2) == 0;

    PairedInfoStruct record;
    record.ip = own.ip;
    record.status = portCheck && firstPortMissing ? HEARTBEAT_ALIVE : state;
    record.setSelfKey(ownKey.toLatin1());
    {
        const std::lock_guard lock(mutex);
        // A key that is absent from the map yields an empty paired key.
        record.setPairedKey(pairedInfoMap.value(ownKey).trimmed().toUtf8());
    }
    sources.announce(record);
}

} // namespace playerfailover
