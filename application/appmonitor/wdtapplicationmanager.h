#pragma once

#include "appmonitor/iappmonitor.h"
#include "appmonitor/monitortypes.h"
#include "appmonitor/wdtapplicationdata.h"

#include <QList>
#include <QObject>

#include <optional>

namespace data {
class XMLReadWriteController;
}

namespace appMonitor {

// The one way the GUI side changes the monitored applications: forwards each edit to
// the monitor, then reads the monitor's list back, saves what changed in it to the
// monitored-applications file, has the monitor take over what the file holds (what other
// programs changed too) and publishes it. Every state change the monitor reports ends the
// same way, and so does a change of the file by another program (getApplist()). GUI
// thread only; does nothing until a monitor is set.
class WDTApplicationManager : public QObject
{
    Q_OBJECT

public:
    static WDTApplicationManager *Inst();

    // Not owned; null stops every operation again.
    void setAppMonitor(iAppMonitor *monitor);

    // Called by the monitor from any thread; the list is republished in the GUI thread.
    static void StateChange();
    // printf-style log callback: level 1 warning, 2 critical, 3 fatal, 4 info, else nothing;
    // the text is cut at 1051 characters.
    static void LogginxgHandler(MsgType level, const char *format, ...) Q_ATTRIBUTE_FORMAT_PRINTF(2, 3);

public Q_SLOTS:
    void updateApplicationData(appMonitor::WDTApplicationData appData);
    void removeApplicationData(appMonitor::WDTApplicationData appData);
    // 0 all off, 1 all on, 2 stop the probes.
    void stopMonitoringAll(int monitoringEnabled);
    void getApplist();
    void freeApplist();

Q_SIGNALS:
    void notifyStateChange();
    void notifySetAppMonitorListData(QList<appMonitor::WDTApplicationData> appList);
    // After each save of the list: whether the file holds the list as published, so the
    // window can say that what it shows will not survive a restart.
    void notifyAppListStored(bool stored);

private:
    WDTApplicationManager();

    // The monitor's list now; nothing when it could not be had.
    std::optional<QList<WDTApplicationData>> monitoredApplications();
    // Has the monitor hold the stored list's entries (mine: what it held when the list was saved).
    void takeOver(const QList<WDTApplicationData> &stored, const QList<WDTApplicationData> &mine);

    data::XMLReadWriteController *store_;
    iAppMonitor *monitor_ = nullptr;
};

} // namespace appMonitor
