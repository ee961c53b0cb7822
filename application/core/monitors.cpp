/*
 * Builds the application monitor from the stored application list and, when a server timing is
 * given, the server monitor too, then hands them to WDTMain. The destructor stops each monitor and
 * detaches it from its manager before deleting it.
 */
#include "monitors.h"

#include "appmonitor/wdtapplicationmanager.h"
#include "core/wdtmain.h"
#include "networkmonitor/networkadapters.h"
#include "servermonitor/servermonitormanager.h"
#include "settings/xmlreadwritecontroller.h"

#include <QList>

namespace wdt {

Monitors::~Monitors()
{
    if (appMonitor_) {
        appMonitor_->stopMonitorAll(2);
        // Detached before the reset, so the manager never holds a pointer to the deleted monitor.
        appMonitor::WDTApplicationManager::Inst()->setAppMonitor(nullptr);
        appMonitor_.reset();
    }
    if (serverMonitor_) {
        // The worker and the checks under way stop within a moment; the destructor waits for them.
        serverMonitor_->setStopServerMonitorThread(false);
        serverMonitor::ServerMonitorManager::Inst()->setServerMonitor(nullptr);
        serverMonitor_.reset();
    }
}

void Monitors::start(const std::optional<serverMonitor::ServerMonitorTiming> &serverTiming)
{
    QList<Wdt_Application> records;
    for (const appMonitor::WDTApplicationData &application : data::XMLReadWriteController::Inst()->getXMLAppData())
        records << application.getApp();
    appMonitor_ = std::make_unique<appMonitor::AppMonitorLinux>(records.data(), int(records.size()),
                                                                appMonitor::WDTApplicationManager::LogginxgHandler,
                                                                appMonitor::WDTApplicationManager::StateChange);
    if (!serverTiming) {
        WDTMain::getInst()->init(appMonitor_.get());
        return;
    }
    // Fills the adapter table before the server monitor is built.
    NetworkAdapters::getInst()->fillDataIntoMap();
    serverMonitor_ = std::make_unique<serverMonitor::ServerMonitor>(nullptr, *serverTiming);
    WDTMain::getInst()->init(appMonitor_.get(), serverMonitor_.get());
}

} // namespace wdt
