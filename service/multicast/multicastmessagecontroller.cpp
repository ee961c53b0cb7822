/*
 * Keeps the merged list of players heard by multicast and runs the threads that hear and announce
 * them. The receiver calls onVYXInfoRecived and onToolRecordRecived directly in its own thread. So
 * merging, partner sightings and address learning happen there under listMutex, always on a copy
 * of the list, while other threads read it through the getters. Changes reach the application at
 * most once per publishInterval, and a single-shot timer sends the catch-up. init builds the
 * receiver and sender threads, vyxIpRefresh tears down only the receiver, and the refresh timer
 * rebuilds it once announcements fall silent.
 */
#include "multicastmessagecontroller.h"

#include "vyxlistmerge.h"

#include "core/boundedthreadstop.h"
#include "failover/vyxedidinfo.h"
#include "failover/vyxpairingcontroller.h"
#include "network/ownaddressrule.h"
#include "protocol/listpayloads.h"
#include "protocol/socketmessageformat.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QMutexLocker>
#include <QThread>

#include <algorithm>

namespace multicast {

// The whole list reaches the monitoring application in one local IPC datagram.
static_assert(SocketMessageFormatResponse::HEADER_SIZE
                  + listpayload::deviceListSize(MulticastMessageController::maxVyxListSize,
                                                VyxDeviceList::maxDisplayStrings)
              <= listpayload::MAX_DATAGRAM_PAYLOAD);

namespace {

QString dotted(quint32 ip)
{
    return QHostAddress(ip).toString();
}

bool sameRecords(const QList<ConfigVYXDetail> &a, const QList<ConfigVYXDetail> &b)
{
    return std::equal(a.cbegin(), a.cend(), b.cbegin(), b.cend(),
                      [](const ConfigVYXDetail &x, const ConfigVYXDetail &y) {
                          return x.ip == y.ip && x.portsConnected == y.portsConnected && x.displayMode == y.displayMode
                                 && x.configState == y.configState && x.keyText() == y.keyText()
                                 && x.hostNameText() == y.hostNameText() && x.edidList == y.edidList;
                      });
}

} // namespace

MulticastMessageController *MulticastMessageController::getInst()
{
    // The instance is built once, on the first call. The language runs this initialisation once
    // even when several threads call first.
    static MulticastMessageController instance([] {
        Sources sources;
        auto identity = std::make_shared<playerfailover::VYXEDIDInfo>();
        sources.ownRecord = [identity] { return identity->getVyx(); };
        sources.afterOwnRecordUpdate = [] { playerfailover::VYXPairingController::getInst()->vyxIpRefresh(); };
        sources.addressLearnt = [](const QByteArray &key, quint32 address, quint32 replacing) {
            // Stored in the main thread, where a configuration run stores the pair table.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [key, address, replacing] {
                    playerfailover::VYXPairingController::getInst()->storeLearntAddress(key, address, replacing);
                },
                Qt::QueuedConnection);
        };
        sources.learnable = &OwnAddressRule::onCurrentPairSubnet;
        return sources;
    }());
    return &instance;
}

MulticastMessageController::MulticastMessageController(Sources sources, QObject *parent)
    : QObject(parent), sources(std::move(sources))
{
    // The refresh timer is started only by init once wmiReady is set, by
    // onWMICallExecutedForVYXInfo, or by clearMulticastList.
    refreshTimer.setInterval(refreshIntervalMs);
    publishTimer.setSingleShot(true);
    connect(&publishTimer, &QTimer::timeout, this, &MulticastMessageController::publishPending);
}

MulticastMessageController::~MulticastMessageController()
{
    stop();
    qInfo("END");
}

void MulticastMessageController::stop()
{
    refreshTimer.stop();
    if (sender)
        sender->setThreadlive(false);
    // The loop ends at once on the cleared flag; the finished thread deletes the sender.
    quitAndDeleteThread(senderThread, threadStopTimeoutMs);
    senderThread = nullptr;
    sender = nullptr;
    stopReceiver();
    // Cleared so that the next init builds everything again.
    initMulticastControllerFlag = false;
}

