#include "ipcmessagereceiver.h"

#include "configtoolsocket.h"

#include "protocol/fixedfield.h"
#include "protocol/ipcmessageid.h"
#include "protocol/listpayloads.h"
#include "protocol/wirecodec.h"

#include <QStringDecoder>

#include <cstring>
#include <optional>
#include <utility>

namespace ipc {

namespace {

// Keys of the drop log: local requests all come from loopback; configuration commands
// reach the receiver only from the endpoint, which already checked their sender.
const QString localSender = QStringLiteral("local IPC");
const QString configurationTool = QStringLiteral("configuration tool");

QByteArray int32Payload(qint32 value)
{
    wire::Writer writer(4);
    writer.put(value);
    return writer.take();
}

// A request whose payload is shorter than its handler reads is dropped.
bool payloadHolds(const SocketMessageFormatCommand &message, qsizetype needed, RateLimitedLog &drops)
{
    if (message.data.size() >= needed)
        return true;
    if (drops.admit(localSender))
        qWarning("Dropped IPC request [%x]: payload of %d bytes, %d needed", message.command, int(message.data.size()),
                 int(needed));
    return false;
}

// The payload copied into a zeroed record when it fits; a longer one leaves the record zero.
template <typename Record>
Record recordIfFits(const QByteArray &payload)
{
    QByteArray bytes(qsizetype(sizeof(Record)), '\0'); // zero, whatever the record's defaults say
    if (std::size_t(payload.size()) <= sizeof(Record))
        bytes.replace(0, payload.size(), payload);
    return *wire::fromBytes<Record>(bytes);
}

// The advanced-setting payload as the watchdog controller takes it.
struct AdvancedRequest {
    int settings[3]; // always-show, enable, time-out
    QString applicationPath;
};

// A configuration command whose payload is shorter than its handler reads is dropped
// unacknowledged; the tool repeats it and finally reports the player.
bool configPayloadHolds(const ConfigSocketMessageFormatCommand &message, qsizetype needed, RateLimitedLog &drops)
{
    if (message.data.size() >= needed)
        return true;
    if (drops.admit(configurationTool))
        qWarning("Dropped P2P Message ID[%x] Seq ID[%d]: payload of %d bytes, %d needed", message.messageId,
                 message.seqId, int(message.data.size()), int(needed));
    return false;
}

ConfigSocketMessageFormatResponse acknowledgement(const ConfigSocketMessageFormatCommand &message,
                                                  const QByteArray &data)
{
    return {0, message.messageId, message.seqId, 1, data};
}

// The display identifier a command carries: its text up to the first zero byte. It is
// stored in EDID.settings.xml, logged and announced in a 256-byte field, so a text too
// long for that field, not UTF-8 (which would grow when decoded and could be cut inside
// a character) or with control characters is refused.
std::optional<QString> edidText(const ConfigSocketMessageFormatCommand &message, RateLimitedLog &drops)
{
    const QByteArray bytes = fixedfield::text(message.data.constData(), std::size_t(message.data.size()));
    const auto refuse = [&](const QString &reason) -> std::optional<QString> {
        if (drops.admit(configurationTool))
            qWarning("Refused P2P Message ID[%x] Seq ID[%d]: %s", message.messageId, message.seqId,
                     qUtf8Printable(reason));
        return std::nullopt;
    };
    if (bytes.size() > IPCMessageReceiver::maxEdidTextLength)
        return refuse(QStringLiteral("EDID text of %1 bytes, at most %2")
                          .arg(bytes.size())
                          .arg(IPCMessageReceiver::maxEdidTextLength));
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return refuse(QStringLiteral("EDID text that is not UTF-8"));
    for (const QChar character : text) {
        if (character.category() == QChar::Other_Control)
            return refuse(QStringLiteral("EDID text with a control character"));
    }
    return text;
}

std::optional<AdvancedRequest> advancedRequest(const SocketMessageFormatCommand &message, RateLimitedLog &drops)
{
    if (!payloadHolds(message, sizeof(AdvancedSettingPayload), drops))
        return std::nullopt;
    const AdvancedSettingPayload payload = *wire::fromBytes<AdvancedSettingPayload>(message.data);
    return AdvancedRequest{{payload.AlwaysShow, payload.EnableWDT, payload.TimeOutValue},
                           QString::fromUtf8(fixedfield::text(payload.ApplicationPath))};
}

} // namespace

IPCMessageReceiver::IPCMessageReceiver(QObject *parent)
    : QObject(parent),
      commandLog(RateLimitedLog::defaultInterval, &std::chrono::steady_clock::now,
                 QString::fromLatin1(ConfigToolSocket::commandLinesLeftOut), ConfigToolSocket::commandLinesInFull)
{
}

void IPCMessageReceiver::setVyxListSource(DeviceListSource source)
{
    vyxListSource = std::move(source);
}

void IPCMessageReceiver::setIncorrectConnectionSource(std::function<bool()> source)
{
    incorrectConnectionSource = std::move(source);
}

void IPCMessageReceiver::onMessageReceived(SocketMessageFormatCommand message)
{
    parseIPCMessage(std::move(message));
}

void IPCMessageReceiver::parseIPCMessage(SocketMessageFormatCommand message)
{
    switch (message.command) {
    case GET_SERVICE_VERSION: GetServiceVersion(message); break;
    case ADVANCED_SETTING_CHANGE: AdvancedSettingChange(message); break;
    case PLAYER_FAILOVER_SETTING_CHANGE: PlayerFailoverSettingChange(message); break;
    case DISABLE_WATCHDOG_TIMER: DisableWatchDogTimer(message); break;
    case GET_VYX_LIST:
        setVYXListChanged();
        // The notice goes out when the condition begins: one that began before the
        // application asked would otherwise never reach it.
        if (incorrectConnectionSource && incorrectConnectionSource())
            setIncorrectvyxConnection();
        break;
    case GET_HEARTBEAT_SENDER_LIST: GetheartBeatSenderIpList(); break;
    case GET_HEARTBEAT_MONITOR_LIST:
        // Accepted, not answered: the list goes out whenever the heartbeat controller publishes it.
        break;
    case INVOKE_WMI_CALL: invokeWMICall(message); break;
    case INVOKE_LED_WMI_CALL: invokeLedWMICall(message); break;
    default: break;
    }
}

void IPCMessageReceiver::GetServiceVersion(const SocketMessageFormatCommand &message)
{
    const QByteArray version(SERVICE_VERSION, qsizetype(strnlen(SERVICE_VERSION, 23)));
    Q_EMIT notifyGetServiceVersionResponse({message.command, version}, 1);
}

void IPCMessageReceiver::AdvancedSettingChange(const SocketMessageFormatCommand &message)
{
    std::optional<AdvancedRequest> request = advancedRequest(message, dropLog);
    if (!request)
        return;
    AdvancedStatus status;
    Q_EMIT notifyAdvanceSettingChange(request->settings, request->applicationPath, status);
    Q_EMIT notifyAdvanceSettingChangeResponse({message.command, wire::toBytes(status)}, status.result);
}

void IPCMessageReceiver::DisableWatchDogTimer(const SocketMessageFormatCommand &message)
{
    std::optional<AdvancedRequest> request = advancedRequest(message, dropLog);
    if (!request)
        return;
    AdvancedStatus status;
    Q_EMIT notifyDisable_watchdog_timer(request->settings, request->applicationPath, status);
}

void IPCMessageReceiver::PlayerFailoverSettingChange(const SocketMessageFormatCommand &message)
{
    if (!payloadHolds(message, 4, dropLog))
        return;
    PlayerFailoverSettingStatus status;
    Q_EMIT notifyPlayerFailoverSettingChange(*wire::fromBytes<qint32>(message.data), status);
    // Answered where failover runs: whether the change was stored, and the value that holds.
    if (status.stored >= 0)
        Q_EMIT notifyPlayerFailoverSettingChangeResponse({message.command, int32Payload(status.value)}, status.stored);
}

void IPCMessageReceiver::setVYXListChanged()
{
    const QList<ConfigVYXDetail> devices = vyxListSource ? vyxListSource() : QList<ConfigVYXDetail>();
    Q_EMIT notifyVYXListChanged({GET_VYX_LIST, listpayload::encodeDeviceList(devices)}, 1);
}

void IPCMessageReceiver::GetheartBeatSenderIpList()
{
    Q_EMIT getHeartBeatSenderList();
}

void IPCMessageReceiver::invokeWMICall(const SocketMessageFormatCommand &message)
{
    const WmiCallPayload call = recordIfFits<WmiCallPayload>(message.data);
    Q_EMIT notifyInvokeWMIcall(call.args, call.methodId);
}

void IPCMessageReceiver::invokeLedWMICall(const SocketMessageFormatCommand &message)
{
    const LedCallPayload call = recordIfFits<LedCallPayload>(message.data);
    Q_EMIT notifyInvokeLedWMIcall(call.value, call.byteNumber, call.methodId);
}

void IPCMessageReceiver::heartBeatSenderIpList(QList<int> addresses)
{
    Q_EMIT notifyHeartBeatSenderListChanged({GET_HEARTBEAT_SENDER_LIST, listpayload::encodeAddressList(addresses)}, 1);
}

void IPCMessageReceiver::heartBeatMonitorList(QList<PairedInfoStruct> pairs)
{
    Q_EMIT notifyHeartBeatMonitorListChanged({GET_HEARTBEAT_MONITOR_LIST, listpayload::encodePairingList(pairs)}, 1);
}

void IPCMessageReceiver::setWMICallOutput(wmi_output_t info, int function)
{
    WmiResultPayload result;
    result.methodId = function;
    result.output = info;
    Q_EMIT notifyWMICallOutout({INVOKE_WMI_CALL, wire::toBytes(result)}, 1);
}

void IPCMessageReceiver::setServiceHeartBeat()
{
    const qint32 value = firstHeartbeat.exchange(false) ? 0 : 1;
    Q_EMIT notifyServiceHeartbeat({SERVICE_HEARTBEAT, int32Payload(value)}, 1);
}

void IPCMessageReceiver::setNetworkDownConnection()
{
    Q_EMIT notifyNetworkConnection({NETWORK_CONNECTION_DOWN, int32Payload(1)}, 1);
}

void IPCMessageReceiver::setIncorrectvyxConnection()
{
    Q_EMIT notifyIncorrectConn({INCORRECT_CONNECTION, int32Payload(1)}, 1);
}

void IPCMessageReceiver::hdmiPortManagerOperation(int id)
{
    Q_EMIT notifyPortOperation({MANAGE_HDMI_PORT, int32Payload(id)}, 1);
}

// ---- configuration-tool commands ------------------------------------------------
// Nothing here de-duplicates by sequence number: the tool repeats a command until its
// acknowledgement arrives, and every copy is acknowledged and carried out again.

void IPCMessageReceiver::parseConfigToolMessage(ConfigSocketMessageFormatCommand message)
{
    // The endpoint took the command from a host of the subnet, which may send without end.
    const bool logged = commandLog.admit(configurationTool);
    if (logged)
        qInfo("Received P2P Message with Function ID[%x] Seq ID[%d]", message.messageId, message.seqId);
    switch (message.messageId) {
    case MANAGE_HDMI_PORT: ManageHDMIPortMessageReceived(message); break;
    case PRIMARY_EDID: ManagePrimaryEdidMessageReceived(message); break;
    case SECONDARY_EDID: ManageSecondaryEdidMessageReceived(message); break;
    case CONFIGURATION_STATE: ManageStateMessageReceived(message, logged); break;
    case COMPATIBILITY_CHECK: CompatiblityCheckReceived(message, logged); break;
    case PAIRED_INFO: ManagePairedInfoReceived(message, logged); break;
    default: break;
    }
}

void IPCMessageReceiver::ManageHDMIPortMessageReceived(const ConfigSocketMessageFormatCommand &message)
{
    if (!configPayloadHolds(message, 4, dropLog))
        return;
    Q_EMIT sendAckToConfigTool(acknowledgement(message, message.data));
    Q_EMIT SendPortConnectivity({MANAGE_HDMI_PORT, message.data}, 1);
    Q_EMIT notifyToStartPortStatus(*wire::fromBytes<qint32>(message.data));
}

void IPCMessageReceiver::ManagePrimaryEdidMessageReceived(const ConfigSocketMessageFormatCommand &message)
{
    const std::optional<QString> text = edidText(message, dropLog);
    if (!text)
        return;
    Q_EMIT sendAckMessageToConfigTool(acknowledgement(message, int32Payload(1)));
    Q_EMIT notifyPrimaryEdidReceived(*text);
}

void IPCMessageReceiver::ManageSecondaryEdidMessageReceived(const ConfigSocketMessageFormatCommand &message)
{
    const std::optional<QString> text = edidText(message, dropLog);
    if (!text)
        return;
    Q_EMIT sendAckMessageToConfigTool(acknowledgement(message, int32Payload(1)));
    Q_EMIT notifySecondaryEdidReceived(*text);
}

void IPCMessageReceiver::ManageStateMessageReceived(const ConfigSocketMessageFormatCommand &message, bool logged)
{
    if (!configPayloadHolds(message, 4, dropLog))
        return;
    const qint32 state = *wire::fromBytes<qint32>(message.data);
    Q_EMIT sendAckMessageToConfigTool(acknowledgement(message, int32Payload(1)));
    if (logged)
        qInfo("State Received [%d]", state);
    Q_EMIT notifyStateMessageReceived(state);
}

void IPCMessageReceiver::CompatiblityCheckReceived(const ConfigSocketMessageFormatCommand &message, bool logged)
{
    if (logged)
        qInfo("START");
    Q_EMIT sendAckMessageToConfigTool(acknowledgement(message, int32Payload(1)));
    Q_EMIT signalCompatiblityToApplication({COMPATIBILITY_CHECK, message.data}, 1);
    if (logged)
        qInfo("END");
}

void IPCMessageReceiver::ManagePairedInfoReceived(const ConfigSocketMessageFormatCommand &message, bool logged)
{
    if (logged)
        qInfo("START");
    Q_EMIT sendAckMessageToConfigTool(acknowledgement(message, int32Payload(1)));
    Q_EMIT signalSetPairedInfoToApplication({PAIRED_INFO, message.data}, 1);
    // Keys are terminated inside their fields whatever the tool sent.
    const QList<PairedInfoStruct> pairs = listpayload::decodePairingList(message.data);
    Q_EMIT signalSetPairedInfoOnConfigurationEnd(pairs);
    if (!logged)
        return;
    qInfo("ManagePairedInfoReceived emit signal to hdmi port %d", int(pairs.size()));
    qInfo("END");
}

} // namespace ipc
