/*
 * Assembles this device's ConfigVYXDetail. The address comes from VYXIPAddress; the ports, display
 * mode, configuration state and EDID list come from the WMI controller's current record; the key
 * comes from ownVyxUid. Each getVyx refreshes every field and adds the host name, while the
 * constructor fills all but the host name.
 */
#include "vyxedidinfo.h"

#include "deviceidentity.h"

#include "network/vyxipaddress.h"
#include "protocol/vyxuid.h"
#include "wmi/wmicontroller.h"

namespace playerfailover {

VYXEDIDInfo::VYXEDIDInfo(QObject *parent) : QObject(parent), wmi(WmiC::WmiController::getInst())
{
    refreshAllButHostName();
}

VYXEDIDInfo::~VYXEDIDInfo() = default;

ConfigVYXDetail VYXEDIDInfo::getVyx()
{
    refreshAllButHostName();
    vyx.setHostName(deviceidentity::ownHostName());
    return vyx;
}

void VYXEDIDInfo::refreshAllButHostName()
{
    vyx.ip = getIP();
    vyx.portsConnected = getPortsConnected();
    vyx.displayMode = getDisplayMode();
    vyx.configState = getVyxCurrentConfigurationState();
    vyx.edidList = getEDIDList();
    vyx.setKey(ownVyxUid());
}

quint32 VYXEDIDInfo::getIP() const
{
    return VYXIPAddress().getIP();
}

int VYXEDIDInfo::getPortsConnected() const
{
    // Each getter asks the WMI controller for its current record and keeps one field, so one
    // refresh asks four times.
    return wmi->getCurrentVyx().portsConnected;
}

int VYXEDIDInfo::getDisplayMode() const
{
    return wmi->getCurrentVyx().displayMode;
}

int VYXEDIDInfo::getVyxCurrentConfigurationState() const
{
    return wmi->getCurrentVyx().configState;
}

QList<QByteArray> VYXEDIDInfo::getEDIDList() const
{
    return wmi->getCurrentVyx().edidList;
}

} // namespace playerfailover
