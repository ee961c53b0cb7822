#pragma once

#include "network/vyxipaddress.h"

#include <QObject>
#include <QString>
#include <QTimer>

namespace networkmonitor {

// The one place that looks at the local network ports. Once a second, in the
// GUI thread, it works out which of "LAN#1", "LAN#2" and "WireLess#" has an IPv4
// address and publishes the whole picture, changed or not; listeners detect
// changes themselves.
class NetworkMonitor : public QObject
{
    Q_OBJECT

public:
    // The process-wide monitor; the first call starts the poll.
    static NetworkMonitor *getInst();

    explicit NetworkMonitor(QObject *parent = nullptr);
    ~NetworkMonitor() override;

    bool getLAN1NetworkStatus() const { return lan1Status; }
    bool getLAN2NetworkStatus() const { return lan2Status; }
    bool getWIFINetworkStatus() const { return wifiStatus; }

    // The interface list each poll reads; the machine's unless tests feed another.
    void setInterfaceSource(playerfailover::VYXIPAddress::InterfaceSource source);
    playerfailover::VYXIPAddress::InterfaceSource interfaceSource() const { return source; }
    // Tests poll faster than once a second.
    void setPollInterval(int milliseconds);

Q_SIGNALS:
    void notifyNetworkHeartbeatLive();
    void notifyNetworkHeartBeatFailure();
    void notifyEthernetConnectStatus(int connected);
    void notifyWifiConnectStatus(int connected);
    void notifyEthernet1ConnectStatus(bool present, QString portName, QString address);
    void notifyWirelessConnectStatus(bool present, QString portName, QString address);
    void notifyEthernet2ConnectStatus(bool present, QString portName, QString address);

public Q_SLOTS:
    // One poll.
    void NetworkHeartbeatTickTimer();

private:
    // Looks the port up in the port-named addresses, sets its flag and returns the address text.
    QString portAddress(const QMultiMap<QString, QHostAddress> &ports, const QString &portName, bool &status);

    QTimer pollTimer;
    playerfailover::VYXIPAddress::InterfaceSource source;
    bool lan1Status = false;
    bool lan2Status = false;
    bool wifiStatus = false;
};

} // namespace networkmonitor
