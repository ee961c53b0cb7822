#include "wmicontroller.h"

#include "settings/xmlreadwritecontrollerbase.h"
#include "vyxwmimethods.h"

#include <QDebug>

#include <mutex>

namespace WmiC {

namespace {

enum PlatformCheck : int {
    PLATFORM_SUPPORTED = 0,
    PLAYER_FAILOVER = 1,
    HARDWARE_LED = 2,
    SERVER_MONITOR = 3,
    ADVANCED_SETTING = 4,
    ALWAYS_WDT = 5,
};

} // namespace

std::shared_ptr<WmiController> WmiController::m_pInstance;

std::shared_ptr<WmiController> WmiController::getInst()
{
    static std::mutex instanceMutex;
    std::lock_guard<std::mutex> lock(instanceMutex);
    if (!m_pInstance)
        m_pInstance.reset(new WmiController);
    return m_pInstance;
}

WmiController::WmiController()
    : wmiMethods(VyxWmiMethods::Instance())
{
}

WmiController::~WmiController()
{
    wmiMethods->closeWMI();
}

bool WmiController::CheckPlatformCapability()
{
    if (platformSupported)
        return true;
    if (wmiMethods) {
        qInfo("Wmi method is not null. Checking Platform Capability with Board ID object is not NULL.");
        platformSupported = wmiMethods->CheckPlatformCapabilityWithBoardID(PLATFORM_SUPPORTED) != 0;
    }
    if (!platformSupported) {
        qInfo("Product Not Capable");
        return false;
    }
    // The failover check reads the list of failover-capable platforms from this file.
    dataB::XMLReadWriteControllerbase::Inst()->readXML(XMLFileType::FAILOVER_PLATFORMS);
    playerFailoverCapable = wmiMethods->CheckPlatformCapabilityWithBoardID(PLAYER_FAILOVER) != 0;
    ledCapable = wmiMethods->CheckPlatformCapabilityWithBoardID(HARDWARE_LED) != 0;
    serverMonitorCapable = wmiMethods->CheckPlatformCapabilityWithBoardID(SERVER_MONITOR) != 0;
    advancedSettingCapable = wmiMethods->CheckPlatformCapabilityWithBoardID(ADVANCED_SETTING) != 0;
    alwaysWdtCapable = wmiMethods->CheckPlatformCapabilityWithBoardID(ALWAYS_WDT) != 0;
    wdtDriverType = wmiMethods->GetPlatformWdtDriverTypeWithBoardID();
    return true;
}

bool WmiController::CheckPlayerFailoverCapability() const
{
    return playerFailoverCapable;
}

bool WmiController::CheckLedCapability() const
{
    return ledCapable;
}

bool WmiController::CheckServerMonitorCapability() const
{
    return serverMonitorCapable;
}

bool WmiController::CheckAdvanceSettingCapability() const
{
    return advancedSettingCapable;
}

bool WmiController::CheckAlwaysWDTCapability() const
{
    return alwaysWdtCapable;
}

int WmiController::GetWdtDriverType() const
{
    return wdtDriverType;
}

void WmiController::IntializeComLibrary()
{
    wmiMethods->initializeCOMLib();
}

} // namespace WmiC
