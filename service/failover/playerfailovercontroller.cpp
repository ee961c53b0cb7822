/*
 * Wires player failover's start and its setting changes to the multicast, pairing and heartbeat
 * controllers held in Parts. init runs once at service start: it always starts announcements and,
 * only when the stored value is not 0, takes the pair table, starts the heartbeat controller with
 * this device's connected ports and starts sending with its key. Both slots go through
 * changeSetting, which stores the value first and switches only once the store has succeeded.
 * Disabling refreshes the heartbeat addresses and forgets the pairing. Enabling repeats the start,
 * reloads the pairing file, asks for the multicast list to be cleared and switches the display to
 * the first port.
 */
#include "playerfailovercontroller.h"

#include "vyxpairingcontroller.h"

#include "heartbeat/heartbeatcontroller.h"
#include "multicast/multicastmessagecontroller.h"
#include "settings/xmlreadwritecontrollerbase.h"
#include "wmi/wmicontroller.h"

namespace playerfailover {

namespace {

dataB::XMLReadWriteControllerbase *store()
{
    return dataB::XMLReadWriteControllerbase::Inst();
}

} // namespace

PlayerFailoverController *PlayerFailoverController::getInst()
{
    // The parts are built inside the static's initialiser, so the singletons behind them are
    // fetched once, on the first call.
    static PlayerFailoverController instance([] {
        Parts parts;
        parts.multicast = multicast::MulticastMessageController::getInst();
        parts.pairing = VYXPairingController::getInst();
        parts.heartbeat = heartbeat::HeartBeatController::getInst();
        // Deferred into a function, so the WMI controller is reached only when failover is enabled
        // from the application, not when the parts are built.
        parts.initializeSwitch = [] {
            WmiC::WmiController::getInst()->ServiceStartInitializeSwitch(WmiC::PRIORITY_SWITCH_TO_PORT_1);
        };
        return parts;
    }());
    return &instance;
}

PlayerFailoverController::PlayerFailoverController(Parts parts, QObject *parent)
    : QObject(parent), parts(std::move(parts))
{
    // DirectConnection: the pairing slot runs in the thread that emitted the list change, not in
    // this object's thread.
    connect(this->parts.multicast, &multicast::MulticastMessageController::notifyVYXListChanged, this->parts.pairing,
            &VYXPairingController::onVYXListChanged, Qt::DirectConnection);
}

bool PlayerFailoverController::getPlayerFailoverStatus()
{
    // Any nonzero stored value counts as enabled, e.g. 1 or 2.
    return store()->getPlayerFailOverValue() != 0;
}

void PlayerFailoverController::init()
{
    const bool enabled = getPlayerFailoverStatus();
    // The device list starts now: nobody is absent from it before it could have been heard.
    if (enabled)
        parts.pairing->awaitPartners();
    // Announcements start whether or not failover is enabled, and before the lock is taken.
    parts.multicast->init(false);
    // Only the pairing and heartbeat start runs under the lock, so a setting change that arrives
    // meanwhile waits for it to finish.
    const std::lock_guard lock(mutex);
    if (!enabled)
        return;
    qInfo("Player Failover is enabled");
    parts.pairing->init();
    // The own record that the pairing init has just loaded supplies the ports for the heartbeat
    // controller and the key for sending.
    const ConfigVYXDetail own = parts.pairing->getCurrentVyx();
    parts.heartbeat->init(own.portsConnected);
    parts.heartbeat->StartHeartBeatSender(own.keyText());
}

void PlayerFailoverController::onPlayerFailoverSettingChange(int status)
{
    changeSetting(status);
}

void PlayerFailoverController::onPlayerFailoverSettingRequest(int status, PlayerFailoverSettingStatus &answer)
{
    // stored is 1 when the requested setting holds after the call, including an enable that found
    // failover already on; value is the stored value read back, which a failed store leaves as it
    // was.
    answer.stored = changeSetting(status) ? 1 : 0;
    answer.value = store()->getPlayerFailOverValue();
}

bool PlayerFailoverController::storeSetting(int value)
{
    // The old value is kept so that a failed write can put memory back in line with the file.
    const int before = store()->getPlayerFailOverValue();
    store()->setPlayerFailOverValue(value);
    if (store()->writeXML(XMLFileType::ADVANCED_SETTINGS))
        return true;
    // What the next start reads is what holds: nothing is switched.
    store()->setPlayerFailOverValue(before);
    qCritical("Player Failover change to %d not stored: it stays %s", value, before != 0 ? "enabled" : "disabled");
    return false;
}

bool PlayerFailoverController::changeSetting(int status)
{
    const std::lock_guard lock(mutex);
    // A disable always goes through, even when failover is already off: the store, the heartbeat
    // address refresh and forgetting the pairing run again each time.
    if (status == 0) {
        if (!storeSetting(0))
            return false;
        qInfo("Player Failover disabled from Application");
        parts.heartbeat->vyxIpRefresh();
        // DeletePairedInfo announces status 1, then clears the pairing map and empties both
        // heartbeat lists; the pairing file is untouched, so a later enable reads it again.
        parts.pairing->DeletePairedInfo();
        return true;
    }
    // With failover already on, nothing is stored or restarted and the request counts as holding:
    // a stored 1 and a requested 2 leave 1.
    if (getPlayerFailoverStatus())
        return true;

    if (!storeSetting(status))
        return false;
    qInfo("Player Failover enabled from Application");
    // The await window opens before init, so a partner not yet in the list is not taken for absent
    // in the first derivation.
    parts.pairing->awaitPartners(); // the device list starts again below
    parts.pairing->init();
    qInfo("Enabling Player Failover. Initializing Paired Information Called");
    parts.heartbeat->init(parts.pairing->getCurrentVyx().portsConnected);
    qInfo("Enabling Player Failover. Initializing HeartBeatController Called");
    // After a disable the pairing map is empty, so the derivation inside init ran unpaired. The
    // table read here takes effect at the next derivation, for example when the await timer fires.
    store()->readXML(XMLFileType::PAIRING);
    parts.pairing->setConfiguredVYXPairingist(store()->getConfiguredPairedInfoSaved());
    Q_EMIT notifyClearMulticastList();
    // Sending starts with the key from the own record that init loaded.
    parts.heartbeat->StartHeartBeatSender(parts.pairing->getCurrentVyx().keyText());
    qInfo("Enabling Player Failover. Start HeartBeat Sending");
    // Last, the first HDMI port's hot-plug state is queried and the display is switched to it.
    parts.initializeSwitch();
    qInfo("Player Failover enabled. Starting WMI Controller HPD_IN/OUT Thread");
    return true;
}

} // namespace playerfailover
