#pragma once

#include "ivyxwmiinterface.h"
#include "network/vyxipaddress.h"
#include "protocol/configurationstates.h"
#include "protocol/edidrecord.h"
#include "protocol/failoverrecords.h"
#include "protocol/ipcpayloads.h"
#include "protocol/ledrecords.h"
#include "wmicallqueue.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace WmiC {

// The controller's pace; tests shorten it.
struct WmiTiming {
    std::chrono::milliseconds callInterval{5000};  // between two calls of the worker
    std::chrono::milliseconds edidReadDelay{5000}; // before the EDID reads of a new secondary display
    std::chrono::milliseconds disarmWait{10000};   // for the watchdog to be disarmed before a reboot
};

// The service's single gateway to the firmware. It identifies the platform once at
// service start, runs every firmware call of the running service from one priority
// queue on one worker thread (one call per period, hot-plug polls when idle), and
// keeps this device's view of its HDMI side from the results.
class WmiController : public QObject
{
    Q_OBJECT

public:
    // What player failover does when the first HDMI port is lost or comes back. Called in
    // the worker thread.
    struct PrimaryPortHooks {
        std::function<void(bool)> setHeartBeatSending;
        std::function<void()> refreshPairing;
    };

    static std::shared_ptr<WmiController> getInst();
    static std::shared_ptr<WmiController> m_pInstance;

    explicit WmiController(std::shared_ptr<iVyxWmiInterface> methods, WmiTiming timing = WmiTiming(),
                           playerfailover::VYXIPAddress address = playerfailover::VYXIPAddress());
    // Stops the worker (queued calls are dropped) and closes the WMI device.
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

    // Start-up on failover-capable platforms: display emulation, controller mode, the
    // first calls and the worker. Elsewhere nothing. Returns 1.
    int init();

    // A copy taken under deviceMutex; any thread.
    ConfigVYXDetail getCurrentVyx() const;
    bool getSWCallSupport() const;
    // An Ethernet or Wi-Fi interface is running with an IPv4 address.
    bool IsNetPresent() const;

    // Runs one method on the firmware now. A call that fails without the firmware
    // filling in byte 0 gets the returned error code there, so no failure reads as
    // success.
    unsigned char onWmiMethodCall(int methodId, g_wmi_args_t *args, wmi_output_t *output);

    void StartWmiCallThread();
    void StopWMICallThread();
    // Gives a call its effective priority; false when the call has none and is dropped.
    static bool SetWmiCallPriority(WMIMessage &message);
    bool wmiCallExistsInQueue(const PriorityConstants &priority) const;

    void setWMIDisplayEmulationBySW();
    void setMavoControllerModeSW();

    // Set once player failover exists; until then the hot-plug handling only logs.
    void setPrimaryPortHooks(PrimaryPortHooks hooks);

    // Refused firmware calls: the display-emulation change is rebooting the machine.
    static constexpr unsigned char refusedDuringReboot = static_cast<unsigned char>(-27);
    static constexpr unsigned char noWrapper = static_cast<unsigned char>(-30);

Q_SIGNALS:
    // The result of a call that was not the service's own: method id and output block.
    // Emitted in the worker thread (or at once where there is no worker).
    void notifyWMICallOutput(wmi_output_t output, int methodId);
    // From the worker when the connected HDMI ports changed.
    void notifyhpdInOutPortStatusChanged();
    void notifyPortManagerToStartPortStatus(int displayState);
    // Once per process, after the first hot-plug result of the second port.
    void notifyWMICallExecutedForVYXInfo();
    // In the main thread, before the reboot of a display-emulation change.
    void notifyDisable_watchdog_timer(int *setting, QString applicationPath, AdvancedSettingsStatus &status);
    // In the main thread, when that reboot could not be started: arm the watchdog again
    // with the stored setting.
    void notifyRestoreWatchdogSetting();

public Q_SLOTS:
    void onWMIClassMethodCall(int nMethodID, g_wmi_args_t args, WmiC::PriorityConstants priority, int isServiceCall);
    void invokeWMIcall(g_wmi_args_t inputParam, int fucntion, WmiC::PriorityConstants priority);
    void invokeWMIcallForApplication(g_wmi_args_t inputParam, int function);
    void invokeWMIcallForLed(int input, int byteNumber, int function);
    void invokeQueryWMIcallForLed();
    void slotTAddWMICallToChangeLed_C_Color(LED_COLOR color);

