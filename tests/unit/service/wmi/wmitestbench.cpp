/*
 * Sets up a WMI test harness: the constructor gives the settings store its own program folder with
 * two factory files and zeroes three store settings. It then builds the controller over the shared
 * fake firmware and runs its capability check, and steps drains queued calls by hand.
 */
#include "wmitestbench.h"

#include "settings/xmlreadwritecontrollerbase.h"

#include <QHostAddress>

namespace {

playerfailover::VYXIPAddress network(bool present)
{
    // Returns eth0 with one address when present is true, otherwise no interfaces at all.
    return playerfailover::VYXIPAddress([present] {
        NetworkInterfaceRecord ethernet;
        ethernet.name = QStringLiteral("eth0");
        ethernet.index = 2;
        ethernet.type = QNetworkInterface::Ethernet;
        ethernet.flags = QNetworkInterface::IsUp | QNetworkInterface::IsRunning | QNetworkInterface::CanMulticast;
        ethernet.addresses = {QHostAddress(QStringLiteral("192.168.7.20"))};
        return present ? QList<NetworkInterfaceRecord>{ethernet} : QList<NetworkInterfaceRecord>{};
    });
}

} // namespace

WmiTestBench::WmiTestBench(QList<int> checks, bool networkPresent, WmiC::WmiTiming timing)
    : fake(std::make_shared<FakeWmiMethods>(std::move(checks)))
{
    dir.installFactoryCopies({QStringLiteral("Advanced.settings.xml"), QStringLiteral("VyxPlayerFailover.xml")});
    // The store comes from a static accessor, so its folder is set before readXML loads the
    // advanced settings.
    auto *store = dataB::XMLReadWriteControllerbase::Inst();
    store->setProgramDirectory(dir.path());
    store->readXML(XMLFileType::ADVANCED_SETTINGS);
    store->setHardwareLEDSupportSetting(0);
    store->setVyxCurrentConfigurationState(0);
    store->setVyxDisplayState(0);
    wmi = std::make_unique<WmiC::WmiController>(fake, timing, network(networkPresent));
    wmi->CheckPlatformCapability();
}

WmiC::WmiTiming WmiTestBench::immediate()
{
    WmiC::WmiTiming timing;
    timing.callInterval = std::chrono::milliseconds(0);
    timing.edidReadDelay = std::chrono::milliseconds(0);
    return timing;
}

// Each pass invokes one queued WMI call, so tests advance the controller one call at a time.
void WmiTestBench::steps(int count)
{
    for (int i = 0; i < count; ++i)
        wmi->invokeWmiCallFromQueue();
}