void MulticastMessageController::init(bool reset)
{
    // A second init does nothing until stop or vyxIpRefresh clears the flag.
    if (initMulticastControllerFlag)
        return;

    receiver = new MulticastReceiver(sources.clock);
    receiverThread = new QThread;
    receiver->moveToThread(receiverThread);
    receiver->SetVYXIp(sources.ownRecord());
    // A rebuilt receiver waits in its own thread, so the main thread never sleeps for it.
    connect(
        receiverThread, &QThread::started, receiver,
        [receiver = receiver, pause = std::exchange(nextReceiverPause, std::chrono::milliseconds(0))] {
            QTimer::singleShot(pause, receiver, &MulticastReceiver::createMulitcastReciever);
        },
        Qt::AutoConnection);
    connect(receiverThread, &QThread::finished, receiver, &QObject::deleteLater, Qt::AutoConnection);
    // The merge runs in the receiver thread, under the list mutex.
    connect(receiver, &MulticastReceiver::notifyVYXInfoRecived, this, &MulticastMessageController::onVYXInfoRecived,
            Qt::DirectConnection);
    connect(receiver, &MulticastReceiver::notifyToolRecordRecived, this,
            &MulticastMessageController::onToolRecordRecived, Qt::DirectConnection);

    // With reset the list restarts from the own record alone. Without it, as in a refresh, the
    // players already heard stay listed.
    if (reset)
        replaceList({sources.ownRecord()});
    receiverThread->start();

    // vyxIpRefresh stops only the receiver, so the sender survives it and a refresh reuses the
    // same sender.
    if (!sender)
        startSender();

    // UniqueConnection keeps repeated inits from stacking timeout connections. vyxIpRefresh
    // disconnects the timer before each rebuild.
    connect(&refreshTimer, &QTimer::timeout, this, &MulticastMessageController::refreshConnection,
            Qt::UniqueConnection);
    announceOwnRecord(sources.ownRecord());
    // Before the firmware's first report the refresh timer stays off. onWMICallExecutedForVYXInfo
    // starts it.
    if (wmiReady)
        refreshTimer.start(refreshIntervalMs);
    if (reset)
        publish(getVyxList());
    initMulticastControllerFlag = true;
}

void MulticastMessageController::startSender()
{
    // The sender receives the tool record stored before it existed, so a sender rebuilt by stop
    // and init announces that record again.
    sender = new MulticastSender(sources.localAddress);
    sender->setToolRecord(toolRecord);
    senderThread = new QThread;
    sender->moveToThread(senderThread);
    connect(senderThread, &QThread::started, sender, &MulticastSender::sendDatagram, Qt::AutoConnection);
    connect(senderThread, &QThread::finished, sender, &QObject::deleteLater, Qt::AutoConnection);
    // The send loop occupies its thread: the state reaches it by a direct, mutex-guarded call.
    connect(this, &MulticastMessageController::signalConfigState, sender, &MulticastSender::slotConfigState,
            Qt::DirectConnection);
    senderThread->start();
}

void MulticastMessageController::vyxIpRefresh(bool clear)
{
    if (!initMulticastControllerFlag)
        return;
    // This first clear shows the application an empty list at once, before the receiver stop,
    // which may wait up to threadStopTimeoutMs.
    if (clear) {
        replaceList({});
        publish({});
    }
    // Disconnected so that refreshConnection cannot fire again before init connects it again.
    disconnect(&refreshTimer, &QTimer::timeout, this, &MulticastMessageController::refreshConnection);
    refreshTimer.stop();

    QMutexLocker refreshLock(&refreshMutex);
    stopReceiver();
    if (clear) {
        // Announcements merged while the receiver stopped are dropped.
        replaceList({});
        publish({});
    }
    // The next init's receiver waits this pause before listening again.
    nextReceiverPause = sources.rebuildPause;
    // The flag is cleared so that the following init rebuilds the receiver. The sender is kept.
    initMulticastControllerFlag = false;
}

void MulticastMessageController::stopReceiver()
{
    if (!receiver)
        return;
    disconnect(receiver, &MulticastReceiver::notifyVYXInfoRecived, this, &MulticastMessageController::onVYXInfoRecived);
    disconnect(receiver, &MulticastReceiver::notifyToolRecordRecived, this,
               &MulticastMessageController::onToolRecordRecived);
    // A receiver thread never blocks for long; should it still run, it is left to end and
    // delete itself, and the next init starts a new one.
    quitAndDeleteThread(receiverThread, threadStopTimeoutMs);
    receiverThread = nullptr;
    receiver = nullptr;
}

void MulticastMessageController::announceOwnRecord(const ConfigVYXDetail &own)
{
    // Until the firmware has reported the ports, the record says none is connected: announced,
    // a configuration tool would take a restarted player for one unplugged.
    if (wmiReady)
        sender->SetVYXInfo(own);
}

