/*
 * Serializes firmware WMI calls for the player. Application and service requests go into a
 * priority queue, and one worker thread takes one message per interval and runs it through the
 * interface's member-function table. The output then goes either to the application as a signal or
 * to the service's own handlers. Those handlers turn hot-plug readings into port status and
 * display switches, EDID reads into stored manufacturer records, and a successful display
 * emulation change into a reboot with the watchdog disarmed in the owning thread.
 * CheckPlatformCapability must run before init, because the failover capability it records decides
 * whether any call is queued or the worker ever starts.
 */
#include "wmicontroller.h"

#include "leddata.h"
#include "settings/xmlreadwritecontrollerbase.h"
#include "system/systemcommand.h"
#include "vyxwmimethods.h"

#include <QCoreApplication>
#include <QDebug>
#include <QMetaObject>
#include <QSemaphore>
#include <QThread>

#include <algorithm>
#include <utility>

namespace WmiC {

namespace {

// Indices handed to CheckPlatformCapabilityWithBoardID, one per capability the board is asked
// about; PLATFORM_SUPPORTED gates all the others.
enum PlatformCheck : int {
    PLATFORM_SUPPORTED = 0,
    PLAYER_FAILOVER = 1,
    HARDWARE_LED = 2,
    SERVER_MONITOR = 3,
    ADVANCED_SETTING = 4,
    ALWAYS_WDT = 5,
};

constexpr quint8 firstPort = 1;
constexpr quint8 secondPort = 2;
constexpr unsigned char hotPlugInBit = 0x10; // bit 4 of byte 1: a display is connected

// Display-emulation change by software: {port, emulation for the next boot, software-control value}.
constexpr g_wmi_args_t enablePersistentArgs{1, DISPLAY_MODE_PERSISTENT, 2, 0};
constexpr g_wmi_args_t disablePersistentArgs{1, DISPLAY_MODE_NORMAL, 0, 0};

// Shorthand for the settings singleton used for XML reads, writes and stored configuration values
// throughout this file.
dataB::XMLReadWriteControllerbase *store()
{
    return dataB::XMLReadWriteControllerbase::Inst();
}

using MethodCall = unsigned char (iVyxWmiInterface::*)(g_wmi_args_t *, wmi_output_t *);

// Maps a method id to the interface member that performs it, so one dispatch in onWmiMethodCall
// serves every call; any other id yields nullptr, which onWmiMethodCall answers as notSupported.
MethodCall methodFor(int methodId)
{
    switch (methodId) {
    case GET_QUERY_LED_GROUP_ATTRIBUTE: return &iVyxWmiInterface::QueryLedGroupAttribute;
    case SET_UPDATE_LED_GROUP_ATTRIBUTE: return &iVyxWmiInterface::UpdateLedGroupAttribute;
    case GET_ADDRESS_ON_HDMI_PORT_ID: return &iVyxWmiInterface::GetAddressOnHdmiViaCec;
    case GET_EDID_INFO_ON_HDMI_PORT_ID: return &iVyxWmiInterface::GetEdidOnHdmi;
    case GET_HPD_STATUS_ON_HDMI_PORT_ID: return &iVyxWmiInterface::GetHpdStatusOnHdmi;
    case GET_SYSTEM_HDMI_PORT_PROPERTY_ID: return &iVyxWmiInterface::SystemHdmiProperty;
    case SET_DISPLAY_DEVICE_POWER_STATE_ID: return &iVyxWmiInterface::SetDisplayDevicePower;
    case GET_DISPLAY_DEVICE_POWER_STATE_ID: return &iVyxWmiInterface::QueryDisplayDevicePowerStatus;
    case SWITCH_HDMI_DISPLAY_DEVICE_TO_ID: return &iVyxWmiInterface::SwitchDisplayDeviceHdmiTo;
    case SET_DISPLAY_DEVICE_AUDIO_VOLUME_STATE_ID: return &iVyxWmiInterface::DisplayDeviceAudioVolume;
    case CEC_MESSAGE_PASSING_THROUGH: return &iVyxWmiInterface::CecMessagePassingThrough;
    case GET_DISPLAY_EMULATION_MODE_ID: return &iVyxWmiInterface::GetDisplayEmulationMode;
    case GET_DISPLAY_EMULATION_FOR_SWCTRL: return &iVyxWmiInterface::GetDisplayEmulationFor_SWCTRL;
    case SET_DISPLAY_EMULATION_FOR_SWCTRL: return &iVyxWmiInterface::SetDisplayEmulationFor_SWCTRL;
    case PLATFORM_CAPABILITY_REPORT: return &iVyxWmiInterface::PlatformCapabilityReport;
    case SET_MAVO_CONTROLLER_MODE_SW: return &iVyxWmiInterface::SetMavoSwControlMode;
    default: return nullptr;
    }
}

// The display maker's three-letter id from an EDID base block (bytes 8 and 9).
QByteArray manufacturerId(const wmi_output_t &edid)
{
    // Per the EDID standard, bytes 8 and 9 pack three 5-bit letters where 1 means 'A'; OR-ing each
    // with 0x40 gives the ASCII letter. Example: 0x04 and 0x41 give 1, then (0<<3)|2, then 1,
    // which is "ABA".
    const unsigned char high = edid.bytes[8];
    const unsigned char low = edid.bytes[9];
    QByteArray id(3, '\0');
    id[0] = char(0x40 | ((high >> 2) & 0x1F));
    id[1] = char(0x40 | ((high & 0x03) << 3) | (low >> 5));
    id[2] = char(0x40 | (low & 0x1F));
    return id;
}

} // namespace

// ---- construction and platform capability -----------------------------------

std::shared_ptr<WmiController> WmiController::m_pInstance;

// Creates the shared instance on first use, under a function-local mutex so concurrent first
// callers build only one controller around the real VyxWmiMethods interface.
std::shared_ptr<WmiController> WmiController::getInst()
{
    static std::mutex instanceMutex;
    const std::lock_guard lock(instanceMutex);
    if (!m_pInstance)
        m_pInstance = std::make_shared<WmiController>(VyxWmiMethods::Instance());
    return m_pInstance;
}

// Takes the WMI interface, timings and network query as parameters so another implementation can
// be passed in; the singleton path uses the real interface.
WmiController::WmiController(std::shared_ptr<iVyxWmiInterface> methods, WmiTiming timing,
                             playerfailover::VYXIPAddress address)
    : QObject(nullptr), wmiMethods(std::move(methods)), timing(timing), ipAddress(std::move(address))
{
    currentVyx.displayMode = DISPLAY_MODE_NORMAL;
    edidReadTimer.setSingleShot(true);
    edidReadTimer.setInterval(timing.edidReadDelay);
    // DirectConnection runs readEdidsThenHeldChange in whichever thread delivers the timeout,
    // without going through a queued event.
    connect(&edidReadTimer, &QTimer::timeout, this, &WmiController::readEdidsThenHeldChange, Qt::DirectConnection);
}

WmiController::~WmiController()
{
    // The worker is stopped before the interface is closed, so no queued call is still running on
    // it when closeWMI runs.
    StopWMICallThread();
    if (wmiMethods)
        wmiMethods->closeWMI();
}

bool WmiController::CheckPlatformCapability()
{
    // A positive answer is cached: later calls return at once without asking the firmware or
    // rereading the failover list.
    if (platformSupported)
        return true;
    if (wmiMethods) {
        qInfo("Wmi method is not null. Checking Platform Capability with Board ID object is not NULL.");
        platformSupported = wmiMethods->CheckPlatformCapabilityWithBoardID(PLATFORM_SUPPORTED) != 0;
    }
    // With no interface, platformSupported stays false and every capability flag keeps its earlier
    // value.
    if (!platformSupported) {
        qInfo("Product Not Capable");
        return false;
    }
    // The failover check reads the list of failover-capable platforms from this file.
    store()->readXML(XMLFileType::FAILOVER_PLATFORMS);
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

// ---- queueing -----------------------------------------------------------------

void WmiController::onWMIClassMethodCall(int nMethodID, g_wmi_args_t args, PriorityConstants priority,
                                         int isServiceCall)
{
    // Without failover capability init never starts the worker, so nothing would drain callQueue.
    if (!playerFailoverCapable) {
        // No worker runs here, so a queued call would never be answered.
        if (!isServiceCall)
            answerWithoutWorker(nMethodID);
        return;
    }
    WMIMessage message;
    message.priority = priority;
    message.serviceCall = isServiceCall;
    message.methodId = nMethodID;
    message.args = args;
    // Urgent messages keep their priority untouched; any other priority is replaced, or the
    // message dropped, by SetWmiCallPriority.
    if (priority != PRIORITY_URGENT && !SetWmiCallPriority(message))
        return;
    callQueue.push(message);
}

void WmiController::answerWithoutWorker(int methodId)
{
    // Gives application callers an answer with byte 0 set to notSupported, so code waiting on
    // notifyWMICallOutput is not left hanging.
    qInfo("WMI calls are not supported on this platform. Method [%d] answered as not supported", methodId);
    wmi_output_t output{};
    output.bytes[0] = VyxWmiMethods::notSupported;
    Q_EMIT notifyWMICallOutput(output, methodId);
}

bool WmiController::SetWmiCallPriority(WMIMessage &message)
{
    // Application calls always get PRIORITY_APPLICATION, whatever priority the caller asked for.
    if (!message.serviceCall) {
        message.priority = PRIORITY_APPLICATION;
        return true;
    }
    // Service calls derive their priority from method and port alone. Example: vyxUpCall queues
    // the hot-plug read of port 1 with PRIORITY_SWITCH_TO_PORT_1, and it is stored as
    // PRIORITY_HOT_PLUG_PORT_1.
    const quint8 port = message.args.arg0;
    int priority = 0;
    switch (message.methodId) {
    case SWITCH_HDMI_DISPLAY_DEVICE_TO_ID:
        priority = port == secondPort ? PRIORITY_SWITCH_TO_PORT_2 : port == firstPort ? PRIORITY_SWITCH_TO_PORT_1 : 0;
        break;
    case GET_EDID_INFO_ON_HDMI_PORT_ID:
        priority = port == firstPort ? PRIORITY_EDID_PORT_1 : port == secondPort ? PRIORITY_EDID_PORT_2 : 0;
        break;
    case GET_HPD_STATUS_ON_HDMI_PORT_ID:
        priority = port == firstPort ? PRIORITY_HOT_PLUG_PORT_1 : port == secondPort ? PRIORITY_HOT_PLUG_PORT_2 : 0;
        break;
    default: break;
    }
    // Any other method or port gets 0 and the message is dropped; this includes the display
    // emulation change, which therefore reaches the queue only when queued as PRIORITY_URGENT.
    if (priority == 0)
        return false;
    message.priority = priority;
    return true;
}

bool WmiController::wmiCallExistsInQueue(const PriorityConstants &priority) const
{
    return callQueue.contains(priority);
}

void WmiController::queueServiceCall(int methodId, quint8 port, PriorityConstants priority)
{
    // Service calls carry only the port, in arg0; the other three arguments are zero.
    onWMIClassMethodCall(methodId, g_wmi_args_t{port, 0, 0, 0}, priority, 1);
}

void WmiController::invokeWMIcall(g_wmi_args_t inputParam, int fucntion, PriorityConstants priority)
{
    onWMIClassMethodCall(fucntion, inputParam, priority, 1);
}

void WmiController::invokeWMIcallForApplication(g_wmi_args_t inputParam, int function)
{
    onWMIClassMethodCall(function, inputParam, PRIORITY_APPLICATION, 0);
}

void WmiController::ServiceStartInitializeSwitch(PriorityConstants priority)
{
    // Hot-plug status of port 1 is queued ahead of the switch, so its result can set
    // primaryPortConnected, which portOneSwitchAllowed requires.
    queueServiceCall(GET_HPD_STATUS_ON_HDMI_PORT_ID, firstPort, priority);
    queueServiceCall(SWITCH_HDMI_DISPLAY_DEVICE_TO_ID, firstPort, priority);
}

void WmiController::vyxUpCall()
{
    // Clearing the flag lets the worker carry out port-1 switches again.
    secondPortTakenOver = false;
    // A take-over still waiting for its turn would show the second port of a player that is up.
    if (callQueue.withdraw(PRIORITY_SWITCH_TO_PORT_2))
        qInfo("Switch to HDMI port 2 withdrawn: the paired player is up again");
    ServiceStartInitializeSwitch(PRIORITY_SWITCH_TO_PORT_1);
}

void WmiController::SetConnectedPorts(PriorityConstants priority)
{
    queueServiceCall(GET_HPD_STATUS_ON_HDMI_PORT_ID, firstPort, priority);
    queueServiceCall(GET_HPD_STATUS_ON_HDMI_PORT_ID, secondPort, priority);
}

void WmiController::scheduleEdidReads()
{
    // A zero or negative delay disables batching, so the timer never runs and
    // queueDisplayEmulationChange never holds a change.
    if (timing.edidReadDelay <= std::chrono::milliseconds(0)) {
        SetTvDetailsUsingWMI();
        return;
    }
    // One pending read serves every pair of identifiers that arrives meanwhile: the
    // reads take the displays as they are when they run.
    if (!edidReadTimer.isActive())
        edidReadTimer.start();
}

void WmiController::readEdidsThenHeldChange()
{
    SetTvDetailsUsingWMI();
    // std::exchange empties the held slot as it reads it, so a held change is queued only once.
    if (const std::optional<HeldEmulationChange> held = std::exchange(heldEmulationChange, std::nullopt)) {
        qInfo("EDID reads queued. Queuing the display emulation change that waited for them");
        onWMIClassMethodCall(SET_DISPLAY_EMULATION_FOR_SWCTRL, held->args, held->priority, 1);
    }
}

void WmiController::queueDisplayEmulationChange(const g_wmi_args_t &args, PriorityConstants priority)
{
    // Only the latest held change is kept; a second change arriving while the timer runs replaces
    // the first.
    if (edidReadTimer.isActive()) {
        qInfo("Display emulation change waits for the EDID reads of the new secondary display");
        heldEmulationChange = HeldEmulationChange{args, priority};
        return;
    }
    onWMIClassMethodCall(SET_DISPLAY_EMULATION_FOR_SWCTRL, args, priority, 1);
}

void WmiController::SetTvDetailsUsingWMI()
{
    {
        const std::lock_guard lock(deviceMutex);
        // The list is emptied under the lock before the reads are queued, so handleEdidResult
        // rebuilds it from the two new results only.
        edidDetailList.clear();
    }
    queueServiceCall(GET_EDID_INFO_ON_HDMI_PORT_ID, firstPort, PRIORITY_URGENT);
    queueServiceCall(GET_EDID_INFO_ON_HDMI_PORT_ID, secondPort, PRIORITY_URGENT);
}

void WmiController::vyxDownCall(QString /*key*/)
{
    // Whose display to take is the failover's judgement: also a partner not heard since
    // the device list started, so not listed.
    {
        const std::lock_guard lock(deviceMutex);
        // With no configured EDIDs there is nothing to take over: the flag stays clear and no
        // switch is queued.
        if (currentVyx.edidList.isEmpty())
            return;
    }
    // While set, the worker drops every port-1 switch; only vyxUpCall clears it.
    secondPortTakenOver = true;
    queueServiceCall(SWITCH_HDMI_DISPLAY_DEVICE_TO_ID, secondPort, PRIORITY_SWITCH_TO_PORT_2);
}

void WmiController::AddWMICallToEnablePersistentMode(PriorityConstants priority)
{
    queueDisplayEmulationChange(enablePersistentArgs, priority);
}

void WmiController::AddWMICallToDisablePersistentMode(PriorityConstants priority)
{
    queueDisplayEmulationChange(disablePersistentArgs, priority);
}

// ---- LED calls ----------------------------------------------------------------

void WmiController::invokeWMIcallForLed(int input, int byteNumber, int function)
{
    qInfo("invoke led data  inputdata = [%d] , bytenumber = [%d]", input, byteNumber);
    // The LED buffer is updated before any call is queued, so the write that eventually runs sends
    // the latest value of every byte.
    const std::shared_ptr<LEDData> leds = LEDData::getInst();
    // Checked as the integer it arrived as: cut to a byte first, 257 would pass as 1.
    if (input < 0 || input > 0xFF) {
        qWarning("LED value [%d] is out of range, LED byte [%d] unchanged", input, byteNumber);
    } else {
        const auto value = static_cast<unsigned char>(input);
        switch (byteNumber) {
        case LedByte::POWER_LED_A: leds->setPowerLed_A(value); break;
        case LedByte::HEARTBEAT_LED_C: leds->setHeartbeatLed_C(value); break;
        case LedByte::LAN_PORT_1: leds->setEthernetPortLed_1(value); break;
        case LedByte::LAN_PORT_2: leds->setEthernetPortLed_2(value); break;
        case LedByte::WIRELESS_PORT: leds->setWireslessLed(value); break;
        default: break;
        }
    }
    // Without failover capability this goes through onWMIClassMethodCall as an application call
    // and is answered as not supported, although the LED buffer above was still changed.
    if (function != SET_UPDATE_LED_GROUP_ATTRIBUTE || !playerFailoverCapable) {
        onWMIClassMethodCall(function, g_wmi_args_t{0, 0, 0, 0}, PRIORITY_URGENT, 0);
        return;
    }
    // The write hands the firmware the whole buffer as it is when it runs: one pending
    // write carries this change too. A take-over or give-back already queued goes first,
    // so LED requests at the firmware's pace cannot hold a display switch off.
    WMIMessage message;
    message.methodId = function;
    // pushOnce receives the two display-switch priorities as the messages allowed to stay ahead of
    // this write.
    callQueue.pushOnce(message, {PRIORITY_SWITCH_TO_PORT_2, PRIORITY_SWITCH_TO_PORT_1});
}

void WmiController::invokeQueryWMIcallForLed()
{
    queueServiceCall(GET_QUERY_LED_GROUP_ATTRIBUTE, 1, PRIORITY_URGENT);
}

void WmiController::slotTAddWMICallToChangeLed_C_Color(LED_COLOR color)
{
    // Compared with the stored heartbeat color so that a repeated request queues no firmware
    // write.
    const int current = LEDData::getInst()->getHeartbeatLedColor();
    if (color == current)
        return;
    qInfo("LED C::Previous State:: %d", current);
    qInfo("LED C::Current State:: %d", int(color));
    invokeWMIcallForLed(color, LedByte::HEARTBEAT_LED_C, SET_UPDATE_LED_GROUP_ATTRIBUTE);
}

void WmiController::setPrimaryPortHooks(PrimaryPortHooks hooks)
{
    // The hooks are read on the worker thread and set from elsewhere, so both sides copy them
    // under hooksMutex.
    const std::lock_guard lock(hooksMutex);
    primaryPortHooks = std::move(hooks);
}

WmiController::PrimaryPortHooks WmiController::currentPrimaryPortHooks()
{
    const std::lock_guard lock(hooksMutex);
    return primaryPortHooks;
}

// ---- worker -------------------------------------------------------------------

void WmiController::StartWmiCallThread()
{
    qInfo("Starting HPD_IN/OUT Status Thread");
    // Starting twice is allowed: a running worker is joined first, so two workers never take from
    // one queue.
    if (workerThread) {
        qInfo("Stopping before Starting HPD_IN/OUT Status Thread");
        StopWMICallThread();
        qInfo("Successfully Stopped HPD_IN/OUT before Starting HPD_IN/OUT Status Thread");
    }
    {
        const std::lock_guard lock(runMutex);
        // The flag is set under runMutex before the thread exists, so the loop's first check sees
        // it true.
        workerRunning = true;
    }
    workerThread = std::make_unique<std::thread>(&WmiController::StartWMICalls, this);
    qInfo("HPD_IN/OUT Status Thread started successfully");
}

void WmiController::StopWMICallThread()
{
    qInfo("Stopping HPD_IN/OUT Status Thread");
    {
        const std::lock_guard lock(runMutex);
        workerRunning = false;
    }
    // Notifying after the flag is cleared ends the worker's timed wait at once, so join waits at
    // most for the call in progress.
    runWake.notify_all();
    // Safe to call without a running worker, as the destructor does.
    if (workerThread) {
        if (workerThread->joinable())
            workerThread->join();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        workerThread.reset();
    }
    qInfo("HPD_IN/OUT Status Thread stopped Successfully");
}

void WmiController::StartWMICalls()
{
    // runMutex guards only workerRunning; it is released around each call so that
    // StopWMICallThread can clear the flag while a slow firmware call runs.
    std::unique_lock<std::mutex> lock(runMutex);
    while (workerRunning) {
        lock.unlock();
        invokeWmiCallFromQueue();
        lock.lock();
        // A stop ends the pause at once instead of after the whole period.
        runWake.wait_for(lock, timing.callInterval, [this] { return !workerRunning; });
    }
}

void WmiController::invokeWmiCallFromQueue()
{
    // An idle queue is refilled with hot-plug reads of both ports, so the worker polls port status
    // once per callInterval when nothing else is pending.
    if (callQueue.isEmpty()) {
        // During a display emulation change nothing is polled, because every call would be refused
        // anyway.
        if (swCall506InProgress) {
            qInfo("SW Call 506 is in progress - 1");
            return;
        }
        queueServiceCall(GET_HPD_STATUS_ON_HDMI_PORT_ID, firstPort, PRIORITY_HOT_PLUG_PORT_1);
        queueServiceCall(GET_HPD_STATUS_ON_HDMI_PORT_ID, secondPort, PRIORITY_HOT_PLUG_PORT_2);
    }
    // An empty result can occur here, for example when the idle polling messages were rejected, in
    // which case nothing runs this round.
    std::optional<WMIMessage> message = callQueue.take();
    if (!message)
        return;

    // Port-1 switches requested by the service are checked at run time, not at queue time, because
    // connection, network and failover state may change while they wait; a refused switch is
    // dropped, not requeued.
    if (message->serviceCall && message->methodId == SWITCH_HDMI_DISPLAY_DEVICE_TO_ID
        && message->args.arg0 == firstPort) {
        if (!portOneSwitchAllowed()) {
            qWarning("Primary Port NOT conencted");
            return;
        }
        if (secondPortTakenOver) {
            qInfo("Display stays on HDMI port 2 while the paired player it shows is down");
            return;
        }
    }

    onWmiMethodCall(message->methodId, &message->args, &message->output);
    qInfo("WMI Method Executed from Queue with Message ID - [%d], Service Call - [%d], arg0 - [%d], arg1 - [%d], "
          "arg2 - [%d], arg3 - [%d] to WMI Message Queue",
          message->methodId, message->serviceCall, message->args.arg0, message->args.arg1, message->args.arg2,
          message->args.arg3);

    // Service calls are answered internally; only application calls are passed on to listeners.
    if (message->serviceCall)
        handleServiceCallResult(*message);
    else
        Q_EMIT notifyWMICallOutput(message->output, message->methodId);
}

bool WmiController::portOneSwitchAllowed() const
{
    // All three must hold: port 1 last read as connected, an active network, and player failover
    // enabled in the stored settings.
    return primaryPortConnected && IsNetPresent() && store()->getPlayerFailOverValue() != 0;
}

unsigned char WmiController::onWmiMethodCall(int methodId, g_wmi_args_t *args, wmi_output_t *output)
{
    unsigned char result;
    // Once a display emulation change has succeeded, every call is refused until the reboot,
    // including direct callNow calls.
    if (swCall506InProgress) {
        qInfo("SW Call 506 is in progress - 2");
        result = refusedDuringReboot;
    } else if (!wmiMethods) {
        result = noWrapper;
    } else if (const MethodCall call = methodFor(methodId)) {
        // Calls the interface member chosen by methodFor through the pointer-to-member, on the
        // caller's thread.
        result = (wmiMethods.get()->*call)(args, output);
        // Hot-plug reads are left out of the log because the idle worker issues them every
        // interval.
        if (methodId != GET_HPD_STATUS_ON_HDMI_PORT_ID)
            qInfo("WMI Method %s exitcode - [%d], arg0 - [%d], arg1 - [%d], arg2 - [%d], arg3 - [%d]",
                  qUtf8Printable(wmiMethodName(methodId)), result, args->arg0, args->arg1, args->arg2, args->arg3);
    } else {
        qWarning("NotSupport WMI Method NotSupport [%d]", methodId);
        result = VyxWmiMethods::notSupported;
    }
    // Byte 0 is the exit code the callers read: a call refused here, or one the
    // firmware never answered, must not read as success.
    if (result != 0 && output->bytes[0] == 0)
        output->bytes[0] = result;
    return result;
}

// ---- results of the service's own calls ----------------------------------------

void WmiController::handleServiceCallResult(const WMIMessage &message)
{
    switch (message.methodId) {
    case GET_EDID_INFO_ON_HDMI_PORT_ID: handleEdidResult(message); break;
    case GET_HPD_STATUS_ON_HDMI_PORT_ID: handleHotPlugResult(message); break;
    case SWITCH_HDMI_DISPLAY_DEVICE_TO_ID:
        if (message.output.bytes[0] == 0)
            qInfo("Success - Switching display is successful on Port - [%d]", message.args.arg0);
        else
            qInfo("Error - Failed to switch display on Port - [%d]", message.args.arg0);
        break;
    case SET_DISPLAY_EMULATION_FOR_SWCTRL: handleDisplayEmulationChange(message); break;
    default: break;
    }
}

void WmiController::handleEdidResult(const WMIMessage &message)
{
    const int port = message.args.arg0;
    // refusedDuringReboot comes only from onWmiMethodCall's own refusal, so it marks a read that
    // never reached the firmware.
    if (message.output.bytes[0] == refusedDuringReboot) {
        // The display is there, only the firmware is busy: an "XX" here would be stored for good.
        qInfo("EDID read on port [%d] refused while the display emulation changes. Reading again later", port);
        queueServiceCall(GET_EDID_INFO_ON_HDMI_PORT_ID, quint8(port), PRIORITY_URGENT);
        return;
    }
    QByteArray manufacturer;
    // Any other nonzero exit code stores "XX" as the manufacturer for that port.
    if (message.output.bytes[0] != 0) {
        qCritical("Failed - EDID method call is unsuccessful on port - %d", port);
        manufacturer = QByteArrayLiteral("XX");
    } else {
        manufacturer = manufacturerId(message.output);
        qInfo("Get Edid value is returned as non-zero, with success. Writing the manufacture name");
    }

    QList<st_edidDetail> details;
    {
        const std::lock_guard lock(deviceMutex);
        // Port 1 pairs with the primary identifier and port 2 with the secondary; any other port
        // stores an empty identifier.
        const QString identifier = port == firstPort ? primaryEdid : port == secondPort ? secondaryEdid : QString();
        qInfo("Edid details set for port [%d] to : [%s] ------ manufacture name - [%s]", port,
              qUtf8Printable(identifier), manufacturer.constData());
        // Placed by port, whichever of the two reads arrives first.
        const qsizetype index = std::clamp<qsizetype>(port - 1, 0, edidDetailList.size());
        edidDetailList.insert(index, st_edidDetail{identifier.toUtf8(), manufacturer});
        // The list is copied under the lock and handed to the store outside it, so XML writing
        // does not hold deviceMutex.
        details = edidDetailList;
    }
    store()->setEDIDInfo(details);
    store()->writeXML(XMLFileType::EDID_SETTINGS);
}

void WmiController::handleHotPlugResult(const WMIMessage &message)
{
    const int port = message.args.arg0;
    // Reset on every reading, including failed ones, and set again below only from the stored
    // port-1 state, so a failed read counts as disconnected.
    primaryPortConnected = false;
    if (message.output.bytes[0] != 0)
        return;
    if (port == firstPort)
        m_port[0] = m_port[1] = 0;
    const int connected = (message.output.bytes[1] & hotPlugInBit) ? 1 : 0;
    if (port == firstPort || port == secondPort)
        m_port[2 - port] = connected;

    if (m_port[1] == 1) {
        primaryPortConnected = true;
        // A connected port 1 queues a switch to it and returns, so port status is compared only
        // when the port-2 reading completes the pair.
        if (port == firstPort) {
            queueServiceCall(SWITCH_HDMI_DISPLAY_DEVICE_TO_ID, firstPort, PRIORITY_SWITCH_TO_PORT_1);
            return;
        }
    }
    if (port != secondPort)
        return;

    // Bit 0 holds port 1 and bit 1 holds port 2. Example: only port 1 connected gives status 1;
    // both connected give 3.
    const quint32 status = quint32(m_port[1]) | (quint32(m_port[0]) << 1);
    if (status != portStatus) {
        qInfo("HDMI_IN Port Status is Changed from [%d] to [%d]", portStatus, status);
        // Only changes of bit 0, the primary port, turn heartbeat sending on or off; a change on
        // port 2 alone is only recorded and signalled.
        const bool hadFirst = portStatus & 1;
        const bool hasFirst = status & 1;
        if (hadFirst && !hasFirst) {
            if (store()->getHardwareLEDSupportSetting())
                invokeWMIcallForLed(LED_RED, LedByte::HEARTBEAT_LED_C, SET_UPDATE_LED_GROUP_ATTRIBUTE);
            const PrimaryPortHooks hooks = currentPrimaryPortHooks();
            if (hooks.setHeartBeatSending)
                hooks.setHeartBeatSending(false);
            qInfo("Primary Port of VYX Got disconnected. Stopping HeartBeat Status");
        } else if (!hadFirst && hasFirst) {
            qInfo("Primary Port of VYX Got connected.");
            if (store()->getPlayerFailOverValue() != 0) {
                const PrimaryPortHooks hooks = currentPrimaryPortHooks();
                if (hooks.refreshPairing)
                    hooks.refreshPairing();
                qInfo("Primary Port of VYX Got connected. Calling VYX IPs refresh");
                if (hooks.setHeartBeatSending)
                    hooks.setHeartBeatSending(true);
                qInfo("Primary Port of VYX Got connected. Started HeartBeat Status");
            }
            // A reconnected primary port queues its own hot-plug read and switch, both as ordinary
            // service priorities.
            ServiceStartInitializeSwitch(PRIORITY_SWITCH_TO_PORT_1);
        }
        portStatus = status;
        {
            const std::lock_guard lock(deviceMutex);
            currentVyx.portsConnected = qint32(status);
        }
        // During a display emulation change the new status is logged but not signalled, since the
        // reboot follows.
        if (swCall506InProgress)
            qInfo("BIOS:: Port Status is Changed from [%d] on execute [%d]", status, SET_DISPLAY_EMULATION_FOR_SWCTRL);
        else
            Q_EMIT notifyhpdInOutPortStatusChanged();
    }
    // Sent once per controller, after the first completed port-2 reading, so VYX info is announced
    // only when port status is known.
    if (!vyxInfoNotified) {
        vyxInfoNotified = true;
        qInfo("Emit signal to notify and setup Current VYX info in muticast message");
        Q_EMIT notifyWMICallExecutedForVYXInfo();
    }
}

void WmiController::handleDisplayEmulationChange(const WMIMessage &message)
{
    if (message.output.bytes[0] != 0) {
        qInfo("Failed - Unable to set the Display Emulation mode by SW call. Error code - [%d]",
              message.output.bytes[0]);
        return;
    }
    qInfo("SUCCESS - Able to execute Display emulation mode by SW call");
    // Setting the flag first makes onWmiMethodCall refuse all later calls and stops idle polling
    // while the reboot is prepared.
    swCall506InProgress = true;
    rebootForDisplayEmulation();
}

void WmiController::rebootForDisplayEmulation()
{
    // The watchdog controller lives in the main thread: it is disarmed there, and the
    // reboot waits for it, so a watchdog firing cannot cut the reboot short.
    const bool disarmed = runInOwnThread(
        [this] {
            store()->setWatchdogEnabled(0); // in memory only: the next start arms it again
            AdvancedStatus status;
            Q_EMIT notifyDisable_watchdog_timer(store()->getAdvanceSetting(), QCoreApplication::applicationDirPath(),
                                                status);
        },
        timing.disarmWait);
    // A timeout only logs; the reboot is attempted regardless.
    if (!disarmed)
        qCritical("Watchdog not disarmed within %lld ms, rebooting all the same",
                  static_cast<long long>(timing.disarmWait.count()));

    qInfo("Reboot - Now");
    const systemcommand::Result reboot = systemcommand::run(QStringLiteral("shutdown"),
                                                            {QStringLiteral("-r"), QStringLiteral("now")});
    // Only a command that started, finished and exited with 0 counts as success; anything else
    // restores normal operation below.
    if (reboot.started && reboot.finished && reboot.exitCode == 0)
        return;

    // Left like this the service would refuse every call, with the watchdog off, for good.
    qCritical("Reboot failed: \"shutdown -r now\" %s, exit code [%d]. Arming the watchdog with the stored setting",
              !reboot.started    ? "did not start"
              : !reboot.finished ? "did not finish"
                                 : "failed",
              reboot.exitCode);
    // Clearing the flag lets calls run and polling resume; the watchdog is then restored from the
    // reread advanced settings in the owning thread.
    swCall506InProgress = false;
    runInOwnThread(
        [this] {
            store()->readXML(XMLFileType::ADVANCED_SETTINGS);
            Q_EMIT notifyRestoreWatchdogSetting();
        },
        timing.disarmWait);
}

bool WmiController::runInOwnThread(const std::function<void()> &function, std::chrono::milliseconds wait)
{
    // In the owning thread the function runs directly, because waiting on a queued call from this
    // thread would block the event loop that has to run it.
    if (QThread::currentThread() == thread()) {
        function();
        return true;
    }
    // Shared so the semaphore outlives this method when tryAcquire times out and the queued lambda
    // releases it later.
    const auto done = std::make_shared<QSemaphore>(0);
    QMetaObject::invokeMethod(
        this,
        [function, done] {
            function();
            done->release();
        },
        Qt::QueuedConnection);
    // Returns false if the owning thread's event loop has not run the function within wait; the
    // function may still run afterwards.
    return done->tryAcquire(1, int(wait.count()));
}

// ---- device state ---------------------------------------------------------------

int WmiController::init()
{
    // Returns 1 whether or not anything was started.
    if (!playerFailoverCapable)
        return 1;
    // The display emulation and controller-mode calls go straight to the firmware on this thread
    // before the worker starts, so they cannot interleave with queued calls.
    setWMIDisplayEmulationBySW();
    setMavoControllerModeSW();
    // Urgent messages queued before StartWmiCallThread wait in the queue until the worker takes
    // them.
    ServiceStartInitializeSwitch(PRIORITY_URGENT);
    StartWmiCallThread();
    InitializeEDIDList();
    SetConnectedPorts(PRIORITY_URGENT);
    SetVyxConfigurationState();
    return 1;
}

ConfigVYXDetail WmiController::getCurrentVyx() const
{
    const std::lock_guard lock(deviceMutex);
    return currentVyx;
}

bool WmiController::getSWCallSupport() const
{
    return swCallSupport;
}

bool WmiController::IsNetPresent() const
{
    // Queried on a copy, so this const method leaves ipAddress untouched.
    playerfailover::VYXIPAddress query = ipAddress;
    return query.hasActiveNetwork();
}

// Runs a method synchronously on the caller's thread, bypassing the queue and its priority and
// switch checks, but still subject to the refusal during a display emulation change.
unsigned char WmiController::callNow(int methodId, g_wmi_args_t args, wmi_output_t &output)
{
    return onWmiMethodCall(methodId, &args, &output);
}

void WmiController::setWMIDisplayEmulationBySW()
{
    wmi_output_t output{};
    const unsigned char result = callNow(GET_DISPLAY_EMULATION_FOR_SWCTRL, {1, 0, 0, 0}, output);
    // Either kind of failure, a refused call or a nonzero exit code in byte 0, marks software
    // control as unsupported and falls back to reading the emulation mode directly.
    if (result != 0) {
        qCritical("Display Emulation call is failed from 505 - Error Code - [%d]", result);
        swCallSupport = false;
        SetDisplayEmulationMode();
        return;
    }
    if (output.bytes[0] != 0) {
        swCallSupport = false;
        SetDisplayEmulationMode();
        qInfo("Failed - Unable to get the Display Emulation mode for Software value. Error code - [%d]",
              output.bytes[0]);
        return;
    }
    swCallSupport = true;
    const quint8 biosValue = output.bytes[2];
    const int storedState = store()->getVyxCurrentConfigurationState();
    qInfo("Display Emulation value from BIOS : [%d], Display Emulation value from XML :[%d] ", biosValue, storedState);
    // A nonzero firmware value counts as support. The stored configuration state then wins when it
    // names an explicit persistent setting; otherwise the firmware value is used as the mode.
    if (biosValue != 0) {
        const std::lock_guard lock(deviceMutex);
        if (storedState == PERSISTENT_MODE_DISABLE) {
            currentVyx.displayMode = DISPLAY_MODE_NORMAL;
            qInfo("Display Emulation set to Normal via 506: %d", DISPLAY_MODE_NORMAL);
        } else if (storedState == PERSISTENT_MODE_ENABLE) {
            currentVyx.displayMode = DISPLAY_MODE_PERSISTENT;
            qInfo("Display Emulation set to PERSISTENT via 506: %d", DISPLAY_MODE_PERSISTENT);
        } else {
            currentVyx.displayMode = biosValue;
        }
    } else {
        qInfo("Failed - Unable to get the Display Emulation mode for Software value. Error code - [%d]",
              output.bytes[0]);
        swCallSupport = false;
        SetDisplayEmulationMode();
    }
    qInfo("Display SW Value : %d", output.bytes[1]);
}

void WmiController::SetDisplayEmulationMode()
{
    wmi_output_t output{};
    const unsigned char result = callNow(GET_DISPLAY_EMULATION_MODE_ID, {1, 0, 0, 0}, output);
    // On failure displayMode keeps its previous value, which is DISPLAY_MODE_NORMAL right after
    // construction.
    if (result != 0) {
        qCritical("Display Emulation call is failed - Error Code - [%d]", result);
        return;
    }
    {
        const std::lock_guard lock(deviceMutex);
        currentVyx.displayMode = output.bytes[1];
    }
    qInfo("Display Emulation Value on service start from BIOS: %d", output.bytes[1]);
}

void WmiController::setMavoControllerModeSW()
{
    wmi_output_t output{};
    // The exit code is not checked; the call is made once during init.
    callNow(SET_MAVO_CONTROLLER_MODE_SW, {1, 1, 0, 0}, output);
}

int WmiController::GetState(int state)
{
    switch (state) {
    case PORT_CHECK:
    case PRIMARY_EDID_STAGE:
    case SECOND_PORTS_DONE:
    case PARTIAL_CONFIG:
    case FULLY_CONFIGURED: return state;
    default:
        // An interrupted persistent-mode change and the tool's own states announce as not configured.
        return NOT_CONFIGURED;
    }
}

void WmiController::SetVyxConfigurationState()
{
    // Stored states outside the announced set are mapped to NOT_CONFIGURED by GetState before they
    // reach currentVyx.
    const int announced = GetState(store()->getVyxCurrentConfigurationState());
    const std::lock_guard lock(deviceMutex);
    currentVyx.configState = announced;
}

void WmiController::setVyxState(int state)
{
    const std::lock_guard lock(deviceMutex);
    qInfo("Setting VYX Configuration State to [%d] in WMI Controller", state);
    currentVyx.configState = state;
    // Returning to NOT_CONFIGURED deletes the stored EDID and pairing files and clears every
    // identifier kept here, so a later setEdid starts from an empty list.
    if (state == NOT_CONFIGURED) {
        store()->DeleteXml(XMLFileType::EDID_SETTINGS);
        store()->DeleteXml(XMLFileType::PAIRING);
        currentVyx.edidList.clear();
        primaryEdid.clear();
        secondaryEdid.clear();
        configuredEdids.clear();
    }
}

void WmiController::SetCurrentDisplayState()
{
    // The port manager is told the stored display state only for the listed configuration states;
    // any other state emits nothing.
    switch (store()->getVyxCurrentConfigurationState()) {
    case PORT_CHECK:
    case PERSISTENT_MODE_DISABLE:
    case PARTIAL_CONFIG:
    case PERSISTENT_MODE_ENABLE: {
        const int displayState = store()->getVyxCurrentDisplayState();
        qInfo("Display State - [%d]", displayState);
        Q_EMIT notifyPortManagerToStartPortStatus(displayState);
        break;
    }
    default: break;
    }
}

void WmiController::InitializeEDIDList()
{
    QList<QByteArray> identifiers;
    // Identifiers are taken in the order the store returns them and become both the configured
    // list and the announced one.
    for (const st_edidDetail &detail : store()->getEdidMap())
        identifiers.append(detail.edid);
    const std::lock_guard lock(deviceMutex);
    configuredEdids = identifiers;
    currentVyx.edidList = configuredEdids;
}

void WmiController::setEdid(EdidType type, QString id)
{
    bool readEdids = false;
    {
        const std::lock_guard lock(deviceMutex);
        // Setting the primary restarts the configured list with it alone, dropping any earlier
        // secondary.
        if (type == PRIMARY) {
            primaryEdid = id;
            configuredEdids = {id.toUtf8()};
            qInfo("Primary Edid  - [%s] set to WMI Controller", qUtf8Printable(id));
        } else if (type == SECONDARY && configuredEdids.size() == 1) {
            secondaryEdid = id;
            if (secondaryEdid == primaryEdid)
                qInfo("Primary Edid is same as secondary edid");
            readEdids = true;
        } else if (type == SECONDARY && configuredEdids.size() >= 2) {
            secondaryEdid = id;
            configuredEdids[1] = id.toUtf8();
            qInfo("Secondary Edid  - [%s] set to WMI Controller", qUtf8Printable(id));
        }
    }
    if (readEdids) {
        // The reads are scheduled before the identifier is appended; with a zero delay they are
        // queued at once, and handleEdidResult labels them from primaryEdid and secondaryEdid,
        // which are already set.
        scheduleEdidReads();
        const std::lock_guard lock(deviceMutex);
        configuredEdids.append(id.toUtf8());
        qInfo("Secondary Edid  - [%s] set to WMI Controller", qUtf8Printable(id));
    }
    const std::lock_guard lock(deviceMutex);
    // Every path ends by publishing the configured list as the announced one.
    currentVyx.edidList = configuredEdids;
}

} // namespace WmiC
