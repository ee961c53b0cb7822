/*
 * Builds each request payload for the service and hands it out as a command through
 * notifyMessageSendToSocket; nothing here writes to a socket. Advanced-setting requests carry the
 * application directory and up to three integers in one fixed record.
 */
#include "ipcsocketsender.h"

#include "protocol/fixedfield.h"
#include "protocol/ipcpayloads.h"

#include <QCoreApplication>
#include <QDebug>

#include <algorithm>

namespace ipc {

namespace {

constexpr int advancedSettingCount = 3; // AlwaysShow, EnableWDT, TimeOutValue

} // namespace

IPCSocketSender::IPCSocketSender(QObject *parent) : QObject(parent) {}

QByteArray IPCSocketSender::advancedSettingPayload(const int *values, int count, const QString &directory)
{
    AdvancedSettingPayload payload;
    // At most APPLICATION_PATH_FIELD_SIZE - 1 path bytes are allowed, one short of the field.
    fixedfield::copyIfFits(payload.ApplicationPath, sizeof(payload.ApplicationPath), directory.toUtf8(),
                           APPLICATION_PATH_FIELD_SIZE - 1);
    qint32 *fields[advancedSettingCount] = {&payload.AlwaysShow, &payload.EnableWDT, &payload.TimeOutValue};
    // count is clamped to 0..3: 5 copies the three fields and -1 copies none; fields left uncopied
    // keep their initial values.
    const int copied = std::clamp(count, 0, advancedSettingCount);
    for (int i = 0; i < copied; ++i)
        *fields[i] = values[i];
    return wire::toBytes(payload);
}

void IPCSocketSender::disableWDTDriver(int *arrdata)
{
    // Three values are sent, so arrdata must hold three ints.
    sendAdvancedSetting(DISABLE_WATCHDOG_TIMER, arrdata, advancedSettingCount);
}

void IPCSocketSender::GetServiceVersion()
{
    sendData(GET_SERVICE_VERSION);
}

void IPCSocketSender::getVYXList()
{
    sendData(GET_VYX_LIST);
}

void IPCSocketSender::getHeartBeatSenderList()
{
    sendData(GET_HEARTBEAT_SENDER_LIST);
}

void IPCSocketSender::getHeartBeatMonitorList()
{
    sendData(GET_HEARTBEAT_MONITOR_LIST);
}

void IPCSocketSender::onPlayerFailoverSettingChnage(bool playerFailoverSetting)
{
    // The setting goes out as one 4-byte integer, 1 or 0.
    const qint32 value = playerFailoverSetting ? 1 : 0;
    sendData(PLAYER_FAILOVER_SETTING_CHANGE, wire::toBytes(value));
}

void IPCSocketSender::invokeWMICall(g_wmi_args_t input, int fucntionid)
{
    WmiCallPayload call;
    call.methodId = fucntionid;
    call.args = input;
    sendData(INVOKE_WMI_CALL, wire::toBytes(call));
}

void IPCSocketSender::invokeLedWMICall(int input, int byteNumber, int fucntionid)
{
    // The record is given method id, byte number and input, in that order.
    sendData(INVOKE_LED_WMI_CALL, wire::toBytes(LedCallPayload{fucntionid, byteNumber, input}));
}

void IPCSocketSender::onAdvancedSettingChanged(int *arrdata, int length)
{
    sendAdvancedSetting(ADVANCED_SETTING_CHANGE, arrdata, length);
}

void IPCSocketSender::sendData(IPC_MESSAGE_ID command, const QByteArray &payload)
{
    Q_EMIT notifyMessageSendToSocket(SocketMessageFormatCommand{command, payload});
}

void IPCSocketSender::sendAdvancedSetting(IPC_MESSAGE_ID command, const int *arrdata, int length)
{
    // A null array sends nothing; length is not checked against the array, only clamped to three.
    if (!arrdata) {
        qCritical("Null Data is changed");
        return;
    }
    sendData(command, advancedSettingPayload(arrdata, length, QCoreApplication::applicationDirPath()));
}

} // namespace ipc