void MulticastMessageController::refreshMulticastSender()
{
    if (!sender)
        return;
    // The record first: no announcement may leave from the new address carrying the old one.
    announceOwnRecord(sources.ownRecord());
    sender->pubBindIPOnNetworkChange();
}

void MulticastMessageController::UpdateVYXInfo()
{
    if (!sender)
        return;
    // The own record is read once, so the announced copy and the listed copy agree.
    const ConfigVYXDetail own = sources.ownRecord();
    announceOwnRecord(own);
    const auto now = sources.clock();
    QList<ConfigVYXDetail> list;
    {
        QMutexLocker lock(&listMutex);
        VyxDeviceList updated = deviceList; // a copy, as in onVYXInfoRecived
        updated.setOwn(own, now);
        deviceList = updated;
        list = deviceList.records();
        // This publication bypasses the publishInterval throttle. An own-record change reaches the
        // application at once, and the throttle in onVYXInfoRecived counts from this moment.
        notePublished(list, now);
    }
    emitListChanged(list);
    // Called outside listMutex, after the application has been told.
    sources.afterOwnRecordUpdate();
}

QList<ConfigVYXDetail> MulticastMessageController::getVyxList() const
{
    QMutexLocker lock(&listMutex);
    return deviceList.records();
}

QList<ConfigVYXDetail> MulticastMessageController::getPartnerRecords() const
{
    QMutexLocker lock(&listMutex);
    return deviceList.partnerRecords();
}

quint32 MulticastMessageController::listedAddressOf(const QByteArray &key) const
{
    QMutexLocker lock(&listMutex);
    const QList<ConfigVYXDetail> &list = deviceList.records();
    const auto found = std::find_if(list.cbegin(), list.cend(),
                                    [&key](const ConfigVYXDetail &device) { return device.keyText() == key; });
    // A result of 0 means no listed record has that key.
    return found == list.cend() ? 0 : found->ip;
}

bool MulticastMessageController::hasIncorrectConnection() const
{
    // The watch stays active until no report has come for clearsAfter.
    const auto now = sources.clock();
    QMutexLocker lock(&listMutex);
    return incorrectConnection.isActive(now);
}

void MulticastMessageController::setHeartBeatStatus(const PairedInfoStruct &status)
{
    if (sender)
        sender->setHeartBeatStatus(status);
}

void MulticastMessageController::setToolRecord(const ConfigToolRecord &record)
{
    // The record is kept as well, so a sender started later receives it in startSender.
    toolRecord = record;
    if (sender)
        sender->setToolRecord(record);
}

void MulticastMessageController::setPartners(const QHash<QByteArray, quint32> &partners)
{
    QMutexLocker lock(&listMutex);
    VyxDeviceList updated = deviceList; // a copy, as in onVYXInfoRecived
    updated.setPartners(partners);
    deviceList = updated;
    // Sightings and learning get the same partner map under the same lock, so the list and both of
    // them agree on who is a partner.
    sightings.setPartners(partners);
    learning.setPartners(partners);
}

void MulticastMessageController::noteHeartbeat(const QByteArray &key, quint32 address)
{
    // A host on another LAN is never learnt for a partner, nor holds the learning back.
    if (!sources.learnable(address))
        return;
    const auto now = sources.clock();
    PartnerAddressLearning::Hearing hearing;
    {
        QMutexLocker lock(&listMutex);
        VyxDeviceList noted = deviceList; // a copy, as in onVYXInfoRecived
        noted.noteHeartbeat(key, address);
        deviceList = noted;
        // The hearing is decided under the lock. Its logging and the learnt-address callback run
        // afterwards, outside it.
        hearing = learning.hear(key, address, PartnerAddressLearning::Channel::Heartbeat, now);
    }
    afterLearning(key, address, hearing);
}

void MulticastMessageController::afterLearning(const QByteArray &key, quint32 address,
                                               const PartnerAddressLearning::Hearing &hearing)
{
    // contested, givenUp and learnt are addresses, with 0 meaning none. A learnt address with a
    // non-zero givenUp is stored in place of that given-up address. Contests are logged at most
    // once per interval for each key.
    if (hearing.contested != 0 && contestLog.admit(QString::fromLatin1(key)))
        qInfo("Address of paired player [%s] not learnt: it is heard from [%s] and [%s]", key.constData(),
              qUtf8Printable(dotted(hearing.contested)), qUtf8Printable(dotted(address)));
    if (hearing.givenUp != 0)
        qInfo("Address [%s] of paired player [%s] given up: no heartbeat from it for %lld s, while [%s] sends them",
              qUtf8Printable(dotted(hearing.givenUp)), key.constData(),
              static_cast<long long>(PartnerAddressLearning::givenUpAfter.count()), qUtf8Printable(dotted(address)));
    if (hearing.learnt != 0)
        sources.addressLearnt(key, hearing.learnt, hearing.givenUp);
}

