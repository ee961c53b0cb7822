// The Player Failover page of the real window, against a fake service in a private network
// namespace: the ring drawn from the service's device list and pairing, its links following
// the heartbeats and the network, the player alone without pairing, and a drawing that never
// hides an instruction and keeps its widget count.

#include "applicationstorefiles.h"
#include "core/applicationmetatypes.h"
#include "core/wdtmain.h"
#include "failover/appplayerfailovercontroller.h"
#include "failover/vyxdetail.h"
#include "failoverpagewidgets.h"
#include "fakeservicepeer.h"
#include "interfacefeed.h"
#include "networkmonitor/networkmonitor.h"
#include "patience.h"
#include "programdirectory.h"
#include "settings/xmlfiletype.h"
#include "settings/xmlreadwritecontroller.h"
#include "view/form.h"
#include "view/line.h"
#include "view/mainwindow.h"
#include "vyxrecord.h"

#include <QLabel>
#include <QStackedWidget>
#include <QTest>

#include <memory>

namespace {

const QByteArray keyC = "00112233445566778899aabbccddeeff";
const QString own = QStringLiteral("10.43.21.11");
const QString second = QStringLiteral("10.43.21.12");
const QString third = QStringLiteral("10.43.21.13");

VYXDetail device(const QByteArray &key, const QString &address)
{
    return VYXDetail::fromDevice(vyxrecord::make(key, vyxrecord::ipv4(address), {}));
}

// The ring A -> B -> C -> A, stored with this player (A) second, as a pairing file may hold it.
QList<PairedInfoStruct> ringOfThree()
{
    using vyxrecord::pairing;
    return {pairing(vyxrecord::ipv4(third), vyxrecord::keyA, keyC, 0),
            pairing(vyxrecord::ipv4(own), vyxrecord::keyB, vyxrecord::keyA, 0),
            pairing(vyxrecord::ipv4(second), keyC, vyxrecord::keyB, 0)};
}

QList<VYXDetail> devicesOfThree()
{
    return {device(vyxrecord::keyA, own), device(vyxrecord::keyB, second), device(keyC, third)};
}

} // namespace

class TestFailoverPageWindow : public QObject
{
    Q_OBJECT

private:
    ProgramDirectory programDirectory;
    std::unique_ptr<FakeServicePeer> peer;
    std::unique_ptr<view::MainWindow> window;

    QWidget *page() const { return failoverpagewidgets::page(window.get()); }
    QStackedWidget *stack() const { return failoverpagewidgets::stack(window.get()); }
    int countOf(const char *className) const { return failoverpagewidgets::countOf(window.get(), className); }
    // The player captions, left to right.
    QStringList captions() const
    {
        QList<QLabel *> labels;
        for (QLabel *label : page()->findChildren<QLabel *>(Qt::FindDirectChildrenOnly)) {
            if (label->text().contains(QLatin1Char('\n')))
                labels.append(label);
        }
        std::sort(labels.begin(), labels.end(), [](QLabel *a, QLabel *b) { return a->x() < b->x(); });
        QStringList texts;
        for (QLabel *label : labels)
            texts.append(label->text());
        return texts;
    }

    void sendPairing(const QList<PairedInfoStruct> &paired)
    {
        Q_EMIT wdt::WDTMain::getInst()->signalSetPairedInfo(paired);
    }
    void sendDevices(const QList<VYXDetail> &devices)
    {
        Q_EMIT playerfailover::AppPlayerfailovercontroller::getInst()->vyxListChanged(devices);
    }
    void sendHeartbeats(const QList<PairedInfoStruct> &records)
    {
        Q_EMIT playerfailover::AppPlayerfailovercontroller::getInst()->heartBeatMonitorListChanged(records);
    }
    void networkLive() { Q_EMIT networkmonitor::NetworkMonitor::getInst()->notifyNetworkHeartbeatLive(); }
    void networkDown() { Q_EMIT networkmonitor::NetworkMonitor::getInst()->notifyNetworkHeartBeatFailure(); }

private Q_SLOTS:
    void initTestCase()
    {
        application::registerMetaTypes();
        installApplicationStoreFiles(programDirectory, false);
        programDirectory.write(settingsfiles::fileName(XMLFileType::ADVANCED_SETTINGS),
                               "<AdvancedSetting AlwaysShow=\"1\" EnableWDT=\"1\" TimeOutValue=\"300\" "
                               "ApplicationPath=\"\" PlayerFailOverValue=\"1\"/>\n");
        data::XMLReadWriteController::setProgramDirectory(programDirectory.path());
        data::XMLReadWriteController::Inst()->readSettingsFiles();
        networkmonitor::NetworkMonitor::getInst()->setInterfaceSource(
            interfacefeed::source({interfacefeed::ethernet(QStringLiteral("eth0"), 2, {own})}));
        peer = std::make_unique<FakeServicePeer>();
        QVERIFY2(peer->isListening(), "binds the suite's fixed ports: run in a private network namespace");
        window = std::make_unique<view::MainWindow>();
        window->resize(1400, 900);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        stack()->setCurrentWidget(page());
    }

