/*
 * Keeps the monitor's application list, the stored monitored-applications file and the GUI in
 * step. Each edit slot forwards a change to the monitor and then calls getApplist. getApplist
 * copies the monitor's list, saves it, has the monitor take over the file's contents, reads the
 * list again and publishes it. StateChange reaches getApplist through a signal connected in the
 * constructor, so it may be called from any thread. Every slot returns at once while no monitor is
 * set.
 */
#include "wdtapplicationmanager.h"

#include "settings/applicationlistmerge.h"
#include "settings/xmlreadwritecontroller.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

namespace appMonitor {

namespace {

// Sizes the log buffer below; the one extra byte holds the terminator, so vsnprintf cuts longer
// texts at this many characters.
constexpr std::size_t logTextLimit = 1051;

const char *boolWord(bool value)
{
    return value ? "true" : "false";
}

} // namespace

WDTApplicationManager *WDTApplicationManager::Inst()
{
    static WDTApplicationManager instance;
    return &instance;
}

WDTApplicationManager::WDTApplicationManager() : store_(data::XMLReadWriteController::Inst())
{
    // AutoConnection queues the call when the signal is emitted from a thread other than the
    // manager's, so a monitor callback ends in the manager's thread.
    connect(this, &WDTApplicationManager::notifyStateChange, this, &WDTApplicationManager::getApplist,
            Qt::AutoConnection);
}

void WDTApplicationManager::setAppMonitor(iAppMonitor *monitor)
{
    monitor_ = monitor;
}

void WDTApplicationManager::StateChange()
{
    // Static, so it can be passed to the monitor as a plain callback; it reaches the single
    // instance through Inst().
    Q_EMIT Inst()->notifyStateChange();
}

void WDTApplicationManager::LogginxgHandler(MsgType level, const char *format, ...)
{
    char text[logTextLimit + 1];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    switch (level) {
    case MSG_WARNING: qWarning("%s", text); break;
    case MSG_CRITICAL: qCritical("%s", text); break;
    case MSG_FATAL: qFatal("%s", text);
    case MSG_INFO: qInfo("%s", text); break;
    }
}

std::optional<QList<WDTApplicationData>> WDTApplicationManager::monitoredApplications()
{
    const int count = monitor_->getCurrentNumApps();
    const Wdt_Application *records = monitor_->getAppsList();
    // A null list with a positive count means the list could not be read. With a count of 0, an
    // empty list is returned even when the pointer is null.
    if (records == nullptr && count > 0)
        return std::nullopt;
    QList<WDTApplicationData> applications;
    for (int i = 0; i < count; ++i) {
        // setApp overwrites the whole object, so the empty name and path given here never survive.
        WDTApplicationData application{QString(), QString()};
        application.setApp(records[i]);
        applications.append(application);
    }
    // The monitor's list is released only after every record has been copied into the returned
    // list.
    freeApplist();
    return applications;
}

void WDTApplicationManager::takeOver(const QList<WDTApplicationData> &stored, const QList<WDTApplicationData> &mine)
{
    // Matches by name only; when names repeat, the first entry with that name is used.
    const auto findIn = [](const QList<WDTApplicationData> &list, const QString &name) {
        return std::find_if(list.cbegin(), list.cend(),
                            [&name](const WDTApplicationData &application) { return application.getName() == name; });
    };
    // Removals come first: entries the monitor holds that the file lacks are taken out of the
    // monitor.
    for (const WDTApplicationData &application : mine) {
        if (findIn(stored, application.getName()) == stored.cend())
            monitor_->removeApplication(application.getName().toStdString());
    }
    for (const WDTApplicationData &application : stored) {
        const auto own = findIn(mine, application.getName());
        // An entry is added when the monitor lacks the name, and overridden when the fields
        // samePersonFields compares differ. Equal entries are left untouched.
        if (own == mine.cend() || !data::ApplicationListMerge::samePersonFields(*own, application))
            monitor_->addOrOverrideApplication(
                application.getName().toStdString(), application.getPath().toStdString(), application.getTimeOutValue(),
                application.getFailureMax(), application.getMonitoringEnabled(), application.getLedMonitoringEnabled());
    }
}

void WDTApplicationManager::getApplist()
{
    if (monitor_ == nullptr)
        return;
    const std::optional<QList<WDTApplicationData>> mine = monitoredApplications();
    if (!mine)
        return;
    store_->setXmlAppData(*mine);
    // The write's result is kept and reported through notifyAppListStored after the list is
    // published.
    const bool stored = store_->writeXML(XMLFileType::MONITORED_APPLICATIONS);
    // The file may hold what another program changed meanwhile: the monitor takes it over.
    takeOver(store_->getXMLAppData(), *mine);
    // Read again because takeOver may have changed the monitor. If this second read fails, the
    // list saved above is published instead.
    const QList<WDTApplicationData> applications = monitoredApplications().value_or(*mine);
    for (const WDTApplicationData &application : applications)
        qInfo().noquote() << "Application Name" << application.getName()
                          << "Application Monitoring Status :" << boolWord(application.getMonitoringEnabled())
                          << "Application LED Monitoring Status :" << boolWord(application.getLedMonitoringEnabled())
                          << "Application TimeoutValue :" << application.getTimeOutValue()
                          << "Application Restart Count :" << application.getFailureMax();
    Q_EMIT notifySetAppMonitorListData(applications);
    Q_EMIT notifyAppListStored(stored);
}

void WDTApplicationManager::freeApplist()
{
    if (monitor_ == nullptr)
        return;
    monitor_->freeApplist();
    qInfo("END");
}

void WDTApplicationManager::updateApplicationData(WDTApplicationData appData)
{
    if (monitor_ == nullptr)
        return;
    monitor_->addOrOverrideApplication(appData.getName().toStdString(), appData.getPath().toStdString(),
                                       appData.getTimeOutValue(), appData.getFailureMax(),
                                       appData.getMonitoringEnabled(), appData.getLedMonitoringEnabled());
    getApplist();
}

void WDTApplicationManager::removeApplicationData(WDTApplicationData appData)
{
    if (monitor_ == nullptr)
        return;
    monitor_->removeApplication(appData.getName().toStdString());
    getApplist();
}

void WDTApplicationManager::stopMonitoringAll(int monitoringEnabled)
{
    if (monitor_ == nullptr)
        return;
    monitor_->stopMonitorAll(monitoringEnabled);
    getApplist();
}

} // namespace appMonitor
