#include "advancedtabcontroller.h"

#include "settings/xmlfiletype.h"
#include "settings/xmlreadwritecontroller.h"

#include <QDebug>

namespace WatchDogTimer {

namespace {

constexpr int settingCount = 3; // AlwaysShow, EnableWDT, TimeOutValue
constexpr int resultSuccess = 1;

data::XMLReadWriteController *store()
{
    return data::XMLReadWriteController::Inst();
}

bool alwaysWdt()
{
    if (store()->getAlwaysWDTEnable() == 0)
        return false;
    qInfo("SET AlwaysWDT Enable");
    return true;
}

} // namespace

AdvancedTabController *AdvancedTabController::getInst()
{
    static AdvancedTabController instance;
    return &instance;
}

AdvancedTabController::AdvancedTabController(QObject *parent) : QObject(parent) {}

void AdvancedTabController::init()
{
    store()->readXML(XMLFileType::ADVANCED_SETTINGS);
    int *setting = store()->getAdvanceSetting();
    timeout = setting[2];
    showWdt = setting[0] != 0;
    if (alwaysWdt()) {
        enableWdt = true;
        setting[1] = 1;
    } else {
        enableWdt = setting[1] != 0;
    }
    Q_EMIT notifyShowWDTSettingsChanged(showWdt);
    sendSetting(setting);
    Q_EMIT notifyEnableHardwareWDTChanged(enableWdt);
}

void AdvancedTabController::SaveButtonPressed(bool isShowWDT, bool isStart)
{
    qInfo("Save button is pressed, Show Wdt : %d, Enable WDT : %d", int(isShowWDT), int(isStart));
    // EnableWDT reaches the file with the service's answer.
    store()->setShowStartup(isShowWDT);
    if (!store()->writeXML(XMLFileType::ADVANCED_SETTINGS)) {
        // Not stored (an account outside the suite's group may not write the file; the log
        // says why): said as a refused change is, and the window shows what holds.
        store()->setShowStartup(showWdt);
        Q_EMIT notifyShowMessageBox(0);
        Q_EMIT notifyShowWDTSettingsChanged(showWdt);
        Q_EMIT notifyEnableHardwareWDTChanged(enableWdt);
        return;
    }
    showWdt = isShowWDT;
    int setting[settingCount] = {isShowWDT, isStart, timeout};
    sendSetting(setting);
}

void AdvancedTabController::AdvancedSettingChangeStatus(AdvancedSettingsStatus status)
{
    // A confirmed request stores what the user chose; otherwise the service's
    // report of the watchdog's state is what holds.
    int enabled = status.result == resultSuccess && requestedEnableWdt ? *requestedEnableWdt : status.wdtEnabled;
    if (alwaysWdt())
        enabled = 1;
    store()->setAdvanceSetting(enabled, timeout);
    store()->writeXML(XMLFileType::ADVANCED_SETTINGS);
    qInfo("Status from Service : %d, WDT Enabled: %d, timeoutValue : %d", status.result, enabled, timeout);
    Q_EMIT notifyEnableHardwareWDTChanged(enabled != 0);

    // The answer to the request sent at start shows no message.
    if (!statusSeen) {
        statusSeen = true;
        return;
    }
    Q_EMIT notifyShowMessageBox(status.result == resultSuccess ? 1 : 0);
}

void AdvancedTabController::sendSetting(int *setting)
{
    requestedEnableWdt = setting[1];
    Q_EMIT notifyAdvancedSettingChanged(setting, settingCount);
}

} // namespace WatchDogTimer
