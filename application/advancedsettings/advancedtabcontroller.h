#pragma once

#include "protocol/ipcpayloads.h"

#include <QObject>

#include <functional>
#include <optional>

namespace WatchDogTimer {

// The logic of the advanced (watchdog) settings: loads them at start and sends
// them to the service, saves the user's changes, takes in the service's answer
// and asks the window to report a failed save. GUI thread only.
//
// The service answers only the application that holds its reply port: another instance
// (a second desktop user's) does not switch the watchdog, and says so as for a change
// that was not stored. Every answer shows the watchdog as the service reports it, also one
// to another program's request, and the window follows the file when another program
// changed it.
class AdvancedTabController : public QObject
{
    Q_OBJECT

public:
    static AdvancedTabController *getInst();
    explicit AdvancedTabController(QObject *parent = nullptr);

    // Whether the service serves this instance (it holds the port the answers go to);
    // without one set, it does.
    void setServedCheck(std::function<bool()> served);

    // Reads the advanced settings again, shows them and sends them to the service (only
    // where the service serves this instance).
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
    // Another program changed the file: the window shows what it holds now.
    void showStoredSettings();

private:
    // A request on its way, answered by the service's next answer.
    struct Request {
        int enableWdt = 0;
        bool fromWindow = false; // a person's change, whose answer the window reports
    };

    void sendSetting(int *setting, bool fromWindow);
    // What the file holds, as the window shows it (the platform may keep the watchdog on).
    void takeStoredSettings();
    bool isServed() const;

    bool showWdt = false;
    bool enableWdt = false;
    int timeout = 0; // as the file holds it, sent with every save
    std::optional<Request> pending;
    std::function<bool()> served;
};

} // namespace WatchDogTimer
