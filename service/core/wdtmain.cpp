#include "wdtmain.h"

#include "boundedthreadstop.h"
#include "firewallscript.h"
#include "settings/xmlreadwritecontrollerbase.h"
#include "watchdog/watchdogtimercontroller.h"
#include "wmi/wmicontroller.h"

#include <QCoreApplication>
#include <QDebug>
#include <QThread>

namespace src {

namespace {

dataB::XMLReadWriteControllerbase *store()
{
    return dataB::XMLReadWriteControllerbase::Inst();
}

} // namespace

WDTMain *WDTMain::s_instance = nullptr;

WDTMain *WDTMain::getInst()
{
    if (!s_instance)
        s_instance = new WDTMain;
    return s_instance;
}

WDTMain *WDTMain::existingInst()
{
    return s_instance;
}

WDTMain::WDTMain()
    : QObject(nullptr)
{
    // The local IPC socket, its receiver and sender are constructed before anything
    // else (the socket binds 127.0.0.1:9080).
    qInfo("Start");
    firewallSettings();

    m_wmi = WmiC::WmiController::getInst();
    m_platformCapability = m_wmi->CheckPlatformCapability();
    if (!m_platformCapability) {
        store()->writeXML(XMLFileType::PLATFORM_CAPABILITY);
        qCritical("**********This platform is not supported**************");
        return;
    }

    m_wmi->IntializeComLibrary();
    const bool embeddedControllerWatchdog = m_wmi->GetWdtDriverType() == WatchDogTimer::VESK_EC_DRIVER;
    m_watchdog = std::make_shared<WatchDogTimer::WatchDogTimerController>(
        embeddedControllerWatchdog ? WatchDogTimer::VESK_EC_DRIVER : WatchDogTimer::VYX_WDT_DRIVER, this);
    store()->readXML(XMLFileType::ADVANCED_SETTINGS);
    if (!m_watchdog->init()) {
        m_driverAvailability = false;
        qCritical("WDTDriver Is Not Available");
        return;
    }

    store()->setPltDependencySetting(m_platformCapability);
    // The WMI controller's init() (display emulation, controller mode, call worker) runs here.
    const bool failover = m_wmi->CheckPlayerFailoverCapability();
    const bool led = m_wmi->CheckLedCapability();
    const bool serverMonitor = m_wmi->CheckServerMonitorCapability();
    const bool advanced = m_wmi->CheckAdvanceSettingCapability();
    const bool alwaysWdt = m_wmi->CheckAlwaysWDTCapability();
    qInfo("Platform Capability PlayerFailover[%d], Led[%d], ServerMonitor[%d], Advance[%d], AlwaysWdt[%d]", failover,
          led, serverMonitor, advanced, alwaysWdt);
    store()->setPlayerFailoverSetting(failover);
    store()->setHardwareLEDSupportSetting(led);
    store()->setServerMonitorCapable(serverMonitor);
    store()->setAdvancedSettingCapable(advanced);
    store()->setAlwaysWdtCapable(alwaysWdt);
    store()->writeXML(XMLFileType::PLATFORM_CAPABILITY);

    // Failover-capable platforms: EDID, device-state and pairing files, the
    // configuration-tool endpoint and its thread, player failover and the HDMI port
    // manager come here; then the service-alive heartbeat and the IP-address watch.

    makeConnection(failover);

    // Failover-capable platforms resume an interrupted HDMI port check here.

    qInfo("End");
}

WDTMain::~WDTMain()
{
    if (m_configToolThread) {
        quitAndDeleteThread(m_configToolThread, threadStopTimeoutMs);
        m_configToolThread = nullptr;
    }
    // The HDMI port manager is deleted here, then the IP watch and the service
    // heartbeat are released, before the WMI and watchdog controllers.
    m_wmi.reset();
    m_watchdog.reset();  // its last owner: stops and closes the watchdog
    if (s_instance == this)
        s_instance = nullptr;
}

bool WDTMain::getDriverAvailability() const
{
    return m_driverAvailability;
}

bool WDTMain::getPlatformCapability() const
{
    return m_platformCapability;
}

void WDTMain::firewallSettings()
{
    qInfo("%s", qUtf8Printable(firewallscript::run(store()->programDirectory())));
}

void WDTMain::makeConnection(bool /*failoverCapable*/)
{
    // The connections of the local IPC, WMI, failover and HDMI objects join here in
    // their order, those of the configuration tool only when failover-capable.
    const bool connected = connect(this, SIGNAL(notifyDisable_watchdog_timer(int*,QString,AdvancedSettingsStatus&)),
                                   m_watchdog.get(),
                                   SLOT(disable_watchdog_timer(int*,QString,AdvancedSettingsStatus&)),
                                   Qt::AutoConnection);
    if (!connected)
        qCritical("Connection failed: main controller notifyDisable_watchdog_timer to the watchdog controller");
}

void WDTMain::pubDisableWDT()
{
    qInfo("Start");
    if (m_driverAvailability) {
        qInfo("**********Drive Available**************");
        // Only the value in memory: the file keeps the watchdog enabled for the next start.
        int *setting = store()->getAdvanceSetting();
        store()->setWatchdogEnabled(0);
        AdvancedStatus status;
        emit notifyDisable_watchdog_timer(setting, QCoreApplication::applicationDirPath(), status);
    }
    qInfo("END");
}

} // namespace src
