/*
 * Opens a UDP socket on the multicast port in the receiver thread, joins the IPv4 group once per
 * address entry of every interface, and drains the socket each time data arrives. Each datagram is
 * sorted by its type: tool records (type 4) take their own decode and acceptance, while type-1 and
 * type-2 announcements, or datagrams whose type cannot be read, are decoded as a device record and
 * then checked for this device's address, source address and key. Only an accepted device record
 * moves the silence timestamp that getLastMessageTimeStamp reports. Every drop is logged at a
 * bounded rate per sender address through the same dropLog.
 */
#include "multicastreceiver.h"

#include "network/lanudpsocket.h"
#include "protocol/announcementacceptance.h"
#include "protocol/ipcmessageid.h"
#include "protocol/multicastannouncement.h"

#include <QNetworkDatagram>
#include <QNetworkInterface>

namespace multicast {

namespace {

QHostAddress ipv4Group()
{
    // The group address is parsed from the protocol's text constant on each call.
    return QHostAddress(QString::fromLatin1(announcement::IPV4_GROUP));
}

} // namespace

MulticastReceiver::MulticastReceiver(Clock clock, QObject *parent)
    : QObject(parent), clock(std::move(clock)), lastMessage(now())
{
}

MulticastReceiver::~MulticastReceiver()
{
    // The socket exists only once createMulitcastReciever has run in the thread; a receiver never
    // started has nothing to close.
    if (!socket)
        return;
    // Disconnecting first keeps processPendingDatagrams from running while the socket leaves the
    // group and aborts.
    disconnect(socket, &QUdpSocket::readyRead, this, &MulticastReceiver::processPendingDatagrams);
    // The group was joined only after a successful bind, so it is left only from the bound state.
    if (socket->state() == QAbstractSocket::BoundState)
        leavMulticastGroup();
    socket->abort();
}

void MulticastReceiver::SetVYXIp(const ConfigVYXDetail &own)
{
    ownIp = own.ip;
    ownKey = own.keyText();
}

qint64 MulticastReceiver::now() const
{
    // Raw clock ticks, so that the time fits the atomic qint64 shared with the controller.
    return clock().time_since_epoch().count();
}

qint64 MulticastReceiver::getLastMessageTimeStamp() const
{
    // The cast truncates: 2.9 s of silence reads as 2.
    const std::chrono::steady_clock::duration silent(now() - lastMessage.load());
    return std::chrono::duration_cast<std::chrono::seconds>(silent).count();
}

void MulticastReceiver::createMulitcastReciever()
{
    if (!socket)
        socket = new LanUdpSocket(this);
    // Abort drops any earlier binding, so a repeated call binds afresh; UniqueConnection keeps a
    // second call from connecting the slot twice.
    socket->abort();
    connect(socket, &QUdpSocket::readyRead, this, &MulticastReceiver::processPendingDatagrams, Qt::UniqueConnection);
    // When the bind fails no group is joined and nothing arrives, so the silence count keeps
    // growing.
    if (socket->bind(QHostAddress(QHostAddress::AnyIPv4), vesk::ports::multicast,
                     QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint))
        joinMulticastGroup();
    else
        qInfo("Multicast socket unable to bind....%s", qUtf8Printable(socket->errorString()));
}

void MulticastReceiver::joinMulticastGroup()
{
    // Joined once per address entry, as a repeated join on one interface fails harmlessly.
    for (const QNetworkInterface &interface : QNetworkInterface::allInterfaces()) {
        for (const QNetworkAddressEntry &entry : interface.addressEntries()) {
            qInfo("Ip Address:: %s Protocol::IPv4Protocol  interface humanReadableName:: %s",
                  qUtf8Printable(entry.ip().toString()), qUtf8Printable(interface.humanReadableName()));
            socket->joinMulticastGroup(ipv4Group(), interface);
        }
    }
}

void MulticastReceiver::leavMulticastGroup()
{
    for (const QNetworkInterface &interface : QNetworkInterface::allInterfaces()) {
        // Leaves once per address entry, the same count of calls as the joins.
        for (int i = 0; i < interface.addressEntries().size(); ++i)
            socket->leaveMulticastGroup(ipv4Group(), interface);
    }
}

void MulticastReceiver::processPendingDatagrams()
{
    // Reads until the queue is empty, so one readyRead handles every datagram waiting.
    while (socket->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = socket->receiveDatagram();
        parseMulticastMessage(datagram.data(), datagram.senderAddress());
    }
}

void MulticastReceiver::parseMulticastMessage(const QByteArray &datagram, const QHostAddress &source)
{
    const std::optional<qint32> type = announcement::typeOf(datagram);
    if (type == announcement::TOOL_DETAILS) {
        parseToolDetails(datagram, source);
        return;
    }
    // A datagram whose type cannot be read still goes to decodeDevice, which decides whether it is
    // a record.
    if (type && *type != announcement::DEVICE && *type != announcement::SYSTEM_DETAILS)
        return; // heartbeat status and unknown kinds are not for the service
    std::optional<ConfigVYXDetail> record = announcement::decodeDevice(datagram);
    // A LAN host can send any amount: what it gets logged is bounded per sender.
    const QString sender = source.toString();
    if (!record) {
        if (dropLog.admit(sender))
            qWarning("Multicast datagram of %d bytes from [%s] is too short; dropped", int(datagram.size()),
                     qUtf8Printable(sender));
        return;
    }
    // Checked before acceptance, so the device's own looped-back announcements are dropped without
    // a log line.
    if (record->ip == ownIp)
        return; // this device's own announcement, looped back
    if (!announcement::acceptDevice(*record, source, &dropLog))
        return;
    // This device speaks for its key; another host announcing it is never taken for it.
    if (!ownKey.isEmpty() && record->keyText() == ownKey) {
        if (dropLog.admit(sender))
            qWarning("Announcement of this device's key [%s] came from [%s]; refused", ownKey.constData(),
                     qUtf8Printable(sender));
        return;
    }
    // Only an accepted device record resets the silence; tool records never do.
    lastMessage = now();
    Q_EMIT notifyVYXInfoRecived(*record);
}

void MulticastReceiver::parseToolDetails(const QByteArray &datagram, const QHostAddress &source)
{
    const std::optional<ConfigToolRecord> record = announcement::decodeToolDetails(datagram);
    if (!record) {
        if (dropLog.admit(source.toString()))
            qWarning("Multicast datagram of %d bytes from [%s] is too short; dropped", int(datagram.size()),
                     qUtf8Printable(source.toString()));
        return;
    }
    // Tool records from the own address are dropped silently; others go through acceptance, which
    // may log through dropLog.
    if (record->ip == ownIp || !announcement::acceptToolDetails(*record, source, &dropLog))
        return;
    Q_EMIT notifyToolRecordRecived(*record);
}

} // namespace multicast