QSet<QByteArray>
MulticastMessageController::partnersShowingTheirDisplayWithoutPairTable(std::chrono::seconds within) const
{
    const auto now = sources.clock();
    QMutexLocker lock(&listMutex);
    // Keys whose address was learnt here are removed by notLearntHere.
    return notLearntHere(sightings.showingTheirDisplayWithoutPairTable(now, within));
}

QSet<QByteArray> MulticastMessageController::partnersAnnouncingTheirDisplay(std::chrono::seconds within) const
{
    const auto now = sources.clock();
    QMutexLocker lock(&listMutex);
    return notLearntHere(sightings.announcingTheirDisplay(now, within));
}

QSet<QByteArray> MulticastMessageController::notLearntHere(QSet<QByteArray> keys) const
{
    // An address was learnt here for sending heartbeats: what it announces without them is no
    // sign of the partner's life (it may be a host learnt while the partner was dead).
    keys.removeIf([this](const QByteArray &key) { return learning.learntHere(key); });
    return keys;
}

void MulticastMessageController::onToolRecordRecived(ConfigToolRecord record)
{
    const auto now = sources.clock();
    QMutexLocker lock(&listMutex);
    sightings.noteToolRecord(record, now);
}

void MulticastMessageController::onVYXInfoRecived(ConfigVYXDetail vyxinfo)
{
    const auto now = sources.clock();
    // Decided before locking. An announcement from another LAN is still merged and noted as a
    // sighting, but learning never hears it.
    const bool learnable = sources.learnable(vyxinfo.ip);
    VyxDeviceList::MergeResult result;
    PartnerAddressLearning::Hearing hearing;
    bool incorrectConnectionBegins = false;
    QList<ConfigVYXDetail> list;
    bool publishNow = false;
    std::optional<std::chrono::milliseconds> publishAfter;
    {
        QMutexLocker lock(&listMutex);
        // Merged into a copy, never in place: a copy handed to another thread may have shared
        // the list's storage until a moment ago, and writing into storage that another thread
        // just let go of is ordered only by a relaxed reference-count check.
        VyxDeviceList merged = deviceList;
        result = merged.merge(vyxinfo, now);
        deviceList = merged; // heard times change with every announcement
        sightings.noteDevice(vyxinfo, now);
        if (learnable)
            hearing = learning.hear(vyxinfo.keyText(), vyxinfo.ip, PartnerAddressLearning::Channel::Announcement, now);
        // If a change comes within publishInterval of the last publication, one catch-up is
        // scheduled for the time that remains. Otherwise the list goes out now, unless every
        // compared field equals what was last published. While a catch-up is pending, further
        // changes wait for it.
        if (result.changed() && !publishScheduled) {
            if (publishedAt && now - *publishedAt < publishInterval) {
                publishScheduled = true;
                // Rounded up, so the timer never fires before the interval has passed. For
                // example, an interval of 1 s and a publication 700.3 ms ago give ceil(299.7) =
                // 300 ms.
                publishAfter = std::chrono::ceil<std::chrono::milliseconds>(*publishedAt + publishInterval - now);
            } else if (!sameRecords(deviceList.records(), published)) {
                list = deviceList.records();
                notePublished(list, now);
                publishNow = true;
            }
        }
        // Only the start of the condition emits IncorrectConnection. Later reports only keep it
        // active.
        if (result.outcome.incorrectConnections > 0)
            incorrectConnectionBegins = incorrectConnection.reportedAt(now);
    }
    const MergeOutcome &outcome = result.outcome;
    const QString sender = dotted(vyxinfo.ip);
    // Logging and signals run after the lock is released, each log kind rate limited per sender
    // address. A non-zero keyHolder means another address announces this key. Otherwise the
    // sender's address already announces the key in addressHolder.
    if (result.refused && refusedLog.admit(sender)) {
        if (result.keyHolder != 0)
            qWarning("Announcement of [%s] came from [%s], while vyx ip[%s] announces it; refused",
                     vyxinfo.keyText().constData(), qUtf8Printable(sender), qUtf8Printable(dotted(result.keyHolder)));
        else
            qWarning("Announcement of [%s] came from [%s], which announces [%s]; refused",
                     vyxinfo.keyText().constData(), qUtf8Printable(sender), result.addressHolder.constData());
    }
    if (result.displaced > 0 && listChangeLog.admit(sender))
        qInfo("vyx ip[%s] announces another player now; its silent one left the vyx list", qUtf8Printable(sender));
    if (outcome.kind == MergeOutcome::ReplacedSamePlayer && listChangeLog.admit(sender))
        qInfo("vyx list is changed, vyx ip[%s]", qUtf8Printable(dotted(outcome.replacedIp)));
    if (outcome.kind == MergeOutcome::DroppedListFull && listFullLog.admit(sender))
        qWarning("vyx list holds %d players; vyx ip[%s] is not listed", maxVyxListSize, qUtf8Printable(sender));
    afterLearning(vyxinfo.keyText(), vyxinfo.ip, hearing);
    if (incorrectConnectionBegins)
        Q_EMIT IncorrectConnection();
    if (publishNow)
        emitListChanged(list);
    if (publishAfter)
        QMetaObject::invokeMethod(
            this, [this, after = *publishAfter] { publishTimer.start(after); }, Qt::QueuedConnection);
}

