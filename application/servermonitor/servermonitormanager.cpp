/*
 * Connects the table's edits to the server monitor and the settings store through a single
 * instance made on first use. Each edit slot changes the monitor, then ends in
 * updateServerMonitorXML, which stores the list, has the monitor take over the file's content, and
 * publishes the result. Until a monitor is set, every call returns without effect.
 */
#include "servermonitormanager.h"

#include "servermonitor.h"
#include "settings/xmlreadwritecontroller.h"

namespace serverMonitor {

ServerMonitorManager *ServerMonitorManager::Inst()
{
    // A function-local static is built on the first call, and C++ makes that construction
    // thread-safe; it lives until the program exits.
    static ServerMonitorManager instance;
    return &instance;
}

ServerMonitorManager::ServerMonitorManager() : QObject(nullptr), store(data::XMLReadWriteController::Inst()) {}

void ServerMonitorManager::setServerMonitor(ServerMonitor *monitor)
{
    serverMonitor = monitor;
}

int ServerMonitorManager::getNumServerAdded() const
{
    return serverMonitor ? serverMonitor->getCurrentNumServers() : 0;
}

void ServerMonitorManager::showData()
{
    if (serverMonitor)
        Q_EMIT notifySetServerMonitorListData(serverMonitor->getAddedServerList());
}

void ServerMonitorManager::updateServerMonitorXML()
{
    if (!serverMonitor)
        return;
    store->setXmlServerData(serverMonitor->getAddedServerList());
    // The write's result is kept before the file is read back, so notifyServerListStored reports
    // this write and not the takeover that follows.
    const bool stored = store->writeXML(XMLFileType::MONITORED_SERVERS);
    // The file may hold what another program changed meanwhile: the monitor takes it over.
    serverMonitor->takeOver(store->getXMLServerData());
    // The published list is read after takeOver, so it already holds what the file added or
    // changed.
    Q_EMIT notifySetServerMonitorListData(serverMonitor->getAddedServerList());
    Q_EMIT notifyServerListStored(stored);
}

void ServerMonitorManager::updateServerData(ServerMonitorStruct serverData)
{
    if (!serverMonitor)
        return;
    // The route port goes in empty, which the record type treats as unknown; only name, interval
    // and monitoring flag come from the table.
    serverMonitor->AddNewServer(serverData.serverName, QString(), serverData.refreshInterval,
                                serverData.monitoringEnabled);
    updateServerMonitorXML();
}

void ServerMonitorManager::removeServerData(ServerMonitorStruct serverData)
{
    if (!serverMonitor)
        return;
    serverMonitor->removeServer(serverData);
    updateServerMonitorXML();
}

void ServerMonitorManager::setServerMonitoringFlag(int index, bool flag)
{
    if (!serverMonitor)
        return;
    serverMonitor->setServerMonitoring(index, flag);
    updateServerMonitorXML();
}

} // namespace serverMonitor
