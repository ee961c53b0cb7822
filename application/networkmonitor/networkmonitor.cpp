/*
 * A QTimer polls the interface source; each tick builds a fresh VYXIPAddress over it. The tick
 * first emits the overall Ethernet and Wi-Fi state and a live or failure heartbeat. It then emits,
 * for LAN1, wireless and LAN2 in that order, whether the port name is present and its address
 * text, updating the matching status flag.
 */
#include "networkmonitor.h"

#include "protocol/ledrecords.h"

#include <utility>

namespace networkmonitor {

NetworkMonitor *NetworkMonitor::getInst()
{
    static NetworkMonitor instance;
    return &instance;
}

NetworkMonitor::NetworkMonitor(QObject *parent) : QObject(parent), source(&NetworkInterfaceRecord::allInterfaces)
{
    connect(&pollTimer, &QTimer::timeout, this, &NetworkMonitor::NetworkHeartbeatTickTimer);
    // Started in the constructor, so the first getInst() call starts polling.
    pollTimer.start(1000);
}

NetworkMonitor::~NetworkMonitor()
{
    if (pollTimer.isActive())
        pollTimer.stop();
}

void NetworkMonitor::setInterfaceSource(playerfailover::VYXIPAddress::InterfaceSource interfaces)
{
    source = std::move(interfaces);
}

void NetworkMonitor::setPollInterval(int milliseconds)
{
    // start() restarts the timer with the new interval.
    pollTimer.start(milliseconds);
}

void NetworkMonitor::NetworkHeartbeatTickTimer()
{
    // Built anew each tick, so a source set with setInterfaceSource() applies from the next poll.
    playerfailover::VYXIPAddress address(source);

    const auto networks = address.getActiveNetworks();
    const bool ethernet = networks.contains(QNetworkInterface::Ethernet);
    const bool wifi = networks.contains(QNetworkInterface::Wifi);
    Q_EMIT notifyEthernetConnectStatus(ethernet ? 1 : 0);
    Q_EMIT notifyWifiConnectStatus(wifi ? 1 : 0);
    if (ethernet || wifi)
        Q_EMIT notifyNetworkHeartbeatLive();
    else
        Q_EMIT notifyNetworkHeartBeatFailure();

    // The port-name map must be filled before getAllActiveNetworks() can name the ports.
    address.fillDataIntoMap();
    const QMultiMap<QString, QHostAddress> ports = address.getAllActiveNetworks();

    const QString lan1 = QString::fromLatin1(LANPORT_1);
    const QString lan1Address = portAddress(ports, lan1, lan1Status);
    Q_EMIT notifyEthernet1ConnectStatus(ports.contains(lan1), lan1, lan1Address);

    const QString wireless = QString::fromLatin1(WIFIPORT);
    const QString wirelessAddress = portAddress(ports, wireless, wifiStatus);
    Q_EMIT notifyWirelessConnectStatus(ports.contains(wireless), wireless, wirelessAddress);

    const QString lan2 = QString::fromLatin1(LANPORT_2);
    const QString lan2Address = portAddress(ports, lan2, lan2Status);
    Q_EMIT notifyEthernet2ConnectStatus(ports.contains(lan2), lan2, lan2Address);
}

QString NetworkMonitor::portAddress(const QMultiMap<QString, QHostAddress> &ports, const QString &portName,
                                    bool &status)
{
    // An absent port clears its flag and yields empty text.
    if (!ports.contains(portName)) {
        status = false;
        return QString();
    }
    // Of several addresses under one name, QMultiMap::value gives the one listed last.
    const QString text = ports.value(portName).toString();
    // A present port with blank address text leaves the flag as the previous poll set it.
    if (!text.trimmed().isEmpty())
        status = true;
    return text;
}

} // namespace networkmonitor
