#pragma once

#include "protocol/ipcmessageid.h"
#include "protocol/socketmessageformat.h"
#include "protocol/wmirecords.h"

#include <QByteArray>
#include <QObject>
#include <QString>

namespace ipc {

// Builds the application's requests to the service, one slot per request; each
// leaves through notifyMessageSendToSocket. No answer is awaited. GUI thread only.
class IPCSocketSender : public QObject
{
    Q_OBJECT

public:
    explicit IPCSocketSender(QObject *parent = nullptr);

    // The 524-byte advanced-setting payload: the first `count` of AlwaysShow,
    // EnableWDT, TimeOutValue (at most 3), then the directory as UTF-8 when it is
    // at most 511 bytes long, so a zero byte always ends it inside its field.
    static QByteArray advancedSettingPayload(const int *values, int count, const QString &directory);

    // Sent once on quit, with EnableWDT already 0 in `arrdata`.
    void disableWDTDriver(int *arrdata);

Q_SIGNALS:
    void notifyMessageSendToSocket(SocketMessageFormatCommand data);

public Q_SLOTS:
    void GetServiceVersion();
    void getVYXList();
    void getHeartBeatSenderList();
    void getHeartBeatMonitorList();
    void onPlayerFailoverSettingChnage(bool playerFailoverSetting);
    void invokeWMICall(g_wmi_args_t input, int fucntionid);
    void invokeLedWMICall(int input, int byteNumber, int fucntionid);
    void onAdvancedSettingChanged(int *arrdata, int length);

private:
    void sendData(IPC_MESSAGE_ID command, const QByteArray &payload = QByteArray());
    void sendAdvancedSetting(IPC_MESSAGE_ID command, const int *arrdata, int length);
};

} // namespace ipc
