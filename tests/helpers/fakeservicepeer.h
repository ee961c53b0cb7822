#pragma once

#include "patience.h"

#include "protocol/failoverrecords.h"
#include "protocol/ipcmessageid.h"
#include "protocol/ipcpayloads.h"
#include "protocol/socketmessageformat.h"
#include "protocol/wmirecords.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QUdpSocket>

// The service's end of the local IPC as the wire protocol describes it, for
// tests in a private network namespace: listens on 127.0.0.1:9080, answers the
// requests the service answers, and sends replies and notices to 127.0.0.1:9081.
class FakeServicePeer : public QObject
{
    Q_OBJECT

public:
    FakeServicePeer();

    bool isListening() const;

    // What the answers carry.
    void setServiceVersion(const QByteArray &version) { serviceVersion = version; }
    void setDeviceList(const QList<ConfigVYXDetail> &devices);
    void setSenderList(const QList<int> &addresses);
    void setAdvancedStatus(const AdvancedStatus &status);
    void setWmiOutput(int methodId, const wmi_output_t &output);
    // A port survey's answer: two HDMI ports, displays on both, CEC on port 1.
    static wmi_output_t twoPortsWithDisplays();

    // Request datagrams as they arrived, malformed ones included.
    QList<QByteArray> requests() const;
    bool waitForRequests(int count, int timeoutMs = patience::busyMachineMs);
    // Waits the given time and reports whether any request arrived.
    bool anyRequestWithin(int timeoutMs);
    void clearRequests();

    void sendNotice(const SocketMessageFormatResponse &notice);
    // A reply or notice with status 1 as one datagram, for tests that send it as bytes.
    static QByteArray notice(quint32 command, const QByteArray &payload = QByteArray());
    // The command of each request datagram, 0 for one that is not a request.
    static QList<quint32> commandsOf(const QList<QByteArray> &datagrams);
    // Any bytes, as one datagram to the application's port.
    void sendDatagram(const QByteArray &datagram);

private:
    void readRequests();
    void answer(const SocketMessageFormatCommand &request);

    QUdpSocket socket;
    QList<QByteArray> received;
    QByteArray serviceVersion = SERVICE_VERSION;
    QList<ConfigVYXDetail> deviceList;
    QList<int> senderList;
    AdvancedStatus advancedStatus{1, 1, 1};
    QHash<int, wmi_output_t> wmiOutputs;
};
