// A display-emulation change by software (method 506) that succeeds reboots the
// machine: the watchdog (the simulated one, driven by the real watchdog controller in
// the main thread) is disarmed first, from the WMI worker's thread, and "shutdown -r
// now" runs by name. The shutdown here is a recording stand-in that also notes whether
// the simulated watchdog was still armed when it ran, and exits as the test says.

#include "commandrecord.h"
#include "messagecapture.h"
#include "patience.h"
#include "protocol/metatypes.h"
#include "settings/xmlreadwritecontrollerbase.h"
#include "simdevice.h"
#include "watchdog/watchdogtimercontroller.h"
#include "wmitestbench.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <thread>

using WmiC::WmiController;

namespace {

dataB::XMLReadWriteControllerbase *store()
{
    return dataB::XMLReadWriteControllerbase::Inst();
}

// Puts a shutdown stand-in first on PATH while it exists.
class RecordingShutdown
{
public:
    // Writes an executable shell script named shutdown into a temporary directory and puts that
    // directory first on PATH, so a "shutdown -r now" run by name reaches it. If a QVERIFY fails,
    // the constructor returns before PATH changes, and the destructor writes back the same value.
    explicit RecordingShutdown(int exitCode) : previousPath(qgetenv("PATH"))
    {
        QFile script(dir.filePath(QStringLiteral("shutdown")));
        QVERIFY(script.open(QIODevice::WriteOnly));
        // The script reads wdt.armed from the simulated device's state file at the moment it runs
        // and appends "shutdown <args> armed=<value>" to the command log. It then exits with
        // exitCode, so with 1 the line is still logged but the controller sees the reboot fail.
        script.write(QStringLiteral("#!/bin/sh\n"
                                    "armed=$(sed -n 's/^wdt.armed=//p' \"$VESK_SIM_DIR/state\")\n"
                                    "printf 'shutdown %s armed=%s\\n' \"$*\" \"$armed\" >> \"$VESK_FAKEBIN_LOG\"\n"
                                    "exit %1\n")
                         .arg(exitCode)
                         .toUtf8());
        script.close();
        QVERIFY(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        qputenv("PATH", QFile::encodeName(dir.path()) + ':' + previousPath);
    }
    ~RecordingShutdown() { qputenv("PATH", previousPath); }

private:
    QTemporaryDir dir;
    QByteArray previousPath;
};

// One worker step in a thread of its own, as the WMI worker makes it.
class WorkerStep
{
public:
    explicit WorkerStep(WmiController &wmi)
        : thread([this, &wmi] {
              wmi.invokeWmiCallFromQueue();
              done = true;
          })
    {
    }
    // Leaving the enclosing block waits here. Where no QTRY macro runs first, as in the timeout
    // test, the main thread blocks in join and processes no events meanwhile.
    ~WorkerStep() { thread.join(); }
    bool finished() const { return done; }

private:
    // Declared before thread, so it is already false when the thread started in the initializer
    // can set it; it is atomic because the main thread reads it while the worker writes it.
    std::atomic<bool> done{false};
    std::thread thread;
};

} // namespace

class TestDisplayEmulationReboot : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<SimDevice> sim;
    std::unique_ptr<WmiTestBench> bench;
    std::unique_ptr<WatchDogTimer::WatchDogTimerController> watchdog;

    // After init() armed the watchdog this reads "1"; once the disarm has run it reads "0".
    QString armed() const { return sim->state().value(QStringLiteral("wdt.armed")); }

private Q_SLOTS:
    void initTestCase() { protocol::registerMetaTypes(); }

    void init()
    {
        sim = std::make_unique<SimDevice>();
        WmiC::WmiTiming timing = WmiTestBench::immediate();
        // Every other wait is immediate; this is how long the worker waits for the disarm before
        // rebooting anyway, and the timeout test checks both the 2000 ms elapsed and the log line
        // naming it.
        timing.disarmWait = std::chrono::milliseconds(2000);
        bench = std::make_unique<WmiTestBench>(QList<int>{1, 1, 1, 1, 1, 0}, false, timing);
        // Written to disk and read into the store before the watchdog controller is made;
        // changeOfDisplayEmulation later checks that this file stays byte for byte the same.
        bench->directory().writeAdvancedSettings(1, 60);
        QVERIFY(store()->readXML(XMLFileType::ADVANCED_SETTINGS));
        watchdog = std::make_unique<WatchDogTimer::WatchDogTimerController>(WatchDogTimer::VYX_WDT_DRIVER, nullptr);
        QVERIFY(watchdog->init());
        QCOMPARE(armed(), QStringLiteral("1"));
        WmiController *wmi = &bench->controller();
        // With AutoConnection, a signal emitted on the worker thread reaches the watchdog
        // controller, which lives in the main thread, as a queued call. The disarm and the re-arm
        // run only while the main thread processes events, as QTRY_* macros do while they wait.
        QVERIFY(connect(wmi, SIGNAL(notifyDisable_watchdog_timer(int *, QString, AdvancedSettingsStatus &)),
                        watchdog.get(), SLOT(disable_watchdog_timer(int *, QString, AdvancedSettingsStatus &)),
                        Qt::AutoConnection));
        QVERIFY(connect(wmi, SIGNAL(notifyRestoreWatchdogSetting()), watchdog.get(), SLOT(applyStoredSetting()),
                        Qt::AutoConnection));
        CommandRecord::clear();
    }

