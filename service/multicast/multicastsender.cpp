/*
 * Announces this device from a loop that occupies its own thread and holds the mutex except while
 * it waits. Calls from other threads take the mutex and change what the next datagram carries;
 * because waitStep releases it only during its waits, these changes land between datagrams. The
 * sockets are made at the start of the loop and are bound lazily before a write whenever a rebind
 * is pending, which is already the case before the first write. Clearing the live flag wakes the
 * wait, ends the loop, and destroys the sockets.
 */
#include "multicastsender.h"

#include "failover/deviceidentity.h"
#include "network/lanudpsocket.h"
#include "network/vyxipaddress.h"
#include "protocol/configurationstates.h"
#include "protocol/ipcmessageid.h"
#include "protocol/multicastannouncement.h"

#include <QHostAddress>
#include <QNetworkInterface>
#include <QVariant>

#include <chrono>

namespace multicast {

namespace {

bool gatesHeartbeatDetails(int state)
{
    // The configuration states in which the type-3 heartbeat details are sent.
    return state == FULLY_CONFIGURED || state == TOOL_STOPPED || state == RESET_TO_UNCONFIGURED;
}

// The interface that holds the IPv4 address (host order); invalid when none does.
QNetworkInterface interfaceHolding(quint32 address)
{
    // The first interface with a matching IPv4 entry wins; with none, the default-constructed
    // interface is invalid.
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &interface : interfaces) {
        const QList<QNetworkAddressEntry> entries = interface.addressEntries();
        for (const QNetworkAddressEntry &entry : entries) {
            if (entry.ip().protocol() == QAbstractSocket::IPv4Protocol && entry.ip().toIPv4Address() == address)
                return interface;
        }
    }
    return {};
}

} // namespace

MulticastSender::MulticastSender(AddressSource localAddress, std::chrono::milliseconds step, QObject *parent)
    : QObject(parent), localAddress(std::move(localAddress)), step(step)
{
}

MulticastSender::~MulticastSender() = default;

MulticastSender::AddressSource MulticastSender::defaultLocalAddress()
{
    // The address is read fresh on every call, so each rebind picks up the current one.
    return [] { return playerfailover::VYXIPAddress().getIP(); };
}

void MulticastSender::setHeartBeatStatus(const PairedInfoStruct &status)
{
    const std::lock_guard lock(mutex);
    heartBeatStatus = status;
}

void MulticastSender::setToolRecord(const ConfigToolRecord &record)
{
    const std::lock_guard lock(mutex);
    toolRecord = record;
}

void MulticastSender::setThreadlive(bool isLive)
{
    // Woken under the lock: once the loop sees the flag cleared, its thread may end and
    // delete this object, condition variable included.
    const std::lock_guard lock(mutex);
    live = isLive;
    liveChanged.notify_all();
}

void MulticastSender::pubBindIPOnNetworkChange()
{
    const std::lock_guard lock(mutex);
    // Only a flag: the sockets belong to the sender thread, so writeToGroups carries out the
    // rebind there.
    rebindRequested = true;
}

void MulticastSender::SetVYXInfo(ConfigVYXDetail vyxDetail)
{
    // The host name is looked up before the mutex is taken, so the loop is not held up by the
    // lookup.
    const QByteArray hostName = playerfailover::deviceidentity::ownHostName();
    const std::lock_guard lock(mutex);
    announced.ip = vyxDetail.ip;
    announced.portsConnected = vyxDetail.portsConnected;
    announced.displayMode = vyxDetail.displayMode;
    announced.configState = vyxDetail.configState;
    announced.setKey(vyxDetail.keyText());
    announced.setHostName(hostName);
    announced.edidList = vyxDetail.edidList;
    // A new record resets the gate; a later slotConfigState overrides it until the next record.
    gateState = vyxDetail.configState;
}

void MulticastSender::slotConfigState(int state)
{
    const std::lock_guard lock(mutex);
    gateState = state;
}

