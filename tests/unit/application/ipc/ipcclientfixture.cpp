/*
 * Builds the pieces the IPC client tests share. IpcClient routes the socket's received messages
 * into the receiver and the sender's outgoing messages into the socket, the chain the tests drive
 * from both ends. ReceiverRecord turns every receiver signal into one text line, and settlesAt
 * waits for a given count of them. vyxText renders a device record the same way for expected
 * strings. A record only sees signals emitted after it is constructed, so it must exist before any
 * datagram is sent.
 */
#include "ipcclientfixture.h"

#include "protocol/fixedfield.h"

#include <QTest>

namespace {

// Renders a list as its count, a blank and the self keys joined by commas; an empty list gives "0
// ", as the empty monitor-list row expects.
QString pairingsText(const QList<PairedInfoStruct> &pairs)
{
    QStringList keys;
    for (const PairedInfoStruct &pair : pairs)
        keys.append(QString::fromLatin1(pair.selfKey()));
    return QString::number(pairs.size()) + QLatin1Char(' ') + keys.join(QLatin1Char(','));
}

} // namespace

IpcClient::IpcClient()
{
    // Without this link, received datagrams never reach the receiver and no signal is recorded.
    QObject::connect(&socket, &ipc::UDPSocket::notifyMessageReceived, &receiver,
                     &ipc::IPCMessageReceiver::onMessageReceived);
    // Without this link, requests built by the sender never leave through the socket.
    QObject::connect(&sender, &ipc::IPCSocketSender::notifyMessageSendToSocket, &socket,
                     &ipc::UDPSocket::sendDataToSocket);
}

ReceiverRecord::ReceiverRecord(ipc::IPCMessageReceiver &receiver)
{
    using R = ipc::IPCMessageReceiver;
    // The lambdas connect without a context object, so they run directly inside the emit and
    // recorded keeps the emission order.
    auto add = [this](const QString &line) { recorded.append(line); };
    QObject::connect(&receiver, &R::notifySetServiceVersionInfo, [add](const QString &v) { add("version " + v); });
    QObject::connect(&receiver, &R::notifyAdvancedSettingChangeStatus, [add](AdvancedSettingsStatus s) {
        add(QStringLiteral("advancedStatus %1 %2 %3").arg(s.wdtEnabled).arg(s.restartEnabled).arg(s.result));
    });
    QObject::connect(&receiver, &R::notifyVyxListChanged, [add](const QList<VYXDetail> &list) {
        QStringList devices;
        for (const VYXDetail &detail : list)
            devices.append(vyxText(detail));
        add("vyxList [" + devices.join(QStringLiteral("; ")) + "]");
    });
    QObject::connect(&receiver, &R::notifyHeartBeatSenderList, [add](const QList<int> &list) {
        QStringList addresses;
        for (int address : list)
            addresses.append(QString::number(address));
        add("senderList [" + addresses.join(QLatin1Char(' ')) + "]");
    });
    QObject::connect(&receiver, &R::notifyHeartBeatMonitorList,
                     [add](const QList<PairedInfoStruct> &list) { add("monitorList " + pairingsText(list)); });
    // Same shape as in the controller tests: the function number, then the first four bytes and
    // the last byte of the result in hex.
    QObject::connect(&receiver, &R::notifyWMICallOutPut, [add](wmi_output_t output, int function) {
        const QByteArray bytes(reinterpret_cast<const char *>(output.bytes), sizeof(output.bytes));
        add(QStringLiteral("wmiOutput %1 %2..%3")
                .arg(function)
                .arg(QString::fromLatin1(bytes.left(4).toHex()))
                .arg(QString::fromLatin1(bytes.right(1).toHex())));
    });
    QObject::connect(&receiver, &R::notifyServiceHeartBeatReceived,
                     [add](bool first) { add(first ? "heartbeat first" : "heartbeat"); });
    QObject::connect(&receiver, &R::notifyIncorrectConnection, [add] { add("incorrectConnection"); });
    QObject::connect(&receiver, &R::showMessageForHDMIPort,
                     [add](int type) { add("hdmiPortMessage " + QString::number(type)); });
    QObject::connect(&receiver, &R::notifyUpdateConfigToolState,
                     [add](int state) { add("configToolState " + QString::number(state)); });
    QObject::connect(&receiver, &R::notifyUpdateVYXState,
                     [add](int state) { add("vyxState " + QString::number(state)); });
    QObject::connect(&receiver, &R::signalConfigStateFromService,
                     [add](int state) { add("configStateFromService " + QString::number(state)); });
    QObject::connect(&receiver, &R::signalSetPairedInfo,
                     [add](const QList<PairedInfoStruct> &list) { add("pairedInfo " + pairingsText(list)); });
    QObject::connect(&receiver, &R::signalCompatibilitycheck, [add] { add("compatibilityCheck"); });
    QObject::connect(&receiver, &R::notifyNetworkDownStatus, [add] { add("networkDown"); });
}

bool ReceiverRecord::settlesAt(int count, int timeoutMs)
{
    // Waits for at least count lines, then 100 ms more, and demands exactly count, so a late extra
    // signal fails the check. settlesAt(0) thus checks that nothing arrives within 100 ms.
    const bool reached = QTest::qWaitFor([&] { return recorded.size() >= count; }, timeoutMs);
    QTest::qWait(100);
    return reached && recorded.size() == count;
}

QString vyxText(const VYXDetail &detail)
{
    QStringList edids;
    // Each slot is shown as its text and its byte size, e.g. "EDID-1/256", so both the content and
    // the slot length are checked.
    for (const QByteArray &slot : detail.edidList)
        edids.append(QString::fromLatin1(fixedfield::text(slot.constData(), slot.size())) + '/'
                     + QString::number(slot.size()));
    return QStringLiteral("%1 %2 {%3}")
        .arg(detail.ipv4)
        .arg(QString::fromLatin1(detail.uniqueIdText()))
        .arg(edids.join(QLatin1Char(',')));
}