    void cleanup()
    {
        bench.reset();
        watchdog.reset();
        sim.reset();
    }

    // Three outcomes. With firmware and reboot both succeeding, the watchdog stays disarmed and
    // the next call is answered with byte 229. If the reboot fails (script exit 1), the watchdog
    // is armed again from the stored setting and calls go through. With firmware exit 2, the
    // shutdown never runs and the watchdog stays armed.
    void changeOfDisplayEmulation_data()
    {
        QTest::addColumn<int>("firmwareExit");
        QTest::addColumn<int>("shutdownExit");
        QTest::addColumn<QStringList>("commands");
        QTest::addColumn<QString>("armedAfter");
        QTest::addColumn<int>("enableWdtAfter"); // the store's value in memory
        QTest::addColumn<int>("nextAnswer");     // byte 0 of the next application call
        QTest::addColumn<QStringList>("lines");

        QTest::newRow("success: watchdog off, then the reboot; later calls refused")
            << 0 << 0 << QStringList{"shutdown -r now armed=0"} << "0" << 0 << 229
            << QStringList{"SUCCESS - Able to execute Display emulation mode by SW call", "Reboot - Now"};
        QTest::newRow("the reboot fails: watchdog armed again, calls go on")
            << 0 << 1 << QStringList{"shutdown -r now armed=0"} << "1" << 1 << 0
            << QStringList{"SUCCESS - Able to execute Display emulation mode by SW call", "Reboot - Now",
                           "Reboot failed: \"shutdown -r now\" failed, exit code [1]. Arming the watchdog with the "
                           "stored setting"};
        QTest::newRow("the firmware refuses: nothing else happens")
            << 2 << 0 << QStringList{} << "1" << 1 << 0
            << QStringList{"Failed - Unable to set the Display Emulation mode by SW call. Error code - [2]"};
    }

    void changeOfDisplayEmulation()
    {
        QFETCH(int, firmwareExit);
        QFETCH(int, shutdownExit);
        QFETCH(QStringList, commands);
        QFETCH(QString, armedAfter);
        QFETCH(int, enableWdtAfter);
        QFETCH(int, nextAnswer);
        QFETCH(QStringList, lines);

        // Snapshot taken before the change, so the comparison afterwards shows the disarm altered
        // only the in-memory enableWdt, never the settings file.
        const QByteArray storedSettings = bench->directory().read(QStringLiteral("Advanced.settings.xml"));
        RecordingShutdown shutdown(shutdownExit);
        WmiController &wmi = bench->controller();
        // Captured by value: the exit code and byte 0 of the output block both carry the row's
        // firmwareExit, for example 2 in the refusing row.
        bench->firmware().answer(SET_DISPLAY_EMULATION_FOR_SWCTRL, [=](const g_wmi_args_t &, wmi_output_t &output) {
            output.bytes[0] = quint8(firmwareExit);
            return static_cast<unsigned char>(firmwareExit);
        });
        MessageCapture log;
        // The fake firmware records this as "506:1", the method id and its first argument.
        wmi.AddWMICallToEnablePersistentMode(WmiC::PRIORITY_URGENT);
        {
            WorkerStep step(wmi);
            // While QTRY waits it processes main-thread events, so the queued disarm can run
            // before the worker's wait for it runs out; the end of the block then joins the
            // thread.
            QTRY_VERIFY_WITH_TIMEOUT(step.finished(), patience::busyMachineMs);
        }
        QCOMPARE(bench->firmware().calls(), QStringList{"506:1"});
        QCOMPARE(CommandRecord::lines(), commands);
        QCOMPARE(armed(), armedAfter);
        QCOMPARE(store()->getAdvanceSettingCopy().enableWdt, enableWdtAfter);
        QCOMPARE(bench->directory().read(QStringLiteral("Advanced.settings.xml")), storedSettings);
        QStringList messages = log.messages();
        messages.removeIf([](const QString &line) {
            return !line.startsWith(QLatin1String("SUCCESS")) && !line.startsWith(QLatin1String("Reboot"))
                   && !line.startsWith(QLatin1String("Failed"));
        });
        QCOMPARE(messages, lines);

        // Created after the reboot step, so only the answer to the next application call is
        // counted.
        QSignalSpy answers(&wmi, &WmiController::notifyWMICallOutput);
        wmi.invokeWMIcallForApplication(g_wmi_args_t{1, 0, 0, 0}, GET_SYSTEM_HDMI_PORT_PROPERTY_ID);
        // Two worker steps must give exactly one notifyWMICallOutput, whose byte 0 is nextAnswer:
        // 229 after a successful reboot, 0 otherwise.
        bench->steps(2);
        QCOMPARE(answers.count(), 1);
        QCOMPARE(int(answers.at(0).at(0).value<wmi_output_t>().bytes[0]), nextAnswer);
        if (nextAnswer != 0)
            QVERIFY(log.contains(QStringLiteral("SW Call 506 is in progress - 1")));
    }

