/*
 * Receives heartbeats from watched partner players, checks that each came from the address that
 * player announces, and judges every watched player on a timer so that this player can take over a
 * silent partner's display and later give it back. A receiver thread delivers each heartbeat
 * through a direct connection, so onHeartBeatMessageReceived runs on that thread. The check timer
 * runs checkVYXLive on the controller's thread. `mutex` guards the watches, the monitor list, the
 * display takeovers and the sender between the two. init must run before StartHeartBeatSender can
 * start sending. vyxIpRefresh tears both threads down. restartOnNewAddress rebuilds them and
 * carries the recently heard partners over.
 */
#include "heartbeatcontroller.h"

#include "heartbeatmessagereceiver.h"
#include "heartbeatmessagesender.h"

#include "core/boundedthreadstop.h"
#include "failover/partnerjudgement.h"
#include "failover/sendhbdownnotification.h"
#include "multicast/multicastmessagecontroller.h"
#include "protocol/announcerbindings.h"
#include "protocol/vyxuid.h"
#include "settings/xmlreadwritecontrollerbase.h"

#include <QHostAddress>
#include <QThread>

#include <algorithm>

namespace heartbeat {

namespace {

// Grace span equal to one sender interval: no player is judged down within it after init or after
// a resumed gap, so heartbeats still waiting in the socket are read first.
constexpr std::chrono::milliseconds receiverPeriod{HeartBeatMessageSender::intervalMs};

dataB::XMLReadWriteControllerbase *store()
{
    return dataB::XMLReadWriteControllerbase::Inst();
}

// Keys are read as Latin-1 and trimmed on both sides of every comparison, so a padded key still
// matches its unpadded form.
QString selfKeyOf(const PairedInfoStruct &entry)
{
    return QString::fromLatin1(entry.selfKey()).trimmed();
}

QString keyOf(const ConfigVYXDetail &device)
{
    return QString::fromLatin1(device.keyText()).trimmed();
}

// Turns a host-order IPv4 value into dotted text for the logs only.
QString dotted(quint32 ip)
{
    return QHostAddress(ip).toString();
}

} // namespace

// The function-local static is built once, on first call. Each source lambda looks up the
// multicast controller at the moment it is called, not when the controller is built.
HeartBeatController *HeartBeatController::getInst()
{
    static HeartBeatController instance([] {
        Sources sources;
        sources.deviceList = [] { return multicast::MulticastMessageController::getInst()->getVyxList(); };
        sources.partnerRecords = [] { return multicast::MulticastMessageController::getInst()->getPartnerRecords(); };
        sources.showingTheirDisplayWithoutPairTable = [](std::chrono::seconds within) {
            return multicast::MulticastMessageController::getInst()->partnersShowingTheirDisplayWithoutPairTable(
                within);
        };
        sources.announcingTheirDisplay = [](std::chrono::seconds within) {
            return multicast::MulticastMessageController::getInst()->partnersAnnouncingTheirDisplay(within);
        };
        sources.heard = [](const QByteArray &key, quint32 source) {
            multicast::MulticastMessageController::getInst()->noteHeartbeat(key, source);
        };
        sources.notification = playerfailover::SendHBDownNotification::getInst();
        sources.ownKey = &ownVyxUid;
        return sources;
    }());
    return &instance;
}

// Only sets the interval: the timer is neither connected nor started until init.
HeartBeatController::HeartBeatController(Sources sources, QObject *parent)
    : QObject(parent), sources(std::move(sources))
{
    checkTimer.setInterval(checkIntervalMs);
}

HeartBeatController::~HeartBeatController()
{
    // The timer stops first so that no check runs while the threads are being torn down.
    checkTimer.stop();
    stopThreads();
}

// Does nothing on a second call until vyxIpRefresh clears `initialised`. The sender's thread is
// created here but only started by StartHeartBeatSender.
void HeartBeatController::init(int portStatus)
{
    if (initialised)
        return;

    // Captures its own copy of the network source. It is mutable because getIP is called on that
    // copy.
    const auto address = [network = sources.network]() mutable { return network.getIP(); };
    receiver = new HeartBeatMessageReceiver(address, sources.port);
    receiverThread = new QThread;
    receiver->moveToThread(receiverThread);
    // A direct connection: the slot runs on the receiver's thread and takes `mutex` itself.
    connect(receiver, &HeartBeatMessageReceiver::notifyMessageReceived, this,
            &HeartBeatController::onHeartBeatMessageReceived, Qt::DirectConnection);
    connect(receiverThread, &QThread::started, receiver, &HeartBeatMessageReceiver::createHeartBeatReceiver,
            Qt::AutoConnection);
    // When the thread finishes, it deletes the receiver, so stopThreads only has to quit the
    // thread.
    connect(receiverThread, &QThread::finished, receiver, &QObject::deleteLater, Qt::AutoConnection);
    receiverThread->start();

    // The unique connection keeps a repeated init from running each check twice.
    connect(&checkTimer, &QTimer::timeout, this, &HeartBeatController::checkVYXLive, Qt::UniqueConnection);
    checkTimer.start(checkIntervalMs);

    auto *newSender = new HeartBeatMessageSender(address, sources.port);
    auto *newSenderThread = new QThread;
    newSender->moveToThread(newSenderThread);
    connect(newSenderThread, &QThread::started, newSender, &HeartBeatMessageSender::HeartBeatSender,
            Qt::AutoConnection);
    connect(newSenderThread, &QThread::finished, newSender, &QObject::deleteLater, Qt::AutoConnection);
    // Port status 1 or 3 counts as the first port connected. For example, with status 2, or with
    // the failover setting at 0, the sender starts with sending off.
    const bool firstPortConnected = portStatus == 1 || portStatus == 3;
    newSender->setHeartBeatSendStatus(store()->getPlayerFailOverValue() != 0 && firstPortConnected);

    {
        // The sender is published under the lock because the other sender methods read it from
        // other threads. Resetting lastCheckAt keeps the first check from counting as a resumed
        // gap.
        const std::lock_guard lock(mutex);
        sender = newSender;
        senderThread = newSenderThread;
        firstHeartbeat = true;
        lastCheckAt.reset();
        noDownVerdictUntil = sources.clock() + receiverPeriod;
    }
    initialised = true;
}

// Full teardown: clears every watch, takeover and carried-over key, and leaves pairingMap as it
// is. Afterwards init may run again.
void HeartBeatController::vyxIpRefresh()
{
    if (!initialised)
        return;
    disconnect(&checkTimer, &QTimer::timeout, this, &HeartBeatController::checkVYXLive);
    checkTimer.stop();
    stopThreads();
    {
        const std::lock_guard lock(mutex);
        monitorList.clear();
        senderList.clear();
        watches.clear();
        followed.clear();
        upWithoutHeartbeats.clear();
        switchMap.clear();
        firstHeartbeat = true;
    }
    initialised = false;
}

void HeartBeatController::restartOnNewAddress(int portStatus)
{
    // Collects the keys heard within the down span before teardown wipes the watches. The lock is
    // released before vyxIpRefresh, which takes the same mutex itself.
    QStringList alive;
    {
        const std::lock_guard lock(mutex);
        for (auto watch = watches.cbegin(); watch != watches.cend(); ++watch) {
            if (watch->heard && nowSeconds() - watch->since <= playerfailover::PartnerJudgement::downAfterSeconds)
                alive << watch.key();
        }
    }
    vyxIpRefresh();
    init(portStatus);
    const std::lock_guard lock(mutex);
    // These keys count as heard until followedUntil, once setHeartBeatMonitoringIPlist watches
    // them again.
    followed = alive;
    followedUntil = nowSeconds() + announcement::AnnouncerBindings::moveAfter.count();
}

bool HeartBeatController::isInitialised() const
{
    return initialised;
}

void HeartBeatController::stopThreads()
{
    // Disconnecting first keeps a heartbeat from arriving while the threads stop.
    if (receiver)
        disconnect(receiver, &HeartBeatMessageReceiver::notifyMessageReceived, this,
                   &HeartBeatController::onHeartBeatMessageReceived);
    // Taken out under the lock: no other thread reaches the sender once it is stopping.
    HeartBeatMessageSender *oldSender = nullptr;
    QThread *oldSenderThread = nullptr;
    {
        const std::lock_guard lock(mutex);
        oldSender = std::exchange(sender, nullptr);
        oldSenderThread = std::exchange(senderThread, nullptr);
    }
    if (oldSender) {
        // A thread that started, running or finished, deletes the sender through deleteLater. A
        // sender whose thread was never started (no StartHeartBeatSender call) has no such path
        // and is deleted here directly.
        const bool ran = oldSenderThread->isRunning() || oldSenderThread->isFinished();
        // Tells the sender's loop to end before its thread is asked to quit.
        oldSender->setThreadlive(false);
        if (ran) {
            quitAndDeleteThread(oldSenderThread, threadStopTimeoutMs); // the finished thread deletes the sender
        } else {
            delete oldSender;
            delete oldSenderThread;
        }
    }
    quitAndDeleteThread(receiverThread, threadStopTimeoutMs);
    receiverThread = nullptr;
    receiver = nullptr;
}

// Does nothing before init. The first call starts the thread, and later calls only pass the key
// on.
void HeartBeatController::StartHeartBeatSender(const QByteArray &vyxKey)
{
    const std::lock_guard lock(mutex);
    if (!sender)
        return;
    sender->startHeartBeatMessage(vyxKey);
    if (!senderThread->isRunning())
        senderThread->start();
}

void HeartBeatController::setHeartBeatSendStatus(bool on)
{
    const std::lock_guard lock(mutex);
    if (sender)
        sender->setHeartBeatSendStatus(on);
}

bool HeartBeatController::getHeartBeatSendStatus() const
{
    const std::lock_guard lock(mutex);
    return sendingOn();
}

// Callers must already hold `mutex`: this reads the sender without locking.
bool HeartBeatController::sendingOn() const
{
    return sender && sender->getHeartBeatSendStatus();
}

void HeartBeatController::setPairedInfoMap(QMap<QString, QString> map)
{
    const std::lock_guard lock(mutex);
    pairingMap = std::move(map);
}

// The addresses are built before locking. Each int is reinterpreted as an unsigned host-order IPv4
// value.
void HeartBeatController::setHeartBeatSenderList(const QList<int> &list)
{
    QList<QHostAddress> addresses;
    for (const int ip : list)
        addresses << QHostAddress(quint32(ip));
    const std::lock_guard lock(mutex);
    senderList = list;
    Q_EMIT notifyHeartBeatSenderIPlist(senderList);
    if (sender)
        sender->setAddressList(addresses);
}

void HeartBeatController::getHeartBeatSenderList()
{
    const std::lock_guard lock(mutex);
    Q_EMIT notifyHeartBeatSenderIPlist(senderList);
}

// An empty list ends every watch, which also gives back any taken display. Otherwise newly listed
// keys get watches and monitor entries, and watched keys that are no longer listed lose both. A
// key that is already watched keeps its watch and its monitor entry unchanged.
void HeartBeatController::setHeartBeatMonitoringIPlist(const QList<PairedInfoStruct> &list)
{
    const std::lock_guard lock(mutex);
    if (list.isEmpty()) {
        const QStringList watched = watches.keys();
        for (const QString &id : watched)
            endWatch(id);
        monitorList.clear();
        Q_EMIT notifyHeartBeatMonitoringIPlist(monitorList);
        return;
    }
    for (const PairedInfoStruct &entry : list) {
        const QString id = QString::fromLatin1(entry.selfKey());
        if (watches.contains(id))
            continue;
        // A newly watched player has 7 s from now for its first heartbeat; one alive when the
        // own address changed counts as heard a while longer.
        const bool wasAlive = followed.removeAll(id) > 0 && nowSeconds() <= followedUntil;
        watches.insert(id, wasAlive ? Watch{followedUntil, true} : Watch{nowSeconds(), false});
        const int index = getIndexOfHeartBEatMonitor(id);
        if (index < 0)
            monitorList.append(entry);
        else
            monitorList[index] = entry;
        Q_EMIT notifyHeartBeatMonitoringIPlist(monitorList);
    }
    const QStringList watched = watches.keys();
    for (const QString &id : watched) {
        const bool listed = std::any_of(list.cbegin(), list.cend(), [&id](const PairedInfoStruct &entry) {
            return selfKeyOf(entry) == id.trimmed();
        });
        if (listed)
            continue;
        endWatch(id);
        const int index = getIndexOfHeartBEatMonitor(id);
        if (index >= 0) {
            monitorList.removeAt(index);
            Q_EMIT notifyHeartBeatMonitoringIPlist(monitorList);
        }
    }
}

// Caller holds `mutex`. take reports whether this player had taken the display for that key.
void HeartBeatController::endWatch(const QString &vyxKey)
{
    watches.remove(vyxKey);
    // Its record no longer asks for cover (it announced itself showing its own display, or the
    // pair table changed): what this player still shows of it goes back.
    if (switchMap.take(vyxKey)) {
        qInfo("VYX [%s] is no longer watched: the display goes back to the first port",
              qUtf8Printable(vyxKey.trimmed()));
        switchBackToFirstPort();
    }
}

// Clears every takeover, not only one, because the single emitted switch returns the display to
// port 1.
void HeartBeatController::switchBackToFirstPort()
{
    Q_EMIT notifySwitchToPort1();
    switchMap.clear();
    firstHeartbeat = false;
}

QList<PairedInfoStruct> HeartBeatController::getHeartBeatMonitoringIPlist() const
{
    const std::lock_guard lock(mutex);
    return monitorList;
}

// Exact, untrimmed key match. Returns -1 when the key is absent. Caller holds `mutex`.
int HeartBeatController::getIndexOfHeartBEatMonitor(const QString &vyxKey) const
{
    const QByteArray key = vyxKey.toLatin1();
    for (int i = 0; i < monitorList.size(); ++i) {
        if (monitorList.at(i).selfKey() == key)
            return i;
    }
    return -1;
}

void HeartBeatController::invokeHeartBeatAmberColor(LED_COLOR color)
{
    Q_EMIT notifyWmiChangeLED_C_Color(color);
}

bool HeartBeatController::IsNetPresent() const
{
    playerfailover::VYXIPAddress query = sources.network;
    return query.hasActiveNetwork();
}

// Seconds of the injected clock, meaningful only as differences between two readings.
qint64 HeartBeatController::nowSeconds() const
{
    return std::chrono::duration_cast<std::chrono::seconds>(sources.clock().time_since_epoch()).count();
}

// Runs on the receiver thread. The device lists are read before locking. Every heartbeat is passed
// to `heard`, even one that is later dropped.
void HeartBeatController::onHeartBeatMessageReceived(QString vyxid, quint32 source)
{
    const QString id = vyxid.trimmed();
    sources.heard(id.toLatin1(), source);
    const auto withKey = [&id](const ConfigVYXDetail &device) { return keyOf(device) == id; };
    const QList<ConfigVYXDetail> devices = sources.deviceList();
    const auto announced = std::find_if(devices.cbegin(), devices.cend(), withKey);
    // A partner the list has not heard (since it started) speaks from its stored address.
    const QList<ConfigVYXDetail> partners = announced == devices.cend() ? sources.partnerRecords()
                                                                        : QList<ConfigVYXDetail>();
    const auto stored = std::find_if(partners.cbegin(), partners.cend(), withKey);
    // The expected address is the announced one if the device list has the key, else the stored
    // partner address, else 0. For example, a key announced from one address whose heartbeat
    // arrives from another is dropped.
    const quint32 expected = announced != devices.cend() ? announced->ip : stored != partners.cend() ? stored->ip : 0;

    const std::lock_guard lock(mutex);
    const bool watched = std::any_of(monitorList.cbegin(), monitorList.cend(),
                                     [&id](const PairedInfoStruct &entry) { return selfKeyOf(entry) == id; });
    if (!watched)
        return;
    // The key is public (every announcement carries it): only its owner's address counts.
    if (expected == 0 || expected != source) {
        // Logging is rate-limited per source address, so a repeating sender does not flood the
        // log.
        if (dropLog.admit(dotted(source)))
            qWarning("Heartbeat of [%s] came from [%s], not from the address the player announces [%s]; dropped",
                     qUtf8Printable(id), qUtf8Printable(dotted(source)),
                     expected == 0 ? "none" : qUtf8Printable(dotted(expected)));
        return;
    }
    watches.insert(vyxid, Watch{nowSeconds(), true});
}

// The context is gathered before locking, so the calls into other singletons run without holding
// `mutex`.
void HeartBeatController::checkVYXLive()
{
    CheckContext context;
    context.partners = sources.partnerRecords();
    const std::chrono::seconds verdictSpan(playerfailover::PartnerJudgement::downAfterSeconds);
    context.upWithoutPairTable = sources.showingTheirDisplayWithoutPairTable(verdictSpan);
    context.announcing = sources.announcingTheirDisplay(verdictSpan);
    context.ownKey = QString::fromLatin1(sources.ownKey()).trimmed();
    context.netPresent = IsNetPresent();
    context.ledSupport = store()->getHardwareLEDSupportSetting() != 0;
    context.at = sources.clock();

    const std::lock_guard lock(mutex);
    noteCheckAt(context.at);
    const QStringList watched = watches.keys();
    for (const QString &id : watched)
        UpdateVYXDownStatus(id, watches.value(id), context);
    // Emitted on every check so that listeners see the statuses the judgement just updated.
    if (!monitorList.isEmpty())
        Q_EMIT notifyHeartBeatMonitoringIPlist(monitorList);
}

// A gap longer than resumedAfterGapMs between checks means this device was stopped, so Down
// verdicts are held for one more receiver period. The first check after init sees no earlier check
// and changes nothing.
void HeartBeatController::noteCheckAt(std::chrono::steady_clock::time_point now)
{
    if (lastCheckAt && now - *lastCheckAt > std::chrono::milliseconds(resumedAfterGapMs)) {
        // Heartbeats that came meanwhile wait in the receiver's socket: judged now, every
        // partner would look silent for as long as this device was stopped.
        qInfo("Heartbeat checks resumed after %lld ms: no player is judged down for the next %lld ms",
              static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(now - *lastCheckAt).count()),
              static_cast<long long>(receiverPeriod.count()));
        noDownVerdictUntil = now + receiverPeriod;
    }
    lastCheckAt = now;
}

