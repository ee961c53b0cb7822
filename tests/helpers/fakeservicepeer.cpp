/*
 * Stands in for the service's end of the local IPC: it binds a localhost UDP port, records every
 * request datagram as raw bytes, parses each one and answers the commands it knows from values the
 * test set beforehand. Every reply goes through sendNotice to the application's port on localhost.
 * Tests read the recorded datagrams with requests, wait for them with waitForRequests and decode
 * their commands with the static commandsOf.
 */
#include "fakeservicepeer.h"

#include "protocol/ipcmessageid.h"
#include "protocol/listpayloads.h"

#include <QHostAddress>
#include <QNetworkDatagram>
#include <QTest>

#include <cstring>

FakeServicePeer::FakeServicePeer()
{
    // DontShareAddress binds the port exclusively, so a port already held elsewhere leaves the
    // socket unbound and isListening reports false instead of two sockets splitting the traffic.
    socket.bind(QHostAddress(QHostAddress::LocalHost), vesk::ports::serviceIpc, QAbstractSocket::DontShareAddress);
    connect(&socket, &QUdpSocket::readyRead, this, &FakeServicePeer::readRequests);
}

bool FakeServicePeer::isListening() const
{
    return socket.state() == QAbstractSocket::BoundState;
}

void FakeServicePeer::setDeviceList(const QList<ConfigVYXDetail> &devices)
{
    deviceList = devices;
}

void FakeServicePeer::setSenderList(const QList<int> &addresses)
{
    senderList = addresses;
}

void FakeServicePeer::setAdvancedStatus(const AdvancedStatus &status)
{
    advancedStatus = status;
}

wmi_output_t FakeServicePeer::twoPortsWithDisplays()
{
    wmi_output_t data{};
    // Each bit stands for one port, bit 0 for port 1: 0b11 sets bits 0 and 1, so ports 1 and 2.
    data.bytes[1] = 2;    // ports
    data.bytes[2] = 0b11; // displays on ports 1 and 2
    data.bytes[3] = 0b01; // CEC on port 1
    return data;
}

void FakeServicePeer::setWmiOutput(int methodId, const wmi_output_t &output)
{
    wmiOutputs.insert(methodId, output);
}

QList<QByteArray> FakeServicePeer::requests() const
{
    return received;
}

bool FakeServicePeer::waitForRequests(int count, int timeoutMs)
{
    // qWaitFor runs the event loop while it waits, which lets readyRead deliver requests; it
    // returns false if the count is not reached within the timeout.
    return QTest::qWaitFor([&] { return received.size() >= count; }, timeoutMs);
}

bool FakeServicePeer::anyRequestWithin(int timeoutMs)
{
    // Always waits the whole time, even when a request comes early, and also counts requests
    // recorded before the call unless clearRequests ran first.
    QTest::qWait(timeoutMs);
    return !received.isEmpty();
}

void FakeServicePeer::clearRequests()
{
    received.clear();
}

QByteArray FakeServicePeer::notice(quint32 command, const QByteArray &payload)
{
    return SocketMessageFormatResponse{qint32(command), 1, payload}.toDatagram();
}

void FakeServicePeer::sendNotice(const SocketMessageFormatResponse &notice)
{
    sendDatagram(notice.toDatagram());
}

void FakeServicePeer::sendDatagram(const QByteArray &datagram)
{
    // The result of writeDatagram is not checked; nothing tells the test whether the datagram
    // left.
    socket.writeDatagram(datagram, QHostAddress(QHostAddress::LocalHost), vesk::ports::applicationIpc);
}

void FakeServicePeer::readRequests()
{
    // Drains every pending datagram in one pass, since one readyRead can stand for several.
    while (socket.hasPendingDatagrams()) {
        const QNetworkDatagram datagram = socket.receiveDatagram();
        // The raw bytes are recorded before parsing, so a malformed datagram still shows up in
        // requests even though it gets no answer.
        received.append(datagram.data());
        if (const auto request = SocketMessageFormatCommand::fromDatagram(datagram.data()))
            answer(*request);
    }
}

void FakeServicePeer::answer(const SocketMessageFormatCommand &request)
{
    switch (request.command) {
    case GET_SERVICE_VERSION: sendNotice({GET_SERVICE_VERSION, 1, serviceVersion}); break;
    case ADVANCED_SETTING_CHANGE:
        // A payload shorter than AdvancedSettingPayload gets no reply; otherwise the reply's
        // status is advancedStatus.result, not the fixed 1 used by the other answers.
        if (request.data.size() >= qsizetype(sizeof(AdvancedSettingPayload)))
            sendNotice({ADVANCED_SETTING_CHANGE, advancedStatus.result, wire::toBytes(advancedStatus)});
        break;
    case GET_VYX_LIST: sendNotice({GET_VYX_LIST, 1, listpayload::encodeDeviceList(deviceList)}); break;
    case GET_HEARTBEAT_SENDER_LIST:
        sendNotice({GET_HEARTBEAT_SENDER_LIST, 1, listpayload::encodeAddressList(senderList)});
        break;
    case INVOKE_WMI_CALL: {
        // The call record stays zero unless the payload fits it, as the service reads it.
        WmiCallPayload call;
        if (request.data.size() <= qsizetype(sizeof(call)))
            std::memcpy(&call, request.data.constData(), request.data.size());
        WmiResultPayload result;
        result.methodId = call.methodId;
        // A method id with no output set through setWmiOutput is answered with a default
        // wmi_output_t{}.
        result.output = wmiOutputs.value(call.methodId, wmi_output_t{});
        sendNotice({INVOKE_WMI_CALL, 1, wire::toBytes(result)});
        break;
    }
    default:
        // The failover setting, the watchdog disable, the LED call and the
        // monitor-list request get no answer.
        break;
    }
}

QList<quint32> FakeServicePeer::commandsOf(const QList<QByteArray> &datagrams)
{
    QList<quint32> commands;
    for (const QByteArray &datagram : datagrams) {
        const auto request = SocketMessageFormatCommand::fromDatagram(datagram);
        // Putting 0 for a datagram that does not parse keeps the result the same length and order
        // as the input list.
        commands << (request ? request->command : 0);
    }
    return commands;
}
