#pragma once

#include "protocol/ipcpayloads.h"

#include <QObject>

#include <optional>

namespace WatchDogTimer {

// The logic of the advanced (watchdog) settings: loads them at start and sends
// them to the service, saves the user's changes, takes in the service's answer
// and asks the window to report a failed save. GUI thread only.
class AdvancedTabController : public QObject
{
    Q_OBJECT

public:
    static AdvancedTabController *getInst();
    explicit AdvancedTabController(QObject *parent = nullptr);

    // Reads the advanced settings again, shows them and sends them to the service.
    void init();

Q_SIGNALS:
    void notifyShowWDTSettingsChanged(bool val);
    void notifyEnableHardwareWDTChanged(bool val);
    // AlwaysShow, EnableWDT, TimeOutValue; read during the call only.
    void notifyAdvancedSettingChanged(int *setting, int len);
    void notifyShowMessageBox(int state);

public Q_SLOTS:
    void SaveButtonPressed(bool isShowWDT, bool isStart);
    // The service's answer to every advanced-setting request.
    void AdvancedSettingChangeStatus(AdvancedSettingsStatus status);

private:
    void sendSetting(int *setting);

    bool showWdt = false;
    bool enableWdt = false;
    int timeout = 0; // taken at init, sent with every save
    bool statusSeen = false;
    // EnableWDT of the last request; stored once the service confirms the request.
    std::optional<int> requestedEnableWdt;
};

} // namespace WatchDogTimer