    void ServiceStartInitializeSwitch(WmiC::PriorityConstants priority);
    void vyxUpCall();
    void SetConnectedPorts(WmiC::PriorityConstants priority);
    // Clears the read EDID details and queues the reads of both ports.
    void SetTvDetailsUsingWMI();
    // The display to the second port: the failover judged the partner of that key down.
    void vyxDownCall(QString key);
    void AddWMICallToEnablePersistentMode(WmiC::PriorityConstants priority);
    void AddWMICallToDisablePersistentMode(WmiC::PriorityConstants priority);

    // One worker step: the next queued call, or the hot-plug polls when none is queued.
    void invokeWmiCallFromQueue();

    void setEdid(EdidType type, QString id);
    void setVyxState(int state);
    void SetVyxConfigurationState();
    // Stored configuration state to announced state.
    int GetState(int vyxState);
    void SetCurrentDisplayState();
    void InitializeEDIDList();
    void SetDisplayEmulationMode();

private:
    void StartWMICalls();
    // A call of the start-up, made at once rather than queued.
    unsigned char callNow(int methodId, g_wmi_args_t args, wmi_output_t &output);
    void queueServiceCall(int methodId, quint8 port, PriorityConstants priority);
    void answerWithoutWorker(int methodId);
    void scheduleEdidReads();
    // The pause before the reads is over: the reads are queued, then a display-emulation
    // change that waited for them.
    void readEdidsThenHeldChange();
    // Queues a display-emulation change, or holds it while EDID reads wait for their pause:
    // the reboot that follows the change must find the display ids stored.
    void queueDisplayEmulationChange(const g_wmi_args_t &args, PriorityConstants priority);
    bool portOneSwitchAllowed() const;

    PrimaryPortHooks currentPrimaryPortHooks();
    void handleServiceCallResult(const WMIMessage &message);
    void handleEdidResult(const WMIMessage &message);
    void handleHotPlugResult(const WMIMessage &message);
    void handleDisplayEmulationChange(const WMIMessage &message);
    void rebootForDisplayEmulation();
    // Runs the function in this object's thread and waits up to the time for it.
    bool runInOwnThread(const std::function<void()> &function, std::chrono::milliseconds wait);

    std::shared_ptr<iVyxWmiInterface> wmiMethods;
    const WmiTiming timing;
    const playerfailover::VYXIPAddress ipAddress;

    WmiCallQueue callQueue;
    std::unique_ptr<std::thread> workerThread; // touched only by the owning thread
    std::mutex runMutex;                       // guards workerRunning, pairs with runWake so a stop ends the pause
    std::condition_variable runWake;
    bool workerRunning = true;
    std::atomic<bool> swCall506InProgress{false};

    // Written once by CheckPlatformCapability in the main thread before any other thread starts.
    bool platformSupported = false;
    bool playerFailoverCapable = false;
    bool ledCapable = false;
    bool serverMonitorCapable = false;
    bool advancedSettingCapable = false;
    bool alwaysWdtCapable = false;
    int wdtDriverType = 0;

    mutable std::mutex deviceMutex; // guards currentVyx and the EDID members
    ConfigVYXDetail currentVyx;
    QString primaryEdid;
    QString secondaryEdid;
    QList<QByteArray> configuredEdids; // display identifiers in port order
    QList<st_edidDetail> edidDetailList;

    std::mutex hooksMutex; // guards primaryPortHooks
    PrimaryPortHooks primaryPortHooks;
    // The display shows the second port for a paired player that is down: the switches to
    // the first port that the polls queue would undo that, so they wait for vyxUpCall.
    std::atomic<bool> secondPortTakenOver{false};

    // The worker's own.
    quint32 portStatus = 0; // bit 0 first port connected, bit 1 second port
    int m_port[2] = {0, 0}; // latest hot-plug bits: [1] first port, [0] second port
    bool primaryPortConnected = false;
    bool vyxInfoNotified = false;

    std::atomic<bool> swCallSupport{false}; // set by init() in the main thread

    // Waits edidReadDelay before the reads of a new secondary display, in this object's
    // thread: a sleep there would hold the main thread and the watchdog's re-arm.
    QTimer edidReadTimer;
    // A display-emulation change that arrived while edidReadTimer ran. This object's thread only.
    struct HeldEmulationChange {
        g_wmi_args_t args;
        PriorityConstants priority;
    };
    std::optional<HeldEmulationChange> heldEmulationChange;
};

} // namespace WmiC