// Builds one observation per watch and acts on the verdict. NotYet changes nothing. Alive reports
// the partner and may give the display back. NoNetwork restarts the watch and turns the LED red.
// Down marks the entry and, when the judgement covers, may take the display.
void HeartBeatController::UpdateVYXDownStatus(const QString &vyxKey, const Watch &watch, const CheckContext &context)
{
    const QString id = vyxKey.trimmed();
    const auto entry = std::find_if(monitorList.begin(), monitorList.end(),
                                    [&id](const PairedInfoStruct &e) { return selfKeyOf(e) == id; });
    if (entry == monitorList.end())
        return;
    const auto record = std::find_if(context.partners.cbegin(), context.partners.cend(),
                                     [&id](const ConfigVYXDetail &partner) { return keyOf(partner) == id; });

    playerfailover::PartnerObservation seen;
    // For example, a watch started at 100 s and checked at 107 s gives 7.
    seen.silentSeconds = nowSeconds() - watch.since;
    seen.heard = watch.heard;
    seen.showsOwnDisplayWithoutPairTable = context.upWithoutPairTable.contains(id.toLatin1());
    seen.announcesItself = context.announcing.contains(id.toLatin1());
    seen.verdictsHeld = context.at <= noDownVerdictUntil;
    seen.networkPresent = context.netPresent;
    seen.sending = sendingOn();
    seen.backedUpHere = isBackupOf(vyxKey, context);
    // Points into context.partners, so it is valid only during this call.
    seen.record = record == context.partners.cend() ? nullptr : &*record;
    seen.displayTaken = switchMap.value(vyxKey, false);
    seen.firstAlive = firstHeartbeat;
    const playerfailover::PartnerJudgement judgement(seen);
    using Verdict = playerfailover::PartnerJudgement::Verdict;
    // With the network back and sending on, the no-network log is reset, so the next outage is
    // logged again.
    if (context.netPresent && sendingOn())
        noNetworkVerdictLog.settle(id);
    noteAliveWithoutHeartbeats(vyxKey, seen, judgement.aliveWithoutHeartbeats());

    switch (judgement.verdict()) {
    case Verdict::NotYet: return;
    case Verdict::Alive:
        sendPairedVYXStatus(HEARTBEAT_ALIVE, vyxKey, context);
        entry->status = HEARTBEAT_ALIVE;
        if (judgement.givesBack())
            switchBackToFirstPort();
        downVerdictLog.settle(id);
        return;
    case Verdict::NoNetwork: {
        downVerdictLog.settle(id);
        const bool logged = noNetworkVerdictLog.admit(id);
        if (logged) {
            qCritical(" heartBeat not recevied from :%s", entry->selfKey().constData());
            qInfo("VYX is not present in the network");
        }
        // Judged again after another 7 s, so the notice repeats while this lasts; what this
        // player could not hear meanwhile is no sign of life.
        watches.insert(vyxKey, Watch{nowSeconds(), false});
        if (context.ledSupport) {
            if (logged)
                qInfo("LED C:: emitting RED from heartbeat ");
            Q_EMIT notifyWmiChangeLED_C_Color(LED_RED);
        }
        Q_EMIT notifyNetworkConnectionDown();
        return;
    }
    case Verdict::Down: break;
    }

    entry->status = HEARTBEAT_DOWN;
    if (downVerdictLog.admit(id)) {
        qCritical(" heartBeat not recevied from :%s", entry->selfKey().constData());
        logPartnerLookup(vyxKey, context);
    }
    if (!judgement.covers())
        return;
    if (judgement.takesOver()) {
        qInfo("VYX [%s] down, switching the display", qUtf8Printable(dotted(entry->ip)));
        if (playerfailover::PartnerJudgement::unannounced(*record))
            qInfo("VYX [%s] has not announced itself since the device list started: taken to run in persistent "
                  "display emulation, as the configuration run left it",
                  qUtf8Printable(dotted(entry->ip)));
        Q_EMIT notifyVyxIsDown(vyxKey);
        // Marks the display as taken, so a later endWatch or a give-back verdict returns it.
        switchMap.insert(vyxKey, true);
    }
    sendPairedVYXStatus(HEARTBEAT_DOWN, vyxKey, context);
}

