#pragma once

#include "ivyxwmiinterface.h"

#include <QObject>

#include <memory>

namespace WmiC {

// The service's single gateway to the firmware. It identifies the platform once at
// service start and keeps the platform's capabilities for every other part.
class WmiController : public QObject
{
    Q_OBJECT

public:
    static std::shared_ptr<WmiController> getInst();
    ~WmiController() override;

    // Whether the platform is supported; the first success fills the capability cache,
    // a failure is not kept (the next call asks again).
    bool CheckPlatformCapability();
    bool CheckPlayerFailoverCapability() const;
    bool CheckLedCapability() const;
    bool CheckServerMonitorCapability() const;
    bool CheckAdvanceSettingCapability() const;
    bool CheckAlwaysWDTCapability() const;
    int GetWdtDriverType() const;
    void IntializeComLibrary();

    static std::shared_ptr<WmiController> m_pInstance;

private:
    WmiController();

    std::shared_ptr<iVyxWmiInterface> wmiMethods;

    // Written once by CheckPlatformCapability in the main thread before any other thread starts.
    bool platformSupported = false;
    bool playerFailoverCapable = false;
    bool ledCapable = false;
    bool serverMonitorCapable = false;
    bool advancedSettingCapable = false;
    bool alwaysWdtCapable = false;
    int wdtDriverType = 0;
};

} // namespace WmiC
