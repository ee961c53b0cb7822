#include "windowfixture.h"

#include "applicationstorefiles.h"
#include "core/applicationmetatypes.h"
#include "core/wdtmain.h"
#include "settings/xmlfiletype.h"
#include "settings/xmlreadwritecontroller.h"
#include "settingssamples.h"

#include <QPushButton>
#include <QTest>

WindowFixture::~WindowFixture()
{
    stop();
}

bool WindowFixture::start(const Platform &platform)
{
    application::registerMetaTypes();
    installApplicationStoreFiles(programDirectory, platform.hardwareLed);
    if (!platform.serverMonitor) {
        QByteArray capability = programDirectory.read(settingsfiles::fileName(XMLFileType::PLATFORM_CAPABILITY));
        capability.replace("ServerMonitorCapability=\"1\"", "ServerMonitorCapability=\"0\"");
        programDirectory.write(settingsfiles::fileName(XMLFileType::PLATFORM_CAPABILITY), capability);
    }
    data::XMLReadWriteController::setProgramDirectory(programDirectory.path());
    peer_ = std::make_unique<FakeServicePeer>();
    if (!peer_->isListening())
        return false;
    // The fake service sends no heartbeats: it counts as alive however long the test takes,
    // where the window would otherwise give it up after a minute and end the test program.
    wdt::WDTMain::getInst()->setServiceAliveClock([] { return qint64(0); });
    window_ = std::make_unique<view::MainWindow>();
    return true;
}

void WindowFixture::stop()
{
    window_.reset();
    peer_.reset();
}

bool WindowFixture::surveyTwoPortsWithDisplays()
{
    peer_->setWmiOutput(GET_SYSTEM_HDMI_PORT_PROPERTY_ID, FakeServicePeer::twoPortsWithDisplays());
    child<QPushButton>("HDMIproperty")->click();
    auto *commands = child<QWidget>("groupBox_2");
    return QTest::qWaitFor([commands] { return commands->isEnabled(); }, patience::busyMachineMs);
}