// Logs only on entering the alive-without-heartbeats state. The set remembers the key so that
// repeated checks stay quiet until the state ends.
void HeartBeatController::noteAliveWithoutHeartbeats(const QString &vyxKey,
                                                     const playerfailover::PartnerObservation &seen, bool alive)
{
    if (alive && !upWithoutHeartbeats.contains(vyxKey)) {
        if (seen.showsOwnDisplayWithoutPairTable)
            qInfo("VYX [%s] sends no heartbeats (none for %lld s) but shows its own display and holds no pair table: "
                  "its display stays with it",
                  qUtf8Printable(vyxKey.trimmed()), static_cast<long long>(seen.silentSeconds));
        else
            qInfo("VYX [%s]: no heartbeat for %lld s, but its stored address announces it with its display: it runs, "
                  "its display stays with it",
                  qUtf8Printable(vyxKey.trimmed()), static_cast<long long>(seen.silentSeconds));
    }
    if (alive)
        upWithoutHeartbeats.insert(vyxKey);
    else
        upWithoutHeartbeats.remove(vyxKey);
}

// This player is the backup when pairingMap maps the partner's key to this player's own key. For
// example, with the map {"A": "B"} and own key "B", this player is the backup of A.
bool HeartBeatController::isBackupOf(const QString &vyxKey, const CheckContext &context) const
{
    return pairingMap.value(vyxKey.trimmed()).trimmed() == context.ownKey;
}

