#include "vyxpairingcontroller.h"

#include "sendhbdownnotification.h"
#include "vyxedidinfo.h"

#include "heartbeat/heartbeatcontroller.h"
#include "multicast/multicastmessagecontroller.h"
#include "settings/xmlreadwritecontrollerbase.h"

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
        sources.trustedDeviceList = [] {
            return multicast::MulticastMessageController::getInst()->getTrustedVyxList();
        };
        auto identity = std::make_shared<VYXEDIDInfo>();
        sources.ownRecord = [identity] { return identity->getVyx(); };
        sources.heartbeat = heartbeat::HeartBeatController::getInst();
        sources.notification = SendHBDownNotification::getInst();
        sources.partners = [](const QHash<QByteArray, quint32> &partners) {
            multicast::MulticastMessageController::getInst()->setPartners(partners);
        };
        return sources;
    }());
    return &instance;
}

VYXPairingController::VYXPairingController(Sources sources, QObject *parent)
    : QObject(parent), sources(std::move(sources))
{
    store()->readXML(XMLFileType::PAIRING);
    setConfiguredVYXPairingist(store()->getConfiguredPairedInfoSaved());
}

void VYXPairingController::setConfiguredVYXPairingist(const QList<PairedInfoStruct> &list)
{
    const std::lock_guard lock(mutex);
    pairedInfoMap.clear();
    QHash<QByteArray, quint32> partners; // key to the address stored for its player
    for (const PairedInfoStruct &entry : list) {
        pairedInfoMap.insert(QString::fromUtf8(entry.selfKey()), QString::fromUtf8(entry.pairedKey()));
        partners.insert(entry.selfKey(), entry.ip);
    }
    for (const PairedInfoStruct &entry : list)
        partners.insert(entry.pairedKey(), partners.value(entry.pairedKey()));
    partners.remove(QByteArray());
    sources.partners(partners);
    sources.heartbeat->setPairedInfoMap(pairedInfoMap);
    sources.notification->pubSetPairedInfoMap(pairedInfoMap);
}

void VYXPairingController::DeletePairedInfo()
{
    sources.notification->sendHBStatus(HEARTBEAT_ALIVE, false);
    const std::lock_guard lock(mutex);
    pairedInfoMap.clear();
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
    vyxInfoList = sources.deviceList();
    const QString ownKey = keyOf(currentVyx);
    // Not paired, or this player itself.
    const auto unpaired = [&](const ConfigVYXDetail &device) {
        const QString key = keyOf(device);
        return !pairedInfoMap.contains(key) || key == ownKey;
    };

    // Heartbeats go where the key is announced now (a player with a new lease too); whether
    // and where a partner is watched is what its stored address announced.
    QList<int> senders;
    for (const ConfigVYXDetail &device : std::as_const(vyxInfoList)) {
        if (!unpaired(device))
            senders << int(device.ip);
    }
    QList<PairedInfoStruct> monitored;
    for (const ConfigVYXDetail &device : sources.trustedDeviceList()) {
        if (unpaired(device))
            continue;
        const QString key = keyOf(device);
        PairedInfoStruct entry;
        entry.ip = device.ip;
        entry.status = HEARTBEAT_ALIVE;
        entry.setPairedKey(pairedInfoMap.value(key.trimmed()).trimmed().toUtf8());
        entry.setSelfKey(key.trimmed().toUtf8());
        if (device.displayMode == DISPLAY_MODE_PERSISTENT)
            monitored << entry;
    }

    const bool paired = !pairedInfoMap.isEmpty();
    const bool netPresent = sources.heartbeat->IsNetPresent();
    const bool sending = sources.heartbeat->getHeartBeatSendStatus();
    if (paired) {
        const QString ownBackup = pairedInfoMap.value(ownKey).trimmed();
        const bool backupListed = std::any_of(
            vyxInfoList.cbegin(), vyxInfoList.cend(),
            [&ownBackup](const ConfigVYXDetail &d) { return keyOf(d).trimmed() == ownBackup; });
        if (netPresent && sending) {
            if (monitored.isEmpty()) {
                qInfo("LED C:: sending AMBER CreatePairedInfo HeartBeat Monitoring List Is empty");
                invokeLedColorLEDC(LED_AMBER);
            } else if (!backupListed) {
                if (store()->getHardwareLEDSupportSetting()) {
                    qInfo("LED C:: sending AMBER Paired Info Not found");
                    invokeLedColorLEDC(LED_AMBER);
                }
                qInfo("Send HB state 1:: Down");
                sources.notification->sendHBStatus(HEARTBEAT_DOWN, false);
            }
        } else {
            if (!backupListed) {
                qInfo("Send HB state 2:: Down");
                sources.notification->sendHBStatus(HEARTBEAT_DOWN, false);
            }
            if (store()->getHardwareLEDSupportSetting()) {
                qInfo("LED C:: emitting RED from vyxpairingcontroller ");
                invokeLedColorLEDC(LED_RED);
            }
        }
    }

    // Empty lists are not handed over: the heartbeat controller keeps what it had.
    if (!senders.isEmpty())
        sources.heartbeat->setHeartBeatSenderList(senders);
    if (!monitored.isEmpty())
        sources.heartbeat->setHeartBeatMonitoringIPlist(monitored);

    if (paired && netPresent && sending && monitored.isEmpty()) {
        qInfo("Send HB state 3:: Down");
        sources.notification->sendHBStatus(HEARTBEAT_DOWN, false);
    }
}

void VYXPairingController::init()
{
    const std::lock_guard lock(mutex);
    currentVyx = sources.ownRecord();
    createPairedInfoLocked();
}

void VYXPairingController::vyxIpRefresh()
{
    QByteArray ownKey;
    {
        const std::lock_guard lock(mutex);
        currentVyx = sources.ownRecord();
        ownKey = currentVyx.keyText();
    }
    Q_EMIT notifyVYXListChanged();
    sources.heartbeat->StartHeartBeatSender(ownKey);
}

void VYXPairingController::setVyxInfoList(const QList<ConfigVYXDetail> &list)
{
    {
        const std::lock_guard lock(mutex);
        vyxInfoList = list;
    }
    Q_EMIT notifyVYXListChanged();
    CreatePairedInfo();
}

void VYXPairingController::onVYXListChanged()
{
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
    if (store()->getHardwareLEDSupportSetting())
        sources.heartbeat->invokeHeartBeatAmberColor(color);
}

} // namespace playerfailover
