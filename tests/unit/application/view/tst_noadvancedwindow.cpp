// The monitoring window on a platform with player failover but without advanced
// settings, against a fake service in a private network namespace: the failover switch
// is out of sight, yet the window starts on the Player Failover page the stored value
// asks for, and the ring is drawn there from the service's lists.

#include "applicationstorefiles.h"
#include "core/applicationmetatypes.h"
#include "core/wdtmain.h"
#include "failover/appplayerfailovercontroller.h"
#include "failover/vyxdetail.h"
#include "failoverpagewidgets.h"
#include "fakeservicepeer.h"
#include "patience.h"
#include "programdirectory.h"
#include "settings/xmlfiletype.h"
#include "settings/xmlreadwritecontroller.h"
#include "settingssamples.h"
#include "view/mainwindow.h"
#include "vyxrecord.h"

#include <QStackedWidget>
#include <QTabWidget>
#include <QTest>

#include <memory>

namespace {

// Builds one window in initTestCase and checks it in a single test. The capability sample is
// rewritten with the advanced setting turned off, and an advanced settings file is written with
// PlayerFailOverValue set to 1. Both are read before the peer and the window are created. The test
// checks which tabs are visible and which page is current, then emits a pairing list and a VYX
// list for the two addresses below and waits for the drawing.
const QString own = QStringLiteral("10.43.21.11");
const QString partner = QStringLiteral("10.43.21.12");

} // namespace

class TestNoAdvancedWindow : public QObject
{
    Q_OBJECT

private:
    // Holds the settings files written in initTestCase; its path is handed to
    // XMLReadWriteController before the files are read.
    ProgramDirectory programDirectory;
    std::unique_ptr<FakeServicePeer> peer;
    std::unique_ptr<view::MainWindow> window;

    // These helpers look up through failoverpagewidgets; formsDrawn counts the window's widgets
    // named "Form", one per drawn device.
    QWidget *page() const { return failoverpagewidgets::page(window.get()); }
    QStackedWidget *stack() const { return failoverpagewidgets::stack(window.get()); }
    int formsDrawn() const { return failoverpagewidgets::countOf(window.get(), "Form"); }

private Q_SLOTS:
    void initTestCase()
    {
        application::registerMetaTypes();
        installApplicationStoreFiles(programDirectory, false);
        QByteArray capability = settingssamples::of(XMLFileType::PLATFORM_CAPABILITY).valid;
        // Without this check a sample lacking the attribute would pass through replace unchanged,
        // and the test would run with advanced settings on.
        QVERIFY(capability.contains("AdvancedSettingCapability=\"1\""));
        capability.replace("AdvancedSettingCapability=\"1\"", "AdvancedSettingCapability=\"0\"");
        programDirectory.write(settingsfiles::fileName(XMLFileType::PLATFORM_CAPABILITY), capability);
        // PlayerFailOverValue="1" is the stored value that must select the Player Failover page at
        // start.
        programDirectory.write(settingsfiles::fileName(XMLFileType::ADVANCED_SETTINGS),
                               "<AdvancedSetting AlwaysShow=\"1\" EnableWDT=\"1\" TimeOutValue=\"300\" "
                               "ApplicationPath=\"\" PlayerFailOverValue=\"1\"/>\n");
        data::XMLReadWriteController::setProgramDirectory(programDirectory.path());
        // The files are read before the window is built, so the window is created from the edited
        // capability.
        data::XMLReadWriteController::Inst()->readSettingsFiles();
        peer = std::make_unique<FakeServicePeer>();
        QVERIFY2(peer->isListening(), "binds the suite's fixed ports: run in a private network namespace");
        window = std::make_unique<view::MainWindow>();
        // A large size, so the page is not clipped while the forms are counted.
        window->resize(1400, 900);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }

    void cleanupTestCase()
    {
        // The window is destroyed before the peer, the reverse of the order they were made in.
        window.reset();
        peer.reset();
    }

    void theRingIsShownAtStart()
    {
        auto *tabs = window->findChild<QTabWidget *>(QStringLiteral("tabWidget"));
        // The Advanced tab (object "tab") is hidden, while the playerFailover tab stays visible.
        QVERIFY(!tabs->isTabVisible(tabs->indexOf(window->findChild<QWidget *>(QStringLiteral("tab")))));
        QVERIFY(tabs->isTabVisible(tabs->indexOf(window->findChild<QWidget *>(QStringLiteral("playerFailover")))));
        // The failover page is already current before any list has arrived.
        QCOMPARE(stack()->currentWidget(), page());

        // The service's lists arrive: the pair is drawn, without the user changing tabs.
        using vyxrecord::pairing;
        // Each address is paired with the keys swapped: own has keyB then keyA, and partner has
        // keyA then keyB.
        Q_EMIT wdt::WDTMain::getInst()->signalSetPairedInfo(
            {pairing(vyxrecord::ipv4(own), vyxrecord::keyB, vyxrecord::keyA, 0),
             pairing(vyxrecord::ipv4(partner), vyxrecord::keyA, vyxrecord::keyB, 0)});
        // The VYX list holds one device per key, each at the address paired with it above.
        Q_EMIT playerfailover::AppPlayerfailovercontroller::getInst()->vyxListChanged(
            {VYXDetail::fromDevice(vyxrecord::make(vyxrecord::keyA, vyxrecord::ipv4(own), {})),
             VYXDetail::fromDevice(vyxrecord::make(vyxrecord::keyB, vyxrecord::ipv4(partner), {}))});
        // Polls until two forms exist or busyMachineMs runs out.
        QTRY_COMPARE_WITH_TIMEOUT(formsDrawn(), 2, patience::busyMachineMs);
        // Drawing the ring leaves the same page current.
        QCOMPARE(stack()->currentWidget(), page());
    }
};

QTEST_MAIN(TestNoAdvancedWindow)
#include "tst_noadvancedwindow.moc"