void MulticastSender::sendDatagram()
{
    std::unique_lock lock(mutex);
    // Made here so that the sockets live in the sender thread.
    ipv4Socket = std::make_unique<LanUdpSocket>();
    ipv6Socket = std::make_unique<LanUdpSocket>();
    while (live) {
        const bool addressed = announced.ip != 0;
        // The gate is read once per cycle, so a state change takes effect from the next cycle; the
        // tool record is read again further down.
        const bool withHeartbeat = gatesHeartbeatDetails(gateState);
        // With no address to announce, the loop idles one step at a time and sends nothing.
        if (!addressed) {
            waitStep(lock);
            continue;
        }
        multicastDataToPhase3Devices();
        if (!waitStep(lock))
            break;
        // A full cycle with heartbeat and tool record is four datagrams, each followed by a 500 ms
        // wait, for 2 s in all; without both it is 1 s.
        multicastDataToPhase2Devices();
        if (!waitStep(lock))
            break;
        if (withHeartbeat) {
            multicastHBData();
            if (!waitStep(lock))
                break;
        }
        if (toolRecord.worthAnnouncing()) {
            multicastToolDetails();
            // The result of the last wait is not needed, since the while condition checks live
            // itself.
            waitStep(lock);
        }
    }
    ipv4Socket.reset();
    ipv6Socket.reset();
}

bool MulticastSender::waitStep(std::unique_lock<std::mutex> &lock)
{
    // The predicate returns true once live is cleared, so the negation yields false to stop; a
    // wake with live still set keeps waiting.
    return !liveChanged.wait_for(lock, step, [this] { return !live; });
}

void MulticastSender::bindSockets()
{
    // Cleared before binding, so a failed bind is not retried on every write but only after
    // another request.
    rebindRequested = false;
    const quint32 address = localAddress();
    qInfo("Bind socket for IP [%s], port [%d]", qUtf8Printable(QHostAddress(address).toString()),
          int(ipv4Socket->localPort()));
    ipv4Socket->abort();
    ipv6Socket->abort();
    if (!ipv4Socket->bind(QHostAddress(address), 0))
        qWarning("Multicast sender cannot bind to [%s]: %s", qUtf8Printable(QHostAddress(address).toString()),
                 qUtf8Printable(ipv4Socket->errorString()));
    if (ipv6Socket->bind(QHostAddress(QHostAddress::AnyIPv6), ipv4Socket->localPort()))
        qInfo("IPV6 is being used.");
    // Both groups are reached through the interface of the own address, whatever the routes say.
    if (const QNetworkInterface own = interfaceHolding(address); own.isValid()) {
        ipv4Socket->setMulticastInterface(own);
        ipv6Socket->setMulticastInterface(own);
    }
    ipv4Socket->setSocketOption(QAbstractSocket::MulticastTtlOption, announcement::MULTICAST_TTL);
    ipv6Socket->setSocketOption(QAbstractSocket::MulticastTtlOption, announcement::MULTICAST_TTL);
}

void MulticastSender::multicastDataToPhase2Devices()
{
    writeToGroups(announcement::encodeDevice(announced));
}

void MulticastSender::multicastDataToPhase3Devices()
{
    writeToGroups(announcement::encodeSystemDetails(announced));
}

void MulticastSender::multicastHBData()
{
    // The heartbeat is skipped while the status carries no address.
    if (heartBeatStatus.ip != 0)
        writeToGroups(announcement::encodeHeartbeatDetails(heartBeatStatus));
}

void MulticastSender::multicastToolDetails()
{
    // A copy, so the stored record keeps its own address and key while the datagram carries those
    // of the announced record.
    ConfigToolRecord record = toolRecord;
    record.ip = announced.ip;
    record.setKey(announced.keyText());
    writeToGroups(announcement::encodeToolDetails(record));
}

void MulticastSender::writeToGroups(const QByteArray &datagram)
{
    if (rebindRequested)
        bindSockets();
    // Write results are not checked: the next cycle sends again.
    ipv6Socket->writeDatagram(datagram, QHostAddress(QString::fromLatin1(announcement::IPV6_GROUP)),
                              vesk::ports::multicast);
    ipv4Socket->writeDatagram(datagram, QHostAddress(QString::fromLatin1(announcement::IPV4_GROUP)),
                              vesk::ports::multicast);
}

} // namespace multicast
