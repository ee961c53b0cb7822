#include "advancedtabcontroller.h"

#include "settings/settingslayout.h"
#include "settings/xmlfiletype.h"
#include "settings/xmlreadwritecontroller.h"

#include <QDebug>

#include <utility>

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

void AdvancedTabController::setServedCheck(std::function<bool()> check)
{
    served = std::move(check);
}

bool AdvancedTabController::isServed() const
{
    return !served || served();
}

void AdvancedTabController::init()
{
    store()->readXML(XMLFileType::ADVANCED_SETTINGS);
    takeStoredSettings();
    Q_EMIT notifyShowWDTSettingsChanged(showWdt);
    if (isServed())
        sendSetting(store()->getAdvanceSetting(), false);
    Q_EMIT notifyEnableHardwareWDTChanged(enableWdt);
}

void AdvancedTabController::takeStoredSettings()
{
    int *setting = store()->getAdvanceSetting();
    showWdt = setting[0] != 0;
    timeout = setting[2];
    if (alwaysWdt())
        setting[1] = 1;
    enableWdt = setting[1] != 0;
}

void AdvancedTabController::showStoredSettings()
{
    if (!store()->rereadAdvancedSettings())
        return;
    takeStoredSettings();
    Q_EMIT notifyShowWDTSettingsChanged(showWdt);
    Q_EMIT notifyEnableHardwareWDTChanged(enableWdt);
}

void AdvancedTabController::SaveButtonPressed(bool isShowWDT, bool isStart)
{
    qInfo("Save button is pressed, Show Wdt : %d, Enable WDT : %d", int(isShowWDT), int(isStart));
    const auto refuse = [this] {
        Q_EMIT notifyShowMessageBox(0);
        Q_EMIT notifyShowWDTSettingsChanged(showWdt);
        Q_EMIT notifyEnableHardwareWDTChanged(enableWdt);
    };
    const bool served = isServed();
    if (isStart != enableWdt && !served) {
        // The service's answer would reach the instance it serves, not this one.
        qWarning("Hardware watchdog change to %d not sent: the service serves the application of another instance "
                 "(it holds 127.0.0.1:9081), which shows the watchdog as it is",
                 int(isStart));
        refuse();
        return;
    }
    // EnableWDT reaches the file with the service's answer; the show-at-start-up flag is
    // written when it changed, and nothing else, so another program's change stays.
    if (isShowWDT != showWdt) {
        store()->setShowStartup(isShowWDT);
        if (!store()->writeAdvancedSettingFields(settingslayout::AlwaysShowField)) {
            // Not stored (an account outside the suite's group may not write the file; the log
            // says why): said as a refused change is, and the window shows what holds.
            store()->setShowStartup(showWdt);
            refuse();
            return;
        }
        showWdt = isShowWDT;
    }
    if (!served)
        return;
    int setting[settingCount] = {isShowWDT, isStart, timeout};
    sendSetting(setting, true);
}

void AdvancedTabController::AdvancedSettingChangeStatus(AdvancedSettingsStatus status)
{
    // A confirmed request stores what the user chose; otherwise (a refusal, or the answer to
    // another program's request) the service's report of the watchdog's state is what holds.
    const std::optional<Request> answered = std::exchange(pending, std::nullopt);
    int enabled = status.result == resultSuccess && answered ? answered->enableWdt : status.wdtEnabled;
    if (alwaysWdt())
        enabled = 1;
    store()->setAdvanceSetting(enabled, timeout);
    store()->writeAdvancedSettingFields(settingslayout::EnableWdtField);
    enableWdt = enabled != 0;
    qInfo("Status from Service : %d, WDT Enabled: %d, timeoutValue : %d", status.result, enabled, timeout);
    Q_EMIT notifyEnableHardwareWDTChanged(enabled != 0);

    // Only the answer to a person's change shows a message: not the one to the request sent
    // at start, nor one to another program's.
    if (answered && answered->fromWindow)
        Q_EMIT notifyShowMessageBox(status.result == resultSuccess ? 1 : 0);
}

void AdvancedTabController::sendSetting(int *setting, bool fromWindow)
{
    pending = Request{setting[1], fromWindow};
    Q_EMIT notifyAdvancedSettingChanged(setting, settingCount);
}

} // namespace WatchDogTimer
