// The embedded controller's watchdog through the Linux watchdog device, on a fake
// watchdog class tree with a device that behaves like the kernel's. No test here can
// reach a real watchdog: the tree replaces the sysfs and /dev roots.

#include "fakewatchdogtree.h"
#include "messagecapture.h"
#include "patience.h"
#include "programdirectory.h"
#include "settings/xmlreadwritecontrollerbase.h"
#include "watchdog/veskecmgrlinux.h"
#include "watchdog/watchdogdevice.h"
#include "watchdog/watchdogtimercontroller.h"

#include <QTest>

#include <algorithm>

#include <fcntl.h>
#include <memory>

using WatchDogTimer::WatchDogTimerController;

namespace {

// Runs the Linux watchdog manager and its timer controller against a fake device tree. The tests
// check how a device is picked by the identity it reports, how sysfs attributes are read, and how
// time-outs are clamped to 1 to 255 s and turned into re-arm intervals. They also cover stopping
// and busy devices. Each test gets a fresh tree and program directory from init() and stores its
// settings through useSetting(); the controller's init() then opens, programs and closes the
// device. The re-arm interval checked throughout is 40% of the time-out in milliseconds: 100 s
// gives 40000 ms.
const QByteArray ecIdentity = "IT5125 WDT";
// Captured messages holding this text are left out of the comparisons, so the store's own path
// lines never decide a test.
const QString storePathLine = QStringLiteral("Path : ");

} // namespace

class TestVeskEcMgrLinux : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<FakeWatchdogTree> tree;
    std::unique_ptr<ProgramDirectory> dir;
    // A single shared instance that outlives every test; init() points it at each test's new
    // directory before any setting is read.
    dataB::XMLReadWriteControllerbase *store = dataB::XMLReadWriteControllerbase::Inst();

    // The file and the in-memory setting can differ: a request of 300 s is stored as 300, and -1
    // is stored as 1, while the memory keeps -1.
    void useSetting(int enabled, int timeout)
    {
        // A stored file holds 1 to 65535 s; the device's own range is tested past that, as the
        // application's change request can bring it into the store's memory.
        dir->writeAdvancedSettings(enabled, std::clamp(timeout, 1, 65535));
        QVERIFY(store->readXML(XMLFileType::ADVANCED_SETTINGS));
        // The unclamped value set here is what the controller reads, so out-of-range time-outs
        // reach the device code.
        store->setAdvanceSetting(enabled, timeout);
    }

    // Yields nullptr when init() fails, so the caller's QVERIFY stops the test instead of
    // dereferencing a controller that never armed.
    std::unique_ptr<WatchDogTimerController> armedController(int timeout)
    {
        useSetting(1, timeout);
        auto controller = std::make_unique<WatchDogTimerController>(WatchDogTimer::VESK_EC_DRIVER, nullptr);
        if (!controller->init())
            return nullptr;
        return controller;
    }

