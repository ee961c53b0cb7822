#pragma once

#include "protocol/failoverrecords.h"

#include <QByteArray>
#include <QList>
#include <QObject>

#include <memory>

namespace WmiC {
class WmiController;
}

namespace playerfailover {

// This device's record as it announces itself: HDMI side from the WMI controller's
// view of the device, address from the network, key and host name from the machine.
// Each owner keeps its own object; nothing is cached between calls.
class VYXEDIDInfo : public QObject
{
    Q_OBJECT

public:
    // Fills the record except the host name, which the first getVyx adds.
    explicit VYXEDIDInfo(QObject *parent = nullptr);
    ~VYXEDIDInfo() override;

    // Refreshes the whole record and returns it.
    ConfigVYXDetail getVyx();

    quint32 getIP() const;
    int getPortsConnected() const;
    int getDisplayMode() const;
    int getVyxCurrentConfigurationState() const;
    QList<QByteArray> getEDIDList() const;

private:
    void refreshAllButHostName();

    const std::shared_ptr<WmiC::WmiController> wmi;
    ConfigVYXDetail vyx;
};

} // namespace playerfailover
