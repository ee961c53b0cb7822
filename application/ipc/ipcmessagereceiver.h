#pragma once

#include "failover/vyxdetail.h"
#include "logger/ratelimitedlog.h"
#include "protocol/failoverrecords.h"
#include "protocol/ipcpayloads.h"
#include "protocol/socketmessageformat.h"
#include "protocol/wmirecords.h"

#include <QList>
#include <QObject>
#include <QString>

namespace ipc {

// Turns each reply or notice of the service into one signal for the
// application's controllers and window. Every signal carries values, so nothing
// points into the datagram once the handler has returned. GUI thread only.
class IPCMessageReceiver : public QObject
{
    Q_OBJECT

public:
    explicit IPCMessageReceiver(QObject *parent = nullptr);

    void parseIPCMessage(const SocketMessageFormatResponse &data);

Q_SIGNALS:
    void notifySetServiceVersionInfo(const QString &serviceVersion);
    void notifyAdvancedSettingChangeStatus(AdvancedSettingsStatus status);
    // The service's answer to a player-failover change: stored or not, and the setting that holds.
    void notifyPlayerFailoverSettingStored(bool stored, int value);
    void notifyVyxListChanged(QList<VYXDetail> vyxList);
    void notifyHeartBeatSenderList(QList<int> ipList);
    void notifyHeartBeatMonitorList(QList<PairedInfoStruct> list);
    void notifyWMICallOutPut(wmi_output_t output, int function);
    void notifyServiceHeartBeatReceived(bool isFirstHeartbeat);
    void notifyIncorrectConnection();
    void showMessageForHDMIPort(int portType);
    void notifyUpdateConfigToolState(int state);
    void notifyUpdateVYXState(int state);
    void signalConfigStateFromService(int state);
    void signalSetPairedInfo(QList<PairedInfoStruct> list);
    void signalCompatibilitycheck();
    // The service's network-down notice is not acted on, so this stays silent;
    // the main controller relays it all the same.
    void notifyNetworkDownStatus();

public Q_SLOTS:
    void onMessageReceived(SocketMessageFormatResponse data);

private:
    void handleServiceVersion(const QByteArray &payload);
    void handleAdvancedSettingStatus(const QByteArray &payload);
    void handleVyxList(const QByteArray &payload);
    void handleWmiOutput(const QByteArray &payload);
    void handleServiceHeartbeat(const QByteArray &payload);
    void handleConfigurationState(int state);
    void handlePairedInfo(const QByteArray &payload);

    RateLimitedLog dropLog; // messages too short for their handler
    // Every reply to a version request logs the version; another program's requests bring
    // replies here too.
    RateLimitedLog versionLog{RateLimitedLog::repeatedLineInterval, &std::chrono::steady_clock::now,
                              QStringLiteral("Left out %1 more \"Service Version\" lines for [%2] in the last %3 s")};
};

} // namespace ipc
