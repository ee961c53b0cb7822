#include "vyxedidinfo.h"

#include "deviceidentity.h"
#include "network/vyxipaddress.h"
#include "wmi/wmicontroller.h"

namespace playerfailover {

VYXEDIDInfo::VYXEDIDInfo(QObject *parent)
    : QObject(parent), wmi(WmiC::WmiController::getInst())
{
    vyx.displayMode = getDisplayMode();
    vyx.configState = getVyxCurrentConfigurationState();
    vyx.ip = getIP();
    vyx.edidList = getEDIDList();
    vyx.portsConnected = getPortsConnected();
    vyx.setKey(deviceidentity::ownVyxUid());
}

VYXEDIDInfo::~VYXEDIDInfo() = default;

ConfigVYXDetail VYXEDIDInfo::getVyx()
{
    vyx.ip = getIP();
    vyx.portsConnected = getPortsConnected();
    vyx.displayMode = getDisplayMode();
    vyx.configState = getVyxCurrentConfigurationState();
    vyx.edidList = getEDIDList();
    vyx.setHostName(deviceidentity::ownHostName());
    vyx.setKey(deviceidentity::ownVyxUid());
    return vyx;
}

quint32 VYXEDIDInfo::getIP() const
{
    return VYXIPAddress().getIP();
}

int VYXEDIDInfo::getPortsConnected() const
{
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