    void cleanupTestCase()
    {
        window.reset();
        peer.reset();
    }

    void ringStartsAtThisPlayer()
    {
        sendPairing(ringOfThree());
        sendDevices(devicesOfThree());
        QCOMPARE(countOf("Form"), 3);
        QCOMPARE(captions(),
                 (QStringList{own + "\n[Operational]", second + "\n[Operational]", third + "\n[Operational]"}));
        networkLive();
        QCOMPARE(captions().first(), "[This System]\n" + own + "\n[Operational]");
    }

    void silentPartnerIsTakenOver()
    {
        using vyxrecord::pairing;
        sendHeartbeats({pairing(vyxrecord::ipv4(second), keyC, vyxrecord::keyB, HEARTBEAT_ALIVE),
                        pairing(vyxrecord::ipv4(third), vyxrecord::keyA, keyC, HEARTBEAT_ALIVE)});
        networkLive();
        QCOMPARE(captions()[1], second + "\n[Operational]");
        sendHeartbeats({pairing(vyxrecord::ipv4(second), keyC, vyxrecord::keyB, HEARTBEAT_DOWN)});
        networkLive();
        QCOMPARE(captions(), (QStringList{"[This System]\n" + own + "\n[Operational]", second + "\n[Not Connected]",
                                          third + "\n[Operational]"}));
        // A new device list redraws, but the partner stays silent: no flash of a healthy ring.
        sendDevices(devicesOfThree());
        networkLive();
        QCOMPARE(captions()[1], second + "\n[Not Connected]");
    }

    void offTheNetworkEverythingIsDown()
    {
        networkDown();
        QCOMPARE(captions(), (QStringList{"[This System]\n" + own + "\n[Not Connected]", second + "\n[Not Connected]",
                                          third + "\n[Not Connected]"}));
        networkLive();
    }

    void widgetCountStaysFlat()
    {
        sendDevices(devicesOfThree());
        networkLive();
        const int children = page()->findChildren<QObject *>().size();
        const int forms = countOf("Form");
        const int lines = countOf("Line");
        for (int pass = 0; pass < 9; ++pass) {
            sendDevices(devicesOfThree());
            networkLive();
        }
        QCOMPARE(page()->findChildren<QObject *>().size(), children);
        QCOMPARE(countOf("Form"), forms);
        QCOMPARE(countOf("Line"), lines);
    }

    void instructionStaysCurrent()
    {
        QWidget *instructions = window->findChild<QWidget *>(QStringLiteral("page"));
        Q_EMIT wdt::WDTMain::getInst()->notifyshowMessageForHDMIPortPopup(0);
        QTRY_COMPARE_WITH_TIMEOUT(stack()->currentWidget(), instructions, patience::busyMachineMs);
        sendDevices(devicesOfThree());
        window->resize(window->width() + 40, window->height() + 30);
        QCoreApplication::processEvents();
        sendDevices(devicesOfThree());
        QCOMPARE(stack()->currentWidget(), instructions);
        // Back to the drawing: its pending resize redraws it once.
        Q_EMIT wdt::WDTMain::getInst()->notifyshowMessageForHDMIPortPopup(6);
        QTRY_COMPARE_WITH_TIMEOUT(stack()->currentWidget(), page(), patience::busyMachineMs);
        QCOMPARE(countOf("Form"), 3);
    }

    void withoutPairingThisPlayerStandsAlone()
    {
        sendPairing({});
        networkLive();
        QCOMPARE(countOf("Form"), 1);
        QCOMPARE(captions(), QStringList{"[This System]\n" + own + "\n[Operational]"});
        const int children = page()->findChildren<QObject *>().size();
        for (int tick = 0; tick < 10; ++tick)
            tick % 2 ? networkLive() : networkDown();
        QCOMPARE(page()->findChildren<QObject *>().size(), children);
        QCOMPARE(captions(), QStringList{"[This System]\n" + own + "\n[Operational]"});
        // A device list without a pairing leaves the drawing as it was.
        sendDevices(devicesOfThree());
        QCOMPARE(countOf("Form"), 1);
    }
};

QTEST_MAIN(TestFailoverPageWindow)
#include "tst_failoverpagewindow.moc"
