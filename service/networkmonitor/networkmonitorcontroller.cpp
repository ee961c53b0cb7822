/*
 * Polls this device's own IPv4 address on a timer in the thread that built the controller, and
 * logs the chosen address whenever OwnAddressRule reports a different choice. On each tick,
 * chooseOwnAddress first recomputes the kept subnet from where the partners are heard, then picks
 * the address, and publishes both through OwnAddressRule's static setters. When a new non-zero
 * address differs from the last one, restartDependents restarts the network users in a fixed order
 * and the primary-port signal is emitted. An injected AddressDependents member replaces the
 * matching singleton; an empty member means that singleton's getInst is used.
 */
#include "networkmonitorcontroller.h"

#include "failover/vyxedidinfo.h"
#include "failover/vyxpairingcontroller.h"
#include "heartbeat/heartbeatcontroller.h"
#include "multicast/multicastmessagecontroller.h"
#include "settings/xmlreadwritecontrollerbase.h"

#include <QHostAddress>

#include <utility>

namespace networkMonitor {

// Built on first call with the default address source, a one-second period and no injected
// dependents; C++ makes the initialisation of a function-local static thread-safe.
std::shared_ptr<networkMonitorController> networkMonitorController::getInst()
{
    static const std::shared_ptr<networkMonitorController> instance = std::make_shared<networkMonitorController>();
    return instance;
}

networkMonitorController::networkMonitorController(playerfailover::VYXIPAddress address,
                                                   std::chrono::milliseconds period, AddressDependents dependents,
                                                   QObject *parent)
    : QObject(parent), ipAddress(std::move(address)), dependents(std::move(dependents))
{
    // The address is chosen before the first tick so that currentIP and previousIP start out
    // equal; the tick just below then counts a change only if the address moved between the two
    // choices.
    ownAddress = chooseOwnAddress();
    logOwnAddress();
    currentIP = previousIP = ownAddress.address;
    NetworkHeartbeatTickTimer();
    // The timer lives in the constructing thread, so each timeout calls the tick directly in that
    // thread.
    connect(&timer, &QTimer::timeout, this, &networkMonitorController::NetworkHeartbeatTickTimer, Qt::AutoConnection);
    timer.start(period);
}

networkMonitorController::~networkMonitorController()
{
    timer.stop();
}

void networkMonitorController::NetworkHeartbeatTickTimer()
{
    const OwnAddressRule::Choice choice = chooseOwnAddress();
    // sameAs is checked on its own, apart from the address comparison below, so the log can follow
    // a changed choice even when no restart happens.
    if (!choice.sameAs(ownAddress)) {
        ownAddress = choice;
        logOwnAddress();
    }
    currentIP = choice.address;
    if (currentIP == previousIP)
        return;
    // A vanished address (0) sends no signal and restarts nothing; the dependents keep their old
    // state until an address comes back.
    if (currentIP != 0) {
        qInfo("Network is change %s", qUtf8Printable(QHostAddress(currentIP).toString()));
        restartDependents();
        qInfo("Network available now.Switching to primary port");
        Q_EMIT notifyNetworkUpSwitchToPrimaryPort();
    }
    // Also a vanished address is remembered, so the next address that comes up counts as a change.
    previousIP = currentIP;
}

// There are two steps. keep takes the interfaces, the anchors carrying the previous kept value and
// the partner addresses, and yields the new kept value. choose then runs with that new value in
// its anchors, so the subnet decision always comes before the address pick. setKept runs only when
// the kept value changes; setCurrent runs on every call.
OwnAddressRule::Choice networkMonitorController::chooseOwnAddress()
{
    const QList<NetworkInterfaceRecord> interfaces = ipAddress.interfaces();
    OwnAddressRule::Anchors anchors = ipAddress.anchors();
    anchors.kept = kept;
    const OwnAddressRule::Kept next = OwnAddressRule::keep(interfaces, anchors, partnersHeardAt());
    if (!(next == kept)) {
        kept = next;
        OwnAddressRule::setKept(kept);
    }
    anchors.kept = kept;
    const OwnAddressRule::Choice choice = OwnAddressRule::choose(interfaces, anchors);
    OwnAddressRule::setCurrent(choice);
    return choice;
}

QList<quint32> networkMonitorController::partnersHeardAt() const
{
    // The sources are tried in order: the injected function, then the partner records of the
    // multicast controller.
    if (dependents.partnersHeardAt)
        return dependents.partnersHeardAt();
    // A pair table is taken only where failover can run; elsewhere nobody is heard for it.
    if (!dependents.multicast && dataB::XMLReadWriteControllerbase::Inst()->getPlayerFailoverSetting() == 0)
        return {};
    // With an injected multicast controller the failover-capability check above is skipped; a
    // record with address 0 is dropped, so that partner counts as not heard.
    const multicast::MulticastMessageController *multicast = dependents.multicast
                                                                 ? dependents.multicast
                                                                 : multicast::MulticastMessageController::getInst();
    QList<quint32> addresses;
    for (const ConfigVYXDetail &partner : multicast->getPartnerRecords()) {
        if (partner.ip != 0)
            addresses << partner.ip;
    }
    return addresses;
}

void networkMonitorController::logOwnAddress() const
{
    if (ownAddress.address == 0)
        qInfo("No own address: %s", OwnAddressRule::describe(ownAddress.reason));
    else
        qInfo("Own address [%s] on [%s]: %s", qUtf8Printable(QHostAddress(ownAddress.address).toString()),
              qUtf8Printable(ownAddress.interfaceName), OwnAddressRule::describe(ownAddress.reason));
}

void networkMonitorController::restartDependents()
{
    // The failover flag is read once, so the whole restart follows a single value even if the
    // setting changes midway.
    multicast::MulticastMessageController *multicast = dependents.multicast
                                                           ? dependents.multicast
                                                           : multicast::MulticastMessageController::getInst();
    const bool failover = dataB::XMLReadWriteControllerbase::Inst()->getPlayerFailOverValue() != 0;
    // The lookups are wrapped in lambdas so that, with failover off, neither the heartbeat nor the
    // pairing singleton is fetched.
    const auto heartbeat = [this] {
        return dependents.heartbeat ? dependents.heartbeat : heartbeat::HeartBeatController::getInst();
    };
    const auto pairing = [this] {
        return dependents.pairing ? dependents.pairing : playerfailover::VYXPairingController::getInst();
    };

    // Heartbeats first: the device list starts again while heartbeats are being sent, and the
    // partners it has not heard yet are awaited, not taken for absent, until a silent one would
    // be judged down.
    if (failover) {
        // The port mask comes from the injected function, else from a freshly constructed
        // VYXEDIDInfo.
        const int ports = dependents.ownPorts ? dependents.ownPorts()
                                              : playerfailover::VYXEDIDInfo().getVyx().portsConnected;
        heartbeat()->restartOnNewAddress(ports);
        qInfo("Network is changed. Heartbeat Controller's VYX IP Refresh Called");
        qInfo("Player Failover enabled. Initializing HeartBeatController Called");
        pairing()->awaitPartners();
    }
    // The multicast sender refresh, the IP refresh and init run in this order whether or not
    // failover is on.
    multicast->refreshMulticastSender();
    multicast->vyxIpRefresh(true);
    qInfo("Network is changed. Previous IP - [%s], Current IP - [%s]. Multicast Controller's VYX IP Refresh Called.",
          qUtf8Printable(QHostAddress(previousIP).toString()), qUtf8Printable(QHostAddress(currentIP).toString()));
    multicast->init(true);
    qInfo("Player Failover enabled. Initializing MulticastControlle5r Called");
    // With failover on, the pairing refresh comes last, after multicast has restarted on the new
    // address.
    if (!failover)
        return;
    pairing()->vyxIpRefresh();
    qInfo("Player Failover enabled. Initializing VYX Pairing Controller using VYX IP Refresh");
}

} // namespace networkMonitor
