/*
 * Registers the shared protocol types first, then ServerMonitorStruct and its list by name, so
 * that queued connections can carry them.
 */
#include "applicationmetatypes.h"

#include "protocol/metatypes.h"
#include "servermonitor/servermonitorstruct.h"

#include <QList>
#include <QMetaType>

namespace application {

void registerMetaTypes()
{
    protocol::registerMetaTypes();
    qRegisterMetaType<ServerMonitorStruct>("ServerMonitorStruct");
    qRegisterMetaType<QList<ServerMonitorStruct>>("QList<ServerMonitorStruct>");
}

} // namespace application