    // No QTRY runs while the worker step is joined, so the queued disarm cannot run. The worker
    // waits the full 2000 ms, reboots anyway, and the script logs armed=1. Only when QTRY_COMPARE
    // later processes events does the pending disarm run and armed() turn to "0". The firmware has
    // no answer of its own here, so it succeeds with a zero block.
    void aMainThreadThatDoesNotAnswerDelaysTheRebootOnlySoLong()
    {
        RecordingShutdown shutdown(0);
        WmiController &wmi = bench->controller();
        MessageCapture log;
        wmi.AddWMICallToDisablePersistentMode(WmiC::PRIORITY_URGENT);
        QElapsedTimer clock;
        clock.start();
        {
            WorkerStep step(wmi); // joined without running the main thread's events
        }
        QVERIFY2(clock.elapsed() >= 2000, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(CommandRecord::lines(), QStringList{"shutdown -r now armed=1"});
        QVERIFY(log.contains(QStringLiteral("Watchdog not disarmed within 2000 ms, rebooting all the same")));
        // The disarm still happens once the main thread gets to it.
        QTRY_COMPARE_WITH_TIMEOUT(armed(), QStringLiteral("0"), patience::busyMachineMs);
    }

    // The change is in progress from the firmware's success until the reboot: a read the
    // worker meets then is refused, and must not be stored as a display of unknown maker.
    void anEdidReadRefusedDuringTheChangeIsReadAgainOnceTheFirmwareAnswers()
    {
        RecordingShutdown shutdown(1); // the reboot fails, the firmware answers again
        WmiController &wmi = bench->controller();
        bench->firmware().answer(GET_EDID_INFO_ON_HDMI_PORT_ID, [](const g_wmi_args_t &, wmi_output_t &output) {
            output.bytes[8] = 0x10; // "DEL"
            output.bytes[9] = 0xAC;
            return static_cast<unsigned char>(0);
        });
        // The EDID value stored at the end comes from here; the manufacturer comes from the
        // firmware's block above.
        wmi.setEdid(PRIMARY, QStringLiteral("1f2e3d"));
        wmi.AddWMICallToEnablePersistentMode(WmiC::PRIORITY_URGENT);
        wmi.invokeWMIcall(g_wmi_args_t{1, 0, 0, 0}, GET_EDID_INFO_ON_HDMI_PORT_ID, WmiC::PRIORITY_URGENT);
        // The main thread disarms the watchdog while the worker waits in the change: one
        // more worker step there meets the read.
        connect(
            &wmi, &WmiController::notifyDisable_watchdog_timer, this, [this] { bench->steps(1); },
            Qt::DirectConnection);
        MessageCapture log;
        {
            // The DirectConnection lambda runs on the worker thread during the change, so its
            // nested step meets the read while 506 is in progress and refuses it.
            WorkerStep step(wmi);
            QTRY_VERIFY_WITH_TIMEOUT(step.finished(), patience::busyMachineMs);
        }
        QVERIFY(log.contains(
            QStringLiteral("EDID read on port [1] refused while the display emulation changes. Reading again later")));
        QVERIFY(bench->directory().read(QStringLiteral("EDID.settings.xml")).isEmpty());

        // The reboot failed, so this step runs the read again. The calls list holds a single 202
        // call, so the refused read never reached the firmware.
        bench->steps(1);
        QCOMPARE(bench->firmware().calls(), (QStringList{"506:1", "202:1"}));
        QVERIFY(store()->readXML(XMLFileType::EDID_SETTINGS));
        const QList<st_edidDetail> stored = store()->getEdidMap();
        QCOMPARE(stored.size(), 1);
        QCOMPARE(stored.first().edid, QByteArray("1f2e3d"));
        QCOMPARE(stored.first().manufacturer, QByteArray("DEL"));
    }
};

QTEST_GUILESS_MAIN(TestDisplayEmulationReboot)
#include "tst_displayemulationreboot.moc"
