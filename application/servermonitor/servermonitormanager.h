#pragma once

#include "servermonitorstruct.h"

#include <QList>
#include <QObject>

namespace data {
class XMLReadWriteController;
}

namespace serverMonitor {

class ServerMonitor;

// Go-between of the server monitor, the server table and the settings store:
// applies the user's changes to the monitor, publishes the new list and
// rewrites the monitored-servers file. Its two list signals are also how the
// monitor's worker thread reports to the GUI thread.
class ServerMonitorManager : public QObject
{
    Q_OBJECT

public:
    // Built on first use, in the GUI thread.
    static ServerMonitorManager *Inst();

    // Not owned: the window deletes the monitor. Until one is set every operation does nothing.
    void setServerMonitor(ServerMonitor *monitor);
    int getNumServerAdded() const;
    // Saves what changed in the monitor's list to the monitored-servers file, has the monitor
    // take over what the file holds (what other programs changed too), publishes the list
    // and says whether it was stored. Also what a change of the file by another program calls.
    void updateServerMonitorXML();

public Q_SLOTS:
    void updateServerData(ServerMonitorStruct serverData);
    void removeServerData(ServerMonitorStruct serverData);
    void showData();
    void setServerMonitoringFlag(int index, bool flag);

Q_SIGNALS:
    void notifySetServerMonitorListData(QList<ServerMonitorStruct> servers);
    void signalNetworkLEDStatusChanged(QList<ServerMonitorStruct> servers);
    // After each save of the list: whether the file holds the list as published, so the
    // window can say that what it shows will not survive a restart.
    void notifyServerListStored(bool stored);

private:
    ServerMonitorManager();

    data::XMLReadWriteController *store;
    ServerMonitor *serverMonitor = nullptr;
};

} // namespace serverMonitor
