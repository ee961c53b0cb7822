/*
 * Takes one decoded service message, picks its handler by command id and emits the matching signal
 * with values built from the payload. Handlers that read fixed-size records or a leading integer
 * first check the payload length through payloadHolds, which drops short messages and warns
 * through a shared rate-limited log; list payloads go to the list decoders whole. A few commands
 * only log or emit without reading a payload, and unknown ones are logged and ignored.
 */
#include "ipcmessagereceiver.h"

#include "protocol/configurationstates.h"
#include "protocol/ipcmessageid.h"
#include "protocol/listpayloads.h"

#include <QDebug>

#include <optional>

namespace ipc {

namespace {

// A message whose payload is shorter than its handler reads is not handled.
bool payloadHolds(const SocketMessageFormatResponse &message, qsizetype needed, RateLimitedLog &drops)
{
    // Longer payloads pass; handlers then read only the leading bytes they need, except where a
    // handler tests for an exact size.
    if (message.data.size() >= needed)
        return true;
    // All warnings share one key, so a flood of short messages of any command yields few lines.
    if (drops.admit(QStringLiteral("local IPC")))
        qWarning("Dropped message 0x%x: payload of %lld bytes, %lld needed", quint32(message.command),
                 qlonglong(message.data.size()), qlonglong(needed));
    return false;
}

// The payload's leading integer, when the payload holds one.
std::optional<qint32> leadingInteger(const SocketMessageFormatResponse &message, RateLimitedLog &drops)
{
    if (!payloadHolds(message, sizeof(qint32), drops))
        return std::nullopt;
    return wire::fromBytes<qint32>(message.data);
}

} // namespace

IPCMessageReceiver::IPCMessageReceiver(QObject *parent) : QObject(parent) {}

void IPCMessageReceiver::onMessageReceived(SocketMessageFormatResponse data)
{
    parseIPCMessage(data);
}

void IPCMessageReceiver::parseIPCMessage(const SocketMessageFormatResponse &data)
{
    switch (quint32(data.command)) {
    case GET_SERVICE_VERSION: handleServiceVersion(data.data); break;
    case ADVANCED_SETTING_CHANGE:
        // A whole AdvancedStatus must fit before the handler dereferences its decode.
        if (payloadHolds(data, sizeof(AdvancedStatus), dropLog))
            handleAdvancedSettingStatus(data.data);
        break;
    case PLAYER_FAILOVER_SETTING_CHANGE:
        // The answer says whether the change was stored and which setting holds.
        if (const auto holds = leadingInteger(data, dropLog))
            Q_EMIT notifyPlayerFailoverSettingStored(data.status == 1, *holds);
        break;
    case GET_VYX_LIST: handleVyxList(data.data); break;
    // List payloads are handed to the decoders with no length check here.
    case GET_HEARTBEAT_SENDER_LIST: Q_EMIT notifyHeartBeatSenderList(listpayload::decodeAddressList(data.data)); break;
    case GET_HEARTBEAT_MONITOR_LIST:
        Q_EMIT notifyHeartBeatMonitorList(listpayload::decodePairingList(data.data));
        break;
    case INVOKE_WMI_CALL:
    case INVOKE_LED_WMI_CALL:
        if (payloadHolds(data, sizeof(WmiResultPayload), dropLog))
            handleWmiOutput(data.data);
        break;
    case SERVICE_HEARTBEAT:
        // An empty heartbeat is allowed; a non-empty one needs at least one integer, though only
        // an exact one is read as a value.
        if (data.data.isEmpty() || payloadHolds(data, sizeof(qint32), dropLog))
            handleServiceHeartbeat(data.data);
        break;
    case NETWORK_CONNECTION_DOWN: break;
    case INCORRECT_CONNECTION: Q_EMIT notifyIncorrectConnection(); break;
    case MANAGE_HDMI_PORT:
        if (const auto portType = leadingInteger(data, dropLog)) {
            qInfo("Message Received to update full screen Message %d ", *portType);
            Q_EMIT showMessageForHDMIPort(*portType);
        }
        break;
    case CONFIGURATION_STATE:
        if (const auto state = leadingInteger(data, dropLog))
            handleConfigurationState(*state);
        break;
    case VYX_STATE:
        if (const auto state = leadingInteger(data, dropLog))
            Q_EMIT signalConfigStateFromService(*state);
        break;
    case COMPATIBILITY_CHECK:
        qInfo("START");
        Q_EMIT signalCompatibilitycheck();
        break;
    case PAIRED_INFO: handlePairedInfo(data.data); break;
    default: qInfo("default"); break;
    }
}

void IPCMessageReceiver::handleServiceVersion(const QByteArray &payload)
{
    // The log is keyed by the version text, while the signal goes out for every reply.
    const QString version = QString::fromUtf8(payload);
    if (versionLog.admit(version))
        qInfo("Service Version :%s", qUtf8Printable(version));
    Q_EMIT notifySetServiceVersionInfo(version);
}

void IPCMessageReceiver::handleAdvancedSettingStatus(const QByteArray &payload)
{
    // The reply's status field repeats `result`; the record is what counts.
    Q_EMIT notifyAdvancedSettingChangeStatus(*wire::fromBytes<AdvancedStatus>(payload));
}

void IPCMessageReceiver::handleVyxList(const QByteArray &payload)
{
    QList<VYXDetail> vyxList;
    for (const ConfigVYXDetail &device : listpayload::decodeLeadingDeviceRecords(payload))
        vyxList.append(VYXDetail::fromDevice(device));
    Q_EMIT notifyVyxListChanged(vyxList);
}

void IPCMessageReceiver::handleWmiOutput(const QByteArray &payload)
{
    // A result that does not fit the record is reported as method 0 with an empty
    // block, which no consumer decodes.
    WmiResultPayload result;
    // A payload longer than the record falls back as well, since payloadHolds let it through.
    if (payload.size() == qsizetype(sizeof(WmiResultPayload)))
        result = *wire::fromBytes<WmiResultPayload>(payload);
    Q_EMIT notifyWMICallOutPut(result.output, result.methodId);
}

void IPCMessageReceiver::handleServiceHeartbeat(const QByteArray &payload)
{
    // 0 marks the first notice after the service started; a payload longer than
    // one integer reads as 0 as well.
    qint32 value = 1;
    // Empty reads as 1, not first; exactly four bytes give the value itself; a value of 0 or any
    // longer payload marks the first heartbeat.
    if (!payload.isEmpty())
        value = payload.size() == qsizetype(sizeof(qint32)) ? *wire::fromBytes<qint32>(payload) : 0;
    if (value == 0)
        qInfo("First heartbeat received");
    Q_EMIT notifyServiceHeartBeatReceived(value == 0);
}

void IPCMessageReceiver::handleConfigurationState(int state)
{
    qInfo("VYX state received from ConfigTool %d ", state);
    // Tool start and stop only send the tool state and return; every other state updates the
    // player state, and full configuration or reset also sends the tool state after it.
    switch (state) {
    case TOOL_STARTED:
        qInfo("Message Received to disable PlayerFailover checkbox");
        Q_EMIT notifyUpdateConfigToolState(state);
        return;
    case TOOL_STOPPED:
        qInfo("Message Received to enable PlayerFailover checkbox");
        Q_EMIT notifyUpdateConfigToolState(state);
        return;
    default: break;
    }
    Q_EMIT notifyUpdateVYXState(state);
    if (state == FULLY_CONFIGURED || state == RESET_TO_UNCONFIGURED) {
        qInfo("Message Received to enable PlayerFailover checkbox");
        Q_EMIT notifyUpdateConfigToolState(state);
    }
}

void IPCMessageReceiver::handlePairedInfo(const QByteArray &payload)
{
    qInfo("START");
    // The same pairing decoder as the monitor list, only under another signal.
    const QList<PairedInfoStruct> pairs = listpayload::decodePairingList(payload);
    qInfo("signalSetPairedInfo [%d]", int(pairs.size()));
    Q_EMIT signalSetPairedInfo(pairs);
    qInfo("END");
}

} // namespace ipc