void MulticastMessageController::publishPending()
{
    const auto now = sources.clock();
    QList<ConfigVYXDetail> list;
    {
        QMutexLocker lock(&listMutex);
        // Cleared first, so a later change can schedule again. Nothing is emitted when the list
        // has returned to what was last published.
        publishScheduled = false;
        if (sameRecords(deviceList.records(), published))
            return;
        list = deviceList.records();
        notePublished(list, now);
    }
    emitListChanged(list);
}

void MulticastMessageController::refreshConnection()
{
    // The receiver is rebuilt only when its getLastMessageTimeStamp exceeds silenceLimitSeconds.
    // The false refresh keeps the list, and init(false) reuses the sender.
    if (!receiver || receiver->getLastMessageTimeStamp() <= silenceLimitSeconds)
        return;
    qInfo("Refreshing Multicast Connection");
    vyxIpRefresh(false);
    init(false);
}

void MulticastMessageController::onWMICallExecutedForVYXInfo()
{
    // Set before UpdateVYXInfo, because announceOwnRecord sends the own record only once this is
    // true.
    wmiReady = true;
    UpdateVYXInfo();
    if (!refreshTimer.isActive())
        refreshTimer.start(refreshIntervalMs);
}

void MulticastMessageController::clearMulticastList()
{
    replaceList({sources.ownRecord()});
    // Restarted, so the next silence check comes a full interval after the clear.
    refreshTimer.stop();
    refreshTimer.start(refreshIntervalMs);
    publish(getVyxList());
}

void MulticastMessageController::slotConfigToolState(int state)
{
    // Reaches the sender's slot through the direct connection made in startSender, in the emitting
    // thread. With no sender, nothing receives it.
    Q_EMIT signalConfigState(state);
}

void MulticastMessageController::replaceList(const QList<ConfigVYXDetail> &list)
{
    const auto now = sources.clock();
    QMutexLocker lock(&listMutex);
    VyxDeviceList replaced = deviceList; // keeps the partner keys
    replaced.replace(list, now);
    deviceList = replaced;
}

void MulticastMessageController::publish(const QList<ConfigVYXDetail> &list)
{
    const auto now = sources.clock();
    {
        QMutexLocker lock(&listMutex);
        // vyxIpRefresh also publishes empty lists through here. Recording the list makes the
        // throttle and the sameRecords test count from it.
        notePublished(list, now);
    }
    emitListChanged(list);
}

void MulticastMessageController::notePublished(const QList<ConfigVYXDetail> &list,
                                               std::chrono::steady_clock::time_point now)
{
    // Callers hold listMutex, since published and publishedAt are also read in the receiver
    // thread.
    published = list;
    publishedAt = now;
}

void MulticastMessageController::emitListChanged(const QList<ConfigVYXDetail> &list)
{
    // Both signals fire in the caller's thread, which is the receiver thread when a merge
    // publishes at once.
    Q_EMIT notifyVYXListChanged();
    Q_EMIT notifyMulticastVYXListChanged(list);
}

} // namespace multicast
