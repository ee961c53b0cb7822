#pragma once

#include "logger/ratelimitedlog.h"
#include "protocol/failoverrecords.h"
#include "protocol/ipcpayloads.h"
#include "protocol/socketmessageformat.h"
#include "protocol/wmirecords.h"

#include <QList>
#include <QObject>
#include <QString>

#include <atomic>
#include <functional>

namespace ipc {

// Decodes the monitoring application's requests, hands them to the service's
// components, and turns their answers and events into replies and notices. Also
// handles the configuration tool's commands: acknowledges each handled one, forwards
// it to the application and hands it to the HDMI port manager and the multicast
// controller.
// Lives in the main thread; the notice slots also run in the thread of their
// emitter (WMI worker, service heartbeat, port manager) through direct connections,
// and parseConfigToolMessage runs in the configuration-tool endpoint's thread.
class IPCMessageReceiver : public QObject
{
    Q_OBJECT

public:
    // The players the pairing controller knows, for the device list.
    using DeviceListSource = std::function<QList<ConfigVYXDetail>()>;

    explicit IPCMessageReceiver(QObject *parent = nullptr);

    // Without a source the device list is empty.
    void setVyxListSource(DeviceListSource source);
    // Whether players show one another's displays now; asked when the application requests
    // the device list, which is then followed by an INCORRECT_CONNECTION notice.
    void setIncorrectConnectionSource(std::function<bool()> source);

    void parseIPCMessage(SocketMessageFormatCommand message);

    // Display identifiers longer than this, in bytes, are refused: they must fit the
    // announcement's 256-byte field with its terminator.
    static constexpr qsizetype maxEdidTextLength = 255;

Q_SIGNALS:
    // Replies and notices, each to the sender's sendDataResponse.
    void notifyGetServiceVersionResponse(SocketMessageFormatCommand message, int status);
    void notifyAdvanceSettingChangeResponse(SocketMessageFormatCommand message, int status);
    void notifyPlayerFailoverSettingChangeResponse(SocketMessageFormatCommand message, int status);
    void notifyVYXListChanged(SocketMessageFormatCommand message, int status);
    void notifyHeartBeatMonitorListChanged(SocketMessageFormatCommand message, int status);
    void notifyHeartBeatSenderListChanged(SocketMessageFormatCommand message, int status);
    void notifyWMICallOutout(SocketMessageFormatCommand message, int status);
    void notifyServiceHeartbeat(SocketMessageFormatCommand message, int status);
    void notifyNetworkConnection(SocketMessageFormatCommand message, int status);
    void notifyIncorrectConn(SocketMessageFormatCommand message, int status);
    void notifyPortOperation(SocketMessageFormatCommand message, int status);
    // Configuration-tool commands forwarded to the application.
    void SendPortConnectivity(SocketMessageFormatCommand message, int status);
    void signalSetPairedInfoToApplication(SocketMessageFormatCommand message, int status);
    void signalCompatiblityToApplication(SocketMessageFormatCommand message, int status);

    // Acknowledgements to the configuration tool, sent before the command takes effect.
    void sendAckToConfigTool(ConfigSocketMessageFormatResponse response);
    void sendAckMessageToConfigTool(ConfigSocketMessageFormatResponse response);
    // Configuration-tool commands handed on; they leave the endpoint's thread queued.
    void notifyToStartPortStatus(int portType);
    void notifyPrimaryEdidReceived(QString edid);
    void notifySecondaryEdidReceived(QString edid);
    void notifyStateMessageReceived(int state);
    void signalSetPairedInfoOnConfigurationEnd(QList<PairedInfoStruct> pairs);

    // To the watchdog controller in the same thread: it reads the three integers
    // (always-show, enable, time-out) and fills the status before the emit returns.
    void notifyAdvanceSettingChange(int *settings, QString applicationPath, AdvancedSettingsStatus &status);
    void notifyDisable_watchdog_timer(int *settings, QString applicationPath, AdvancedSettingsStatus &status);
    // To the failover controller in the same thread, which fills the status before the emit
    // returns; left as it is where failover does not run (no answer then).
    void notifyPlayerFailoverSettingChange(int enabled, PlayerFailoverSettingStatus &status);
    void getHeartBeatSenderList();
    void notifyInvokeWMIcall(g_wmi_args_t args, int methodId);
    void notifyInvokeLedWMIcall(int value, int byteNumber, int methodId);

public Q_SLOTS:
    void onMessageReceived(SocketMessageFormatCommand message);
    void setServiceHeartBeat();
    void setWMICallOutput(wmi_output_t info, int function);
    void setNetworkDownConnection();
    void setIncorrectvyxConnection();
    void hdmiPortManagerOperation(int id);
    void heartBeatSenderIpList(QList<int> addresses);
    void heartBeatMonitorList(QList<PairedInfoStruct> pairs);
    void setVYXListChanged();
    void parseConfigToolMessage(ConfigSocketMessageFormatCommand message);

private:
    void GetServiceVersion(const SocketMessageFormatCommand &message);
    void AdvancedSettingChange(const SocketMessageFormatCommand &message);
    void PlayerFailoverSettingChange(const SocketMessageFormatCommand &message);
    void DisableWatchDogTimer(const SocketMessageFormatCommand &message);
    void GetheartBeatSenderIpList();
    void invokeWMICall(const SocketMessageFormatCommand &message);
    void invokeLedWMICall(const SocketMessageFormatCommand &message);

    void ManageHDMIPortMessageReceived(const ConfigSocketMessageFormatCommand &message);
    void ManagePrimaryEdidMessageReceived(const ConfigSocketMessageFormatCommand &message);
    void ManageSecondaryEdidMessageReceived(const ConfigSocketMessageFormatCommand &message);
    // logged: whether this command's lines are logged (commandLog admitted it).
    void ManageStateMessageReceived(const ConfigSocketMessageFormatCommand &message, bool logged);
    void CompatiblityCheckReceived(const ConfigSocketMessageFormatCommand &message, bool logged);
    void ManagePairedInfoReceived(const ConfigSocketMessageFormatCommand &message, bool logged);

    DeviceListSource vyxListSource;
    std::function<bool()> incorrectConnectionSource;
    // The first service-alive notice after start carries 0, every later one 1.
    std::atomic<bool> firstHeartbeat{true};
    RateLimitedLog dropLog; // refused requests and commands
    // Lines of the configuration commands, which any host of the subnet can send at will.
    RateLimitedLog commandLog;
};

} // namespace ipc
