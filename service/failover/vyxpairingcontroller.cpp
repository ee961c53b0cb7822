/*
 * Keeps the pairing map built from the pairing file's pair table. On each list change, pair-table
 * change or await timeout, it derives the heartbeat sender and monitoring lists from that map.
 * setConfiguredVYXPairingist spreads a new table to the multicast partners, the own-address rule,
 * the heartbeat controller and the notification. createPairedInfoLocked matches the device list
 * and the partner records against the map, judges whether the own backup is absent, sets the LED
 * and announces down. awaitPartners opens a window in which a missing backup is not called absent,
 * and its timer reruns the derivation when the window ends.
 */
#include "vyxpairingcontroller.h"

#include "partnerjudgement.h"
#include "sendhbdownnotification.h"
#include "vyxedidinfo.h"

#include "heartbeat/heartbeatcontroller.h"
#include "multicast/multicastmessagecontroller.h"
#include "network/ownaddressrule.h"
#include "settings/pairaddressfile.h"
#include "settings/xmlreadwritecontrollerbase.h"

#include <QHostAddress>
#include <QSet>

#include <algorithm>

namespace playerfailover {

namespace {

dataB::XMLReadWriteControllerbase *store()
{
    return dataB::XMLReadWriteControllerbase::Inst();
}

QString keyOf(const ConfigVYXDetail &device)
{
    return QString::fromUtf8(device.keyText());
}

} // namespace

VYXPairingController *VYXPairingController::getInst()
{
    static VYXPairingController instance([] {
        Sources sources;
        sources.deviceList = [] { return multicast::MulticastMessageController::getInst()->getVyxList(); };
        sources.partnerRecords = [] { return multicast::MulticastMessageController::getInst()->getPartnerRecords(); };
        // The identity object is held by the lambda, so it lives as long as the controller's
        // sources.
        auto identity = std::make_shared<VYXEDIDInfo>();
        sources.ownRecord = [identity] { return identity->getVyx(); };
        sources.heartbeat = heartbeat::HeartBeatController::getInst();
        sources.notification = SendHBDownNotification::getInst();
        sources.partners = [](const QHash<QByteArray, quint32> &partners) {
            multicast::MulticastMessageController::getInst()->setPartners(partners);
        };
        sources.pairAddresses = &OwnAddressRule::setPairAddresses;
        return sources;
    }());
    return &instance;
}

VYXPairingController::VYXPairingController(Sources sources, QObject *parent)
    : QObject(parent), sources(std::move(sources))
{
    // Single shot: each awaitPartners restarts it, so the derivation runs once, when the latest
    // window ends.
    awaitTimer.setSingleShot(true);
    connect(&awaitTimer, &QTimer::timeout, this, &VYXPairingController::CreatePairedInfo);
    // The pairing file is read in the constructor, so the pair table reaches the multicast list,
    // the address rule, the heartbeat controller and the notification before any init.
    store()->readXML(XMLFileType::PAIRING);
    setConfiguredVYXPairingist(store()->getConfiguredPairedInfoSaved());
}

void VYXPairingController::setConfiguredVYXPairingist(const QList<PairedInfoStruct> &list)
{
    const std::lock_guard lock(mutex);
    // The map is rebuilt whole, so an empty list leaves no pairing at all.
    pairedInfoMap.clear();
    QHash<QByteArray, quint32> partners; // key to the address stored for its player
    QList<quint32> addresses;
    for (const PairedInfoStruct &entry : list) {
        pairedInfoMap.insert(QString::fromUtf8(entry.selfKey()), QString::fromUtf8(entry.pairedKey()));
        // Each entry gives its own key its stored address; for example, entries A→B stored at 5
        // and B→A stored at 6 give A:5 and B:6.
        partners.insert(entry.selfKey(), entry.ip);
        addresses << entry.ip;
    }
    // The second pass adds every backup key, with its own stored address when it has an entry and
    // 0 otherwise, so a backup that appears only as someone's partner is still passed on as a
    // partner.
    for (const PairedInfoStruct &entry : list)
        partners.insert(entry.pairedKey(), partners.value(entry.pairedKey()));
    // An entry with an empty key on either side would otherwise add an empty key.
    partners.remove(QByteArray());
    sources.partners(partners);
    sources.pairAddresses(addresses);
    // The heartbeat controller and the notification each receive the map and keep their own copy.
    sources.heartbeat->setPairedInfoMap(pairedInfoMap);
    sources.notification->pubSetPairedInfoMap(pairedInfoMap);
}

void VYXPairingController::storeLearntAddress(const QByteArray &key, quint32 address, quint32 replacing)
{
    // When learnPairAddress returns false, nothing was stored and the pair table stays as it is.
    if (!store()->learnPairAddress(key, address, replacing))
        return;
    qInfo("Address [%s] of paired player [%s] learnt: it alone announced the player and sent its heartbeats for %lld "
          "s; stored in %s",
          qUtf8Printable(QHostAddress(address).toString()), key.constData(),
          static_cast<long long>(multicast::PartnerAddressLearning::learnAfter.count()), pairaddressfile::fileName);
    // The table is taken again from the store and the lists are derived at once, so heartbeats go
    // to the learnt address without waiting for a list change.
    setConfiguredVYXPairingist(store()->getConfiguredPairedInfoSaved());
    CreatePairedInfo();
}

void VYXPairingController::DeletePairedInfo()
{
    // Status 1 is announced before the lock is taken; the notification's own copy of the map is
    // not cleared here.
    sources.notification->sendHBStatus(HEARTBEAT_ALIVE, false);
    const std::lock_guard lock(mutex);
    pairedInfoMap.clear();
    // Both heartbeat lists are emptied directly here, whereas a derivation never hands over an
    // empty sender list.
    sources.heartbeat->setHeartBeatSenderList({});
    sources.heartbeat->setHeartBeatMonitoringIPlist({});
}

void VYXPairingController::CreatePairedInfo()
{
    const std::lock_guard lock(mutex);
    createPairedInfoLocked();
}

void VYXPairingController::createPairedInfoLocked()
{
    // The list is fetched again rather than reusing the one setVyxInfoList stored, so every
    // derivation sees the multicast list as it is now.
    vyxInfoList = sources.deviceList();
    const QString ownKey = keyOf(currentVyx);
    // Not paired, or this player itself.
    const auto unpaired = [&](const ConfigVYXDetail &device) {
        const QString key = keyOf(device);
        // Excluding the own key means a player never sends heartbeats to itself or watches itself;
        // map keys are untrimmed, so the lookup uses the key text as announced.
        return !pairedInfoMap.contains(key) || key == ownKey;
    };

    // Heartbeats go where the key is announced now (a player with a new lease too), and to the
    // stored address of a partner the list has not heard; every partner is watched, and covered
    // as failover trusts it.
    QList<int> senders;
    QSet<QString> listed;
    for (const ConfigVYXDetail &device : std::as_const(vyxInfoList)) {
        if (unpaired(device))
            continue;
        senders << int(device.ip);
        // Listed keys are remembered so that the stored address below is used only for partners
        // the list has not heard.
        listed.insert(keyOf(device));
    }
    QList<PairedInfoStruct> monitored;
    for (const ConfigVYXDetail &partner : sources.partnerRecords()) {
        if (unpaired(partner))
            continue;
        const QString key = keyOf(partner);
        // A stored address of 0 means none was stored, so an unlisted partner like that gets no
        // heartbeats until it is heard or an address is learnt.
        if (!listed.contains(key) && partner.ip != 0)
            senders << int(partner.ip);
        // A partner that coverable rejects may still receive heartbeats, but it is left out of the
        // monitoring list.
        if (!PartnerJudgement::coverable(partner))
            continue;
        PairedInfoStruct entry;
        entry.ip = partner.ip;
        // Each entry is handed over as alive; its status here does not depend on what has been
        // observed of the partner.
        entry.status = HEARTBEAT_ALIVE;
        // The key is trimmed before the lookup, and the backup key that is found is trimmed after
        // it.
        entry.setPairedKey(pairedInfoMap.value(key.trimmed()).trimmed().toUtf8());
        entry.setSelfKey(key.trimmed().toUtf8());
        monitored << entry;
    }

    const bool paired = !pairedInfoMap.isEmpty();
    const bool netPresent = sources.heartbeat->IsNetPresent();
    const bool sending = sources.heartbeat->getHeartBeatSendStatus();
    if (paired) {
        // This player's backup, taken from its own map entry; empty when this player has no entry.
        const QString ownBackup = pairedInfoMap.value(ownKey).trimmed();
        // A list that has just started has not heard everybody yet.
        const bool backupAbsent = sources.clock() >= awaitedUntil
                                  && std::none_of(vyxInfoList.cbegin(), vyxInfoList.cend(),
                                                  [&ownBackup](const ConfigVYXDetail &d) {
                                                      return keyOf(d).trimmed() == ownBackup;
                                                  });
        // With network and sending, an empty watch list gives amber, and down is announced further
        // below. Otherwise a backup missing after the await window gives amber (where LEDs exist)
        // and down; e.g. window over, backup B unlisted, one watched partner gives amber and one
        // down announcement.
        if (netPresent && sending) {
            if (monitored.isEmpty()) {
                qInfo("LED C:: sending AMBER CreatePairedInfo HeartBeat Monitoring List Is empty");
                invokeLedColorLEDC(LED_AMBER);
            } else if (backupAbsent) {
                // invokeLedColorLEDC checks the LED setting again itself, so this outer check only
                // adds the log line.
                if (store()->getHardwareLEDSupportSetting()) {
                    qInfo("LED C:: sending AMBER Paired Info Not found");
                    invokeLedColorLEDC(LED_AMBER);
                }
                qInfo("Send HB state 1:: Down");
                sources.notification->sendHBStatus(HEARTBEAT_DOWN, false);
            }
        } else {
            // Without network or sending, a backup that is absent after the window still gets down
            // announced, and red is set whether the backup is absent or not.
            if (backupAbsent) {
                qInfo("Send HB state 2:: Down");
                sources.notification->sendHBStatus(HEARTBEAT_DOWN, false);
            }
            if (store()->getHardwareLEDSupportSetting()) {
                qInfo("LED C:: emitting RED from vyxpairingcontroller ");
                invokeLedColorLEDC(LED_RED);
            }
        }
    }

    // An empty sender list is not handed over: the heartbeat controller keeps the addresses it
    // had. The watched players follow the pair table, so their list is handed over whole.
    if (!senders.isEmpty())
        sources.heartbeat->setHeartBeatSenderList(senders);
    // With no pairing, the watch list is left as the heartbeat controller already has it; only
    // DeletePairedInfo empties it.
    if (paired)
        sources.heartbeat->setHeartBeatMonitoringIPlist(monitored);

    // Announced after both lists are handed over, on top of the amber set above; with no pair
    // table nothing is announced.
    if (paired && netPresent && sending && monitored.isEmpty()) {
        qInfo("Send HB state 3:: Down");
        sources.notification->sendHBStatus(HEARTBEAT_DOWN, false);
    }
}

void VYXPairingController::init()
{
    const std::lock_guard lock(mutex);
    // The own record is reloaded before deriving, because its key picks which map entry belongs to
    // this player.
    currentVyx = sources.ownRecord();
    createPairedInfoLocked();
}

void VYXPairingController::vyxIpRefresh()
{
    QByteArray ownKey;
    {
        const std::lock_guard lock(mutex);
        // The key is copied under the lock; the signal and the sender restart run only after the
        // lock is released, which keeps the lock order.
        currentVyx = sources.ownRecord();
        ownKey = currentVyx.keyText();
    }
    Q_EMIT notifyVYXListChanged();
    sources.heartbeat->StartHeartBeatSender(ownKey);
}

void VYXPairingController::awaitPartners()
{
    {
        const std::lock_guard lock(mutex);
        // Derivations on other threads read the deadline, so it is set under the lock, while the
        // timer starts outside it. For example, after a call at t, a derivation at t+4 s does not
        // call the backup absent, but one at t+10 s may.
        awaitedUntil = sources.clock() + awaitedFor;
    }
    // Restarting the single-shot timer moves the rerun to awaitedFor after the most recent call.
    awaitTimer.start(awaitedFor);
}

void VYXPairingController::setVyxInfoList(const QList<ConfigVYXDetail> &list)
{
    {
        const std::lock_guard lock(mutex);
        // Stored here, then replaced by the fresh fetch in the derivation that follows.
        vyxInfoList = list;
    }
    Q_EMIT notifyVYXListChanged();
    CreatePairedInfo();
}

void VYXPairingController::onVYXListChanged()
{
    // Reached through the direct connection from the multicast controller, in the thread that
    // changed the list.
    setVyxInfoList(sources.deviceList());
}

QList<ConfigVYXDetail> VYXPairingController::getVyxInfoList() const
{
    const std::lock_guard lock(mutex);
    return vyxInfoList;
}

ConfigVYXDetail VYXPairingController::getCurrentVyx() const
{
    const std::lock_guard lock(mutex);
    return currentVyx;
}

void VYXPairingController::invokeLedColorLEDC(LED_COLOR color)
{
    // Without LED hardware the colour is dropped without any message.
    if (store()->getHardwareLEDSupportSetting())
        sources.heartbeat->invokeHeartBeatAmberColor(color);
}

} // namespace playerfailover