private Q_SLOTS:
    // Qt calls this before every test function, so no device state or stored setting carries over
    // between tests.
    void init()
    {
        tree = std::make_unique<FakeWatchdogTree>();
        dir = std::make_unique<ProgramDirectory>();
        store->setProgramDirectory(dir->path());
    }

    void cleanup()
    {
        dir.reset();
        tree.reset();
    }

    void sysfsAttributes_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("readable");
        QTest::addColumn<QByteArray>("text");

        QTest::newRow("line end") << QByteArray("active\n") << true << QByteArray("active");
        QTest::newRow("no line end keeps its last character") << QByteArray("active") << true << QByteArray("active");
        QTest::newRow("first line only") << QByteArray("12\n34\n") << true << QByteArray("12");
        QTest::newRow("empty line") << QByteArray("\n") << true << QByteArray("");
        QTest::newRow("empty file") << QByteArray("") << false << QByteArray();
        // A 200-character line comes back as its first 127 characters.
        QTest::newRow("long line cut to 127") << QByteArray(200, 'x') + '\n' << true << QByteArray(127, 'x');
    }

    void sysfsAttributes()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, readable);
        QFETCH(QByteArray, text);
        tree->addDevice(QStringLiteral("watchdog0"), ecIdentity);
        tree->pinAttribute(QStringLiteral("watchdog0"), QStringLiteral("probe"), content);
        const std::optional<std::string> read = EcLinux::sysfs_read_attr(
            QFile::encodeName(tree->sysfsDirectory(QStringLiteral("watchdog0"))).constData(), "probe");
        QCOMPARE(read.has_value(), readable);
        if (readable)
            QCOMPARE(QByteArray::fromStdString(*read), text);
        // An attribute file that does not exist gives no value, the same as an empty file.
        QVERIFY(!EcLinux::sysfs_read_attr(
            QFile::encodeName(tree->sysfsDirectory(QStringLiteral("watchdog0"))).constData(), "absent"));
    }

    // Both watchdog0 and watchdog1 report ecIdentity and watchdog1 sorts later, so only it is
    // programmed. watchdog2 reports another identity and is never touched.
    void theAlphabeticallyLastMatchingDeviceIsUsed()
    {
        tree->addDevice(QStringLiteral("watchdog1"), ecIdentity);
        tree->addDevice(QStringLiteral("watchdog0"), ecIdentity);
        tree->addDevice(QStringLiteral("watchdog2"), "iTCO_wdt");
        auto controller = armedController(100);
        QVERIFY(controller);
        QCOMPARE(tree->device(QStringLiteral("watchdog1")).programmedTimeouts, QList<int>{100});
        QVERIFY(tree->device(QStringLiteral("watchdog0")).programmedTimeouts.isEmpty());
        QVERIFY(!tree->device(QStringLiteral("watchdog0")).active);
        QVERIFY(!tree->device(QStringLiteral("watchdog2")).active);
        // 100 s × 400 = 40000 ms.
        QCOMPARE(controller->currentRearmIntervalMs(), 40000);
    }

    void noMatchingDeviceMeansNoDriver()
    {
        tree->addDevice(QStringLiteral("watchdog0"), "iTCO_wdt");
        MessageCapture log;
        useSetting(1, 100);
        WatchDogTimerController controller(WatchDogTimer::VESK_EC_DRIVER, nullptr);
        QVERIFY(!controller.init());
        QCOMPARE(log.messagesWithout(storePathLine),
                 QStringList({QStringLiteral("WDT Driver Error"), QStringLiteral("Driver Not Present")}));
        // Stored for the capability record, which the main controller writes once.
        QCOMPARE(dataB::XMLReadWriteControllerbase::Inst()->getDrvDependencySetting(), 0);
        QVERIFY(!tree->device(QStringLiteral("watchdog0")).active);

        // The manager is built on its own, without the controller, to show that starting fails
        // before any device is opened.
        VeskEcMgrLinux manager(nullptr);
        log.clear();
        QVERIFY(!manager.ConfigureWatchDogTimer());
        QCOMPARE(log.messages(), QStringList({QStringLiteral("Start the WDT"), QStringLiteral("Get fd errno -1")}));
        QVERIFY(!manager.GetHwWdtEnabled());
        QVERIFY(!tree->device(QStringLiteral("watchdog0")).active);
    }

    void timeoutsAreClampedToTheDeviceRange_data()
    {
        QTest::addColumn<int>("requested");
        QTest::addColumn<int>("programmed");
        QTest::addColumn<int>("intervalMs");

        // 300 s is cut to the device's 255 s ceiling; 255 × 400 = 102000 ms.
        QTest::newRow("300 s") << 300 << 255 << 102000;
        QTest::newRow("255 s") << 255 << 255 << 102000;
        QTest::newRow("10 s") << 10 << 10 << 4000;
        // Zero and negative requests are raised to 1 s, which re-arms every 400 ms.
        QTest::newRow("0 s") << 0 << 1 << 400;
        QTest::newRow("negative") << -1 << 1 << 400;
        // Taken as 8 bits it would have been 64 s.
        QTest::newRow("320 s") << 320 << 255 << 102000;
    }

    void timeoutsAreClampedToTheDeviceRange()
    {
        QFETCH(int, requested);
        QFETCH(int, programmed);
        QFETCH(int, intervalMs);
        tree->addDevice(QStringLiteral("watchdog0"), ecIdentity);
        auto controller = armedController(requested);
        QVERIFY(controller);
        QCOMPARE(tree->device(QStringLiteral("watchdog0")).programmedTimeouts, QList<int>{programmed});
        QCOMPARE(controller->currentRearmIntervalMs(), intervalMs);
        QVERIFY(tree->device(QStringLiteral("watchdog0")).active);
    }

    void remainingTimeGivesTheRearmPeriod()
    {
        tree->addDevice(QStringLiteral("watchdog0"), ecIdentity);
        auto controller = armedController(100);
        QVERIFY(controller);
        QCOMPARE(controller->currentRearmIntervalMs(), 40000);

        // While a remaining time can be read, the interval follows it rather than the stored
        // time-out: 37 × 400 = 14800 ms.
        tree->pinAttribute(QStringLiteral("watchdog0"), QStringLiteral("timeleft"), "37\n");
        controller->WdtTickTimerHandler();
        QCOMPARE(controller->currentRearmIntervalMs(), 14800);

        // A driver without "timeleft", or one that reads 0: the stored time-out, not a 0 ms loop.
        tree->pinAttribute(QStringLiteral("watchdog0"), QStringLiteral("timeleft"), QByteArray());
        controller->WdtTickTimerHandler();
        QCOMPARE(controller->currentRearmIntervalMs(), 40000);
        tree->pinAttribute(QStringLiteral("watchdog0"), QStringLiteral("timeleft"), "0\n");
        controller->WdtTickTimerHandler();
        QCOMPARE(controller->currentRearmIntervalMs(), 40000);

        // Not "active": no remaining time, re-armed as for the shortest time-out.
        tree->pinAttribute(QStringLiteral("watchdog0"), QStringLiteral("state"), "inactive\n");
        controller->WdtTickTimerHandler();
        QCOMPARE(controller->currentRearmIntervalMs(), 400);
        // One programming at arm time plus one for each of the four ticks above: the time-out is
        // written again on every tick.
        QCOMPARE(tree->device(QStringLiteral("watchdog0")).programmedTimeouts.size(), 5);
    }

    void stoppingWritesTheMagicCharacter()
    {
        tree->addDevice(QStringLiteral("watchdog0"), ecIdentity);
        auto controller = armedController(60);
        QVERIFY(controller);
        FakeWatchdogTree::Device &device = tree->device(QStringLiteral("watchdog0"));
        // Closing after a time-out change leaves it running, as the kernel does.
        QVERIFY(device.active);
        // The controller closes the device once it is programmed, so another open later in the
        // test can succeed.
        QVERIFY(!device.open);

        MessageCapture log;
        // Only the middle value changes between the off and on requests, and status.wdtEnabled
        // follows it.
        int off[3] = {1, 0, 60};
        AdvancedSettingsStatus status;
        controller->onAdvancedSettingChange(off, QString(), status);
        QVERIFY(!device.active);
        QCOMPARE(device.stops, 1);
        QCOMPARE(status.wdtEnabled, 0);
        // An interval of 0 means no re-arm is scheduled while the watchdog is off.
        QCOMPARE(controller->currentRearmIntervalMs(), 0);
        const QStringList lines = log.messagesWithout(storePathLine);
        QVERIFY(lines.contains(QStringLiteral("Stopping the WDT")));
        QVERIFY(lines.contains(QStringLiteral("StopWDT Success")));
        QVERIFY(lines.contains(QStringLiteral("WDT Stopped successful.")));

        int on[3] = {1, 1, 60};
        controller->onAdvancedSettingChange(on, QString(), status);
        QCOMPARE(status.wdtEnabled, 1);
        QVERIFY(device.active);
        log.clear();
        // Destroying the controller stops an armed device a second time, which raises the stop
        // count to 2.
        controller.reset();
        QVERIFY(!device.active);
        QCOMPARE(device.stops, 2);
        QCOMPARE(log.messages(),
                 QStringList({QStringLiteral("StopWDT Success"), QStringLiteral("Successfully stopped the WDT")}));
    }

    // Another process holds the device open: the re-arm fails, is logged and tried again
    // until the device is free, without a new setting.
    void aBusyDeviceIsTriedAgainUntilItIsFree()
    {
        tree->addDevice(QStringLiteral("watchdog0"), ecIdentity);
        auto controller = armedController(60);
        QVERIFY(controller);
        const QByteArray node = QFile::encodeName(tree->devicePath(QStringLiteral("watchdog0")));
        // Another process holds the device open.
        const int held = tree->open(node.constData(), O_RDWR);
        QVERIFY(held >= 0);
        QCOMPARE(tree->open(node.constData(), O_RDWR), -1);
        QCOMPARE(errno, EBUSY);

        MessageCapture log;
        controller->WdtTickTimerHandler();
        const QStringList lines = log.messages();
        QCOMPARE(lines.mid(0, 2), QStringList({QStringLiteral("Start the WDT"), QStringLiteral("Get fd errno -1")}));
        const QStringList failed = log.messages(QtCriticalMsg).filter(QStringLiteral("Watchdog re-arm failed"));
        QCOMPARE(failed.size(), 1);
        QVERIFY2(failed.constFirst().startsWith(QStringLiteral("Watchdog re-arm failed (1 in a row, ")),
                 qPrintable(failed.constFirst()));
        // After a failed re-arm, the next attempt comes in 1000 ms, not at 40% of the time-out.
        QCOMPARE(controller->currentRearmIntervalMs(), 1000);

        QCOMPARE(tree->close(held), 0);
        // The retry timer fires while QTRY waits and processes events. Once the device is free,
        // the 60 s time-out gives 60 × 400 = 24000 ms.
        QTRY_COMPARE_WITH_TIMEOUT(controller->currentRearmIntervalMs(), 24000, patience::busyMachineMs);
        QVERIFY(log.messages().contains(QStringLiteral("Watchdog re-armed after 1 failed tries")));
        // One programming from arming and one from the successful retry; the failed attempt never
        // reached the device.
        QCOMPARE(tree->device(QStringLiteral("watchdog0")).programmedTimeouts, QList<int>({60, 60}));
    }
};

QTEST_GUILESS_MAIN(TestVeskEcMgrLinux)
#include "tst_veskecmgrlinux.moc"
