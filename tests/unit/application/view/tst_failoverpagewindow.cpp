// The Player Failover page of the real window, against a fake service in a private network
// namespace: the ring drawn from the service's device list and pairing, its links following
// the heartbeats and the network, the player alone without pairing, a drawing that never
// hides an instruction and keeps its widget count, and a flood of device lists drawn a few
// times a second and logged at a bounded rate.

#include "applicationstorefiles.h"
#include "core/applicationmetatypes.h"
#include "core/wdtmain.h"
#include "failover/appplayerfailovercontroller.h"
#include "failover/vyxdetail.h"
#include "failoverpagewidgets.h"
#include "fakeservicepeer.h"
#include "interfacefeed.h"
#include "messagecapture.h"
#include "networkmonitor/networkmonitor.h"
#include "patience.h"
#include "programdirectory.h"
#include "settings/xmlfiletype.h"
#include "settings/xmlreadwritecontroller.h"
#include "view/form.h"
#include "view/line.h"
#include "view/mainwindow.h"
#include "vyxrecord.h"

#include <QChildEvent>
#include <QElapsedTimer>
#include <QLabel>
#include <QPointer>
#include <QStackedWidget>
#include <QTest>

#include <functional>
#include <limits>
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

QList<ConfigVYXDetail> recordsOfThree()
{
    return {vyxrecord::make(vyxrecord::keyA, vyxrecord::ipv4(own), {}),
            vyxrecord::make(vyxrecord::keyB, vyxrecord::ipv4(second), {}),
            vyxrecord::make(keyC, vyxrecord::ipv4(third), {})};
}

QList<VYXDetail> devicesOfThree()
{
    QList<VYXDetail> devices;
    for (const ConfigVYXDetail &record : recordsOfThree())
        devices << VYXDetail::fromDevice(record);
    return devices;
}

// Counts the drawing passes on the page: each shows a new tile per pairing, and the page
// hears of each tile once it is polished, when it is shown.
class PassCounter : public QObject
{
public:
    PassCounter(QWidget *page, int tilesPerPass) : page(page), tilesPerPass(tilesPerPass)
    {
        page->installEventFilter(this);
    }
    ~PassCounter() override { page->removeEventFilter(this); }

    int passes() const { return tiles / tilesPerPass; }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::ChildPolished && static_cast<QChildEvent *>(event)->child()->inherits("Form"))
            ++tiles;
        return false;
    }

private:
    QWidget *page;
    int tilesPerPass;
    int tiles = 0;
};

// The lines of the log that are about the page's passes and lists, summaries included.
QStringList listLines(const MessageCapture &log)
{
    QStringList lines;
    for (const QString &message : log.messages()) {
        if (message.startsWith(QStringLiteral("playfailover display vyx paired"))
            || message.startsWith(QStringLiteral("vyxinfo or configuration list is empty"))
            || message.contains(QStringLiteral("more lines about [failover page")))
            lines << message;
    }
    return lines;
}

// At most one line in full and one summary per sender and interval of the bounded log.
qint64 boundedLines(qint64 elapsedMs)
{
    return 2 * (elapsedMs / 10000 + 1);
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
    // The page draws a few passes a second: the pass of a list may come a moment after it.
    void sendDevicesAndWaitForPass(const QList<VYXDetail> &devices)
    {
        QPointer<QObject> tile;
        for (QObject *child : page()->children()) {
            if (child->inherits("Form"))
                tile = child;
        }
        PassCounter counter(page(), 1);
        sendDevices(devices);
        QTRY_VERIFY_WITH_TIMEOUT(counter.passes() > 0 && !tile, patience::busyMachineMs);
    }
    // `lists` device lists, a few hundred a second as a flooding LAN host causes them; the
    // milliseconds it took.
    qint64 flood(int lists, const std::function<QList<VYXDetail>(int)> &listOf)
    {
        QElapsedTimer clock;
        clock.start();
        for (int n = 0; n < lists; ++n) {
            sendDevices(listOf(n));
            if (n % 10 == 9)
                QTest::qWait(5);
        }
        return clock.elapsed();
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
        // The tests say when the network is live or down: the monitor's own look, once a second,
        // would overrule them on a busy host.
        networkmonitor::NetworkMonitor::getInst()->setPollInterval(std::numeric_limits<int>::max());
        peer = std::make_unique<FakeServicePeer>();
        QVERIFY2(peer->isListening(), "binds the suite's fixed ports: run in a private network namespace");
        peer->setDeviceList(recordsOfThree());
        window = std::make_unique<view::MainWindow>();
        window->resize(1400, 900);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        stack()->setCurrentWidget(page());
        // The service's answer to the window's start requests, before any list of a test.
        QTRY_COMPARE_WITH_TIMEOUT(playerfailover::AppPlayerfailovercontroller::getInst()->getVyxList().size(), 3,
                                  patience::busyMachineMs);
    }

    void cleanupTestCase()
    {
        window.reset();
        peer.reset();
    }

    void ringStartsAtThisPlayer()
    {
        sendPairing(ringOfThree());
        sendDevicesAndWaitForPass(devicesOfThree());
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
        sendDevicesAndWaitForPass(devicesOfThree());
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
            sendDevicesAndWaitForPass(devicesOfThree());
            networkLive();
        }
        QCOMPARE(page()->findChildren<QObject *>().size(), children);
        QCOMPARE(countOf("Form"), forms);
        QCOMPARE(countOf("Line"), lines);
    }

    // A LAN host can change the service's device list hundreds of times a second: the page
    // draws a few passes a second, the last with the latest list, and says so at the bounded
    // rate of the log (one line in full, the rest counted).
    void aFloodOfDeviceListsIsDrawnAFewTimesASecond()
    {
        sendDevicesAndWaitForPass(devicesOfThree());
        PassCounter counter(page(), 3);
        MessageCapture log;
        QElapsedTimer clock;
        clock.start();
        const auto withThird = [](const QString &address) {
            QList<VYXDetail> devices = devicesOfThree();
            devices[2] = device(keyC, address);
            return devices;
        };
        flood(1200, [&](int n) { return withThird(QStringLiteral("10.43.22.%1").arg(n % 250 + 1)); });
        sendDevices(withThird(QStringLiteral("10.43.23.1")));
        QTRY_COMPARE_WITH_TIMEOUT(captions().value(2), "10.43.23.1\n[Operational]", patience::busyMachineMs);
        const qint64 elapsedMs = clock.elapsed();
        qInfo("1201 device lists in %lld ms: %d passes, %lld log lines", elapsedMs, counter.passes(),
              qlonglong(listLines(log).size()));
        // A few a second: at most four.
        QVERIFY2(counter.passes() <= elapsedMs / 250 + 2, qPrintable(QString::number(counter.passes())));
        QVERIFY2(listLines(log).size() <= boundedLines(elapsedMs), qPrintable(listLines(log).join(QLatin1Char('\n'))));
        networkLive();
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
        // A device list without a pairing leaves the drawing as it was, and a flood of them
        // says so at the bounded rate.
        MessageCapture log;
        const qint64 elapsedMs = flood(600, [](int) { return devicesOfThree(); });
        QCOMPARE(countOf("Form"), 1);
        QVERIFY2(listLines(log).size() <= boundedLines(elapsedMs), qPrintable(listLines(log).join(QLatin1Char('\n'))));
    }
};

QTEST_MAIN(TestFailoverPageWindow)
#include "tst_failoverpagewindow.moc"
