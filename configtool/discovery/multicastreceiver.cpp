/*
 * Reads the announcement socket and sorts each datagram by its type into device or system details,
 * heartbeat details or tool details. Each record that decodes and passes its acceptance check is
 * emitted as a signal. A datagram too short for its type or record, or of an unhandled type, is
 * dropped with a warning that dropLog limits per sender.
 */
#include "multicastreceiver.h"

#include "network/announcementsocket.h"
#include "protocol/announcementacceptance.h"
#include "protocol/multicastannouncement.h"

#include <QNetworkDatagram>

namespace multicast {

MulticastReceiver::MulticastReceiver(QObject *parent) : QObject(parent) {}

void MulticastReceiver::createMulitcastReciever()
{
    // The socket and its readyRead connection are made once; a later call only opens the same
    // socket again, so no second connection delivers each datagram twice.
    if (!socket) {
        socket = new AnnouncementSocket(this);
        connect(socket, &QUdpSocket::readyRead, this, &MulticastReceiver::processPendingDatagrams);
    }
    socket->open();
}

void MulticastReceiver::processPendingDatagrams()
{
    // Reads until none is pending, so datagrams that arrived together are all handled in one
    // readyRead.
    while (socket->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = socket->receiveDatagram();
        parseMulticastMessage(datagram.data(), datagram.senderAddress());
    }
}

void MulticastReceiver::logTooShort(const QByteArray &datagram, const QHostAddress &source)
{
    if (dropLog.admit(source.toString()))
        qWarning("Multicast datagram of %d bytes from [%s] is too short; dropped", int(datagram.size()),
                 qUtf8Printable(source.toString()));
}

void MulticastReceiver::parseMulticastMessage(const QByteArray &datagram, const QHostAddress &source)
{
    // No type means the datagram is too short to carry one, and it is logged like a short record.
    const std::optional<qint32> type = announcement::typeOf(datagram);
    if (!type) {
        logTooShort(datagram, source);
    } else if (*type == announcement::DEVICE || *type == announcement::SYSTEM_DETAILS) {
        std::optional<ConfigVYXDetail> device = announcement::decodeDevice(datagram);
        if (!device)
            logTooShort(datagram, source);
        else if (announcement::acceptDevice(*device, source, &dropLog))
            Q_EMIT notifyVYXInfoRecived(*device);
    } else if (*type == announcement::HEARTBEAT_DETAILS) {
        const std::optional<PairedInfoStruct> status = announcement::decodeHeartbeatDetails(datagram);
        if (!status)
            logTooShort(datagram, source);
        else if (announcement::acceptHeartbeatDetails(*status, source, &dropLog))
            Q_EMIT signalSendHBDataReceived(*status);
    } else if (*type == announcement::TOOL_DETAILS) {
        const std::optional<ConfigToolRecord> record = announcement::decodeToolDetails(datagram);
        if (!record)
            logTooShort(datagram, source);
        else if (announcement::acceptToolDetails(*record, source, &dropLog))
            Q_EMIT toolRecordReceived(*record);
    } else if (dropLog.admit(source.toString())) {
        qWarning("Multicast datagram of unknown type %d from [%s]; dropped", int(*type),
                 qUtf8Printable(source.toString()));
    }
}

} // namespace multicast
