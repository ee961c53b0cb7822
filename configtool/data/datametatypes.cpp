/*
 * Registers the protocol's types first, then the tool's two records and their lists under their
 * spelled names, so queued signals can carry them.
 */
#include "datametatypes.h"

#include "heartbeatdata.h"
#include "vyxdata.h"

#include "protocol/metatypes.h"

#include <QList>
#include <QMetaType>

namespace tooldata {

void registerMetaTypes()
{
    protocol::registerMetaTypes();
    qRegisterMetaType<VYXData>("VYXData");
    qRegisterMetaType<QList<VYXData>>("QList<VYXData>");
    qRegisterMetaType<HeartBeatData>("HeartBeatData");
    qRegisterMetaType<QList<HeartBeatData>>("QList<HeartBeatData>");
}

} // namespace tooldata