void HeartBeatController::logPartnerLookup(const QString &vyxKey, const CheckContext &context) const
{
    if (!isBackupOf(vyxKey, context))
        return;
    qInfo("paired device found %s", qUtf8Printable(pairingMap.value(context.ownKey)));
    const QString id = vyxKey.trimmed();
    for (const ConfigVYXDetail &device : context.partners) {
        if (keyOf(device) != id)
            continue;
        qInfo(" ID Matched for  %s", qUtf8Printable(id));
        if (device.displayMode == DISPLAY_MODE_PERSISTENT) {
            qInfo("vyxList[j].ip emulation%s", qUtf8Printable(dotted(device.ip)));
            return;
        }
    }
}

// Reports only as the partner's backup, once per stored partner record with that key. With LED
// support, down turns the LED amber, while alive turns it normal only with the network present and
// sending on.
void HeartBeatController::sendPairedVYXStatus(int state, const QString &vyxKey, const CheckContext &context)
{
    if (!isBackupOf(vyxKey, context))
        return;
    const QString id = vyxKey.trimmed();
    for (const ConfigVYXDetail &device : context.partners) {
        if (keyOf(device) != id)
            continue;
        sources.notification->sendHBStatus(state, true);
        if (!context.ledSupport)
            continue;
        if (state == HEARTBEAT_DOWN)
            Q_EMIT notifyWmiChangeLED_C_Color(LED_AMBER);
        else if (context.netPresent && sendingOn())
            Q_EMIT notifyWmiChangeLED_C_Color(LED_NORMAL);
    }
}

} // namespace heartbeat
