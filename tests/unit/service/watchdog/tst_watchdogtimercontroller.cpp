// The watchdog controller with the library manager, against the simulated
// watchdog library and its call log.

#include "messagecapture.h"
#include "patience.h"
#include "programdirectory.h"
#include "settings/xmlreadwritecontrollerbase.h"
#include "simdevice.h"
#include "watchdog/watchdogtimercontroller.h"

#include <QRegularExpression>
#include <QTest>

#include <memory>

using WatchDogTimer::WatchDogTimerController;

namespace {

// One re-arm as the library sees it: the watchdog is acquired, reloaded with the time-out and
// released again, so no handle is held between ticks. The tests compare whole call lists against
// this sequence.
const QStringList rearmStep = {QStringLiteral("AcquireWdt"), QStringLiteral("ReloadAndStartWdt"),
                               QStringLiteral("ReleaseWdt")};

// Picks the records of one library function out of the simulator's log, keeping their order, so a
// test can look at the arguments, results or times of every call to that function.
QList<SimCallRecord> callsOf(const SimDevice &sim, const QString &function)
{
    QList<SimCallRecord> found;
    for (const SimCallRecord &record : sim.calls())
        if (record.function == function)
            found.append(record);
    return found;
}

// The store names every file it touches; these tests look at the watchdog's lines.
const QString storePathLine = QStringLiteral("Path : ");

} // namespace

// Each test builds a WatchDogTimerController on the simulated library and a fresh program
// directory. It drives the controller through init, ticks or setting changes. It then checks the
// simulator's call log and state keys, the settings file, the store's memory and the log.
class TestWatchdogTimerController : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<SimDevice> sim;
    std::unique_ptr<ProgramDirectory> dir;
    // The store is one shared instance, not owned here. init points it at each test's new
    // directory, so settings from one test do not reach the next.
    dataB::XMLReadWriteControllerbase *store = dataB::XMLReadWriteControllerbase::Inst();

    // Writes the advanced settings file with the given enable flag and time-out and loads it into
    // the store, failing the test if it cannot be read. The application path is always /opt/app,
    // which the refusal tests later expect to find unchanged.
    void useSetting(int enabled, int timeout)
    {
        dir->writeAdvancedSettings(enabled, timeout, QStringLiteral("/opt/app"));
        QVERIFY(store->readXML(XMLFileType::ADVANCED_SETTINGS));
    }

    // Time-outs past what a stored file may hold, put in the store's memory directly: the
    // manager clamps whatever it is given.
    void useSettingInMemory(int enabled, int timeout)
    {
        // A file time-out of 300 loads. Only then is the requested value put in memory, where
        // readXML cannot refuse it.
        useSetting(enabled, 300);
        store->setAdvanceSetting(enabled, timeout);
    }

private Q_SLOTS:
    // A new simulator and directory for every test, with the store re-pointed, so call logs,
    // watchdog state and files start empty.
    void init()
    {
        sim = std::make_unique<SimDevice>();
        dir = std::make_unique<ProgramDirectory>();
        store->setProgramDirectory(dir->path());
    }

    // Drops both after each test. Any controller built inside a test is a local and is already
    // destroyed by then.
    void cleanup()
    {
        dir.reset();
        sim.reset();
    }

    void oneRearmStepMakesEachCallInItsOwnAcquisition()
    {
        useSetting(1, 300);
        {
            // Built in an inner scope so its destruction, and the calls it makes, can be checked
            // after the closing brace.
            WatchDogTimerController controller(WatchDogTimer::VYX_WDT_DRIVER, nullptr);
            QVERIFY(controller.init());
            // init opens the device twice and then re-arms once itself, rather than waiting for
            // the first tick.
            QCOMPARE(sim->calledFunctions(),
                     QStringList({QStringLiteral("OpenWdtDevice"), QStringLiteral("OpenWdtDevice")}) + rearmStep);
            // Stored for the capability record, which the main controller writes once.
            QCOMPARE(dataB::XMLReadWriteControllerbase::Inst()->getDrvDependencySetting(), 1);
            // The dependency value is held only in memory; init writes no Dependency.settings.xml.
            QVERIFY(!dir->exists(QStringLiteral("Dependency.settings.xml")));

            sim->clearCalls();
            // Runs the tick by hand instead of waiting 120 s for the timer.
            controller.WdtTickTimerHandler();
            QCOMPARE(sim->calledFunctions(), rearmStep);
            QCOMPARE(callsOf(*sim, QStringLiteral("ReloadAndStartWdt"))
                         .constFirst()
                         .arguments.value(QStringLiteral("seconds")),
                     QStringLiteral("300"));
            // 120000 ms is 300 s times 400 ms: the re-arm comes at 40 % of the time-out.
            QCOMPARE(controller.currentRearmIntervalMs(), 120000);
            // Cleared just before the scope ends, so the list below holds only what the destructor
            // calls.
            sim->clearCalls();
        }
        // On destruction the watchdog is acquired, stopped and released, and the device is closed,
        // leaving the watchdog neither armed nor held.
        QCOMPARE(sim->calledFunctions(), QStringList({QStringLiteral("AcquireWdt"), QStringLiteral("StopWdt"),
                                                      QStringLiteral("ReleaseWdt"), QStringLiteral("CloseWdtDevice")}));
        QCOMPARE(sim->state().value(QStringLiteral("wdt.armed")), QStringLiteral("0"));
        QCOMPARE(sim->state().value(QStringLiteral("wdt.acquired_by")), QStringLiteral("0"));
    }

    // Each row gives the time-out asked for, the time-out the library is programmed with after
    // clamping to 1..65535 s, and the expected re-arm interval of 400 ms per programmed second.
    // For example, 255 s gives 102000 ms, and 70000 s is clamped to 65535 s, which gives 26214000
    // ms.
    void rearmIntervalFollowsTheProgrammedTimeout_data()
    {
        QTest::addColumn<int>("timeout");
        QTest::addColumn<int>("programmed");
        QTest::addColumn<int>("intervalMs");

        QTest::newRow("300 s") << 300 << 300 << 120000;
        QTest::newRow("255 s") << 255 << 255 << 102000;
        QTest::newRow("60 s") << 60 << 60 << 24000;
        QTest::newRow("30 s") << 30 << 30 << 12000;
        // Whole seconds would give 1 s.
        QTest::newRow("4 s") << 4 << 4 << 1600;
        // Whole seconds would give 0 s: a loop without pause.
        QTest::newRow("1 s") << 1 << 1 << 400;
        // 0 and negative time-outs are raised to 1 s, so they re-arm like the 1 s row.
        QTest::newRow("0 s cannot be programmed") << 0 << 1 << 400;
        QTest::newRow("negative") << -5 << 1 << 400;
        QTest::newRow("largest the library takes") << 65535 << 65535 << 26214000;
        // Cut to 16 bits it would have become 4464 s.
        QTest::newRow("beyond 16 bits") << 70000 << 65535 << 26214000;
    }

    void rearmIntervalFollowsTheProgrammedTimeout()
    {
        QFETCH(int, timeout);
        QFETCH(int, programmed);
        QFETCH(int, intervalMs);
        // Goes through memory, since the file cannot hold 0, negative values or values past 65535.
        useSettingInMemory(1, timeout);
        WatchDogTimerController controller(WatchDogTimer::VYX_WDT_DRIVER, nullptr);
        QVERIFY(controller.init());
        QCOMPARE(controller.currentRearmIntervalMs(), intervalMs);
        // A tick lost outright, and the next one still comes before the time-out.
        QVERIFY(2 * qint64(intervalMs) < programmed * 1000LL);
        // The last reload carries the clamped time-out, e.g. 65535 for a request of 70000, and the
        // simulator's programmed time-out agrees with it.
        QCOMPARE(
            callsOf(*sim, QStringLiteral("ReloadAndStartWdt")).constLast().arguments.value(QStringLiteral("seconds")),
            QString::number(programmed));
        QCOMPARE(sim->state().value(QStringLiteral("wdt.timeout")), QString::number(programmed));
    }

    void settingsFromTheApplicationDisarmAndRearm()
    {
        useSetting(1, 60);
        WatchDogTimerController controller(WatchDogTimer::VYX_WDT_DRIVER, nullptr);
        QVERIFY(controller.init());
        QCOMPARE(controller.currentRearmIntervalMs(), 24000);

        // The request's layout: index 0 is the restart flag, index 1 the watchdog enable flag and
        // index 2 the time-out, as the status fields checked below show. This request disables the
        // watchdog.
        int off[3] = {1, 0, 60};
        // 7 is in none of the answers, so any field the controller leaves unset stays visible.
        AdvancedSettingsStatus status{7, 7, 7};
        sim->clearCalls();
        controller.onAdvancedSettingChange(off, QStringLiteral("/opt/player"), status);
        QCOMPARE(status.wdtEnabled, 0); // the state after the change
        QCOMPARE(status.restartEnabled, 1);
        QCOMPARE(status.result, 1);
        // 0 means no re-arm timer runs while the watchdog is disabled.
        QCOMPARE(controller.currentRearmIntervalMs(), 0);
        QVERIFY(sim->calledFunctions().contains(QStringLiteral("StopWdt")));
        QVERIFY(!sim->calledFunctions().contains(QStringLiteral("ReloadAndStartWdt")));
        QCOMPARE(sim->state().value(QStringLiteral("wdt.armed")), QStringLiteral("0"));
        // The change is stored with its time-out and the caller's application path, not the
        // /opt/app loaded at start.
        const QByteArray written = dir->read(QStringLiteral("Advanced.settings.xml"));
        QVERIFY(written.contains("EnableWDT=\"0\""));
        QVERIFY(written.contains("TimeOutValue=\"60\""));
        QVERIFY(written.contains("ApplicationPath=\"/opt/player\""));

        sim->clearCalls();
        // 300 ms with no calls at all: nothing ticks or re-arms once the watchdog is disabled.
        QTest::qWait(300);
        QVERIFY(sim->calls().isEmpty());

        // Re-enabling with 120 s arms at once and restarts the timer at 120 × 400 = 48000 ms.
        int on[3] = {0, 1, 120};
        controller.onAdvancedSettingChange(on, QStringLiteral("/opt/player"), status);
        QCOMPARE(status.wdtEnabled, 1);
        QCOMPARE(status.restartEnabled, 0);
        QCOMPARE(controller.currentRearmIntervalMs(), 48000);
        QCOMPARE(sim->state().value(QStringLiteral("wdt.armed")), QStringLiteral("1"));
        QCOMPARE(sim->state().value(QStringLiteral("wdt.timeout")), QStringLiteral("120"));
        const QByteArray rewritten = dir->read(QStringLiteral("Advanced.settings.xml"));
        QVERIFY(rewritten.contains("EnableWDT=\"1\""));
        QVERIFY(rewritten.contains("TimeOutValue=\"120\""));
    }

    // A change the file cannot take is not run either: the watchdog, memory and the file
    // keep the stored setting, the answer says not stored, and the log says so.
    void changeThatCannotBeStoredIsNotTaken()
    {
        useSetting(1, 300);
        WatchDogTimerController controller(WatchDogTimer::VYX_WDT_DRIVER, nullptr);
        QVERIFY(controller.init());
        // Kept to show that the failed change leaves the file byte for byte as it was.
        const QByteArray fileBefore = dir->read(QStringLiteral("Advanced.settings.xml"));
        // Without its schema the store writes no advanced settings.
        dir->remove(QStringLiteral("config/advanced-settings-schema-definition.xsd"));

        int off[3] = {1, 0, 60};
        AdvancedSettingsStatus status{7, 7, 7};
        MessageCapture log;
        sim->clearCalls();
        controller.onAdvancedSettingChange(off, QStringLiteral("/opt/player"), status);
        // result 0 means not stored. wdtEnabled still reports the kept, armed state, not the
        // requested 0.
        QCOMPARE(status.result, 0);
        QCOMPARE(status.wdtEnabled, 1);
        QCOMPARE(status.restartEnabled, 1);
        QCOMPARE(sim->state().value(QStringLiteral("wdt.armed")), QStringLiteral("1"));
        QCOMPARE(sim->state().value(QStringLiteral("wdt.timeout")), QStringLiteral("300"));
        QVERIFY(!sim->calledFunctions().contains(QStringLiteral("StopWdt")));
        QCOMPARE(controller.currentRearmIntervalMs(), 120000);
        QCOMPARE(dir->read(QStringLiteral("Advanced.settings.xml")), fileBefore);
        // Memory keeps 1 and 300, and the application path stays /opt/app instead of the requested
        // one.
        const dataB::AdvancedSettingValues kept = store->getAdvanceSettingCopy();
        QCOMPARE(kept.enableWdt, 1);
        QCOMPARE(kept.timeout, 300);
        QCOMPARE(store->getAppPath(), QStringLiteral("/opt/app"));
        QVERIFY(log.messages(QtCriticalMsg)
                    .contains(QStringLiteral(
                        "Advanced Setting change not stored: the watchdog keeps WdtEnabled 1 timeoutvalue 300")));
    }

    // A time-out from the socket that the settings file could not hold is refused, as one in
    // the file is: the watchdog, memory and the file keep the stored setting, the answer
    // says not taken, and the log says why. The ends of the range are taken.
    void timeoutsOutOfRangeAreRefused_data()
    {
        QTest::addColumn<bool>("disable"); // the disable request, else the change
        QTest::addColumn<int>("timeout");
        QTest::addColumn<bool>("taken");

        // 1 and 65535 are the ends of the range and are taken. 0, negative values and anything
        // from 65536 up are refused, for both requests.
        QTest::newRow("change, 0 s") << false << 0 << false;
        QTest::newRow("change, negative") << false << -1 << false;
        QTest::newRow("change, 65536 s") << false << 65536 << false;
        QTest::newRow("change, largest integer") << false << 2147483647 << false;
        QTest::newRow("change, 1 s") << false << 1 << true;
        QTest::newRow("change, 65535 s") << false << 65535 << true;
        QTest::newRow("disable, largest integer") << true << 2147483647 << false;
        QTest::newRow("disable, 0 s") << true << 0 << false;
        QTest::newRow("disable, 65535 s") << true << 65535 << true;
    }

    void timeoutsOutOfRangeAreRefused()
    {
        QFETCH(bool, disable);
        QFETCH(int, timeout);
        QFETCH(bool, taken);
        useSetting(1, 300);
        WatchDogTimerController controller(WatchDogTimer::VYX_WDT_DRIVER, nullptr);
        QVERIFY(controller.init());
        const QByteArray fileBefore = dir->read(QStringLiteral("Advanced.settings.xml"));

        // Index 1 is 0, so a taken change disables the watchdog. A taken request of either kind
        // therefore leaves it disarmed, and a refused one leaves it armed.
        int setting[3] = {1, 0, timeout};
        AdvancedSettingsStatus status{7, 7, 7};
        MessageCapture log;
        if (disable)
            controller.disable_watchdog_timer(setting, QStringLiteral("/home/mallory"), status);
        else
            controller.onAdvancedSettingChange(setting, QStringLiteral("/home/mallory"), status);
        // Built from the request's name and the refused value, so the match also checks that the
        // number is reported.
        const QString refusal = QStringLiteral("%1 refused: time-out %2 s out of range 1-65535 s, the watchdog keeps "
                                               "its setting")
                                    .arg(disable ? QStringLiteral("Disable watchdog timer")
                                                 : QStringLiteral("Advanced Setting change"))
                                    .arg(timeout);
        // The warning must appear exactly when the request is refused.
        QCOMPARE(log.messages(QtWarningMsg).contains(refusal), !taken);
        QCOMPARE(sim->state().value(QStringLiteral("wdt.armed")), taken ? QStringLiteral("0") : QStringLiteral("1"));
        // A taken request has changed the setting, so the checks below, which show that nothing
        // changed, apply only to refusals.
        if (taken)
            return;
        QCOMPARE(sim->state().value(QStringLiteral("wdt.timeout")), QStringLiteral("300"));
        QCOMPARE(controller.currentRearmIntervalMs(), 120000);
        QCOMPARE(dir->read(QStringLiteral("Advanced.settings.xml")), fileBefore);
        QCOMPARE(store->getAdvanceSettingCopy().timeout, 300);
        QCOMPARE(store->getAppPath(), QStringLiteral("/opt/app"));
        // The status is checked only for the change request, whose answer reports the kept state:
        // enabled, restart 1, not stored.
        if (!disable) {
            QCOMPARE(status.result, 0);
            QCOMPARE(status.wdtEnabled, 1);
            QCOMPARE(status.restartEnabled, 1);
        }
    }

    void disarmingLeavesTheSettingsAlone()
    {
        useSetting(1, 300);
        WatchDogTimerController controller(WatchDogTimer::VYX_WDT_DRIVER, nullptr);
        QVERIFY(controller.init());
        const QByteArray fileBefore = dir->read(QStringLiteral("Advanced.settings.xml"));

        int setting[3] = {1, 1, 300};
        AdvancedSettingsStatus status{7, 7, 7};
        MessageCapture log;
        // Disabling stops the watchdog now but stores nothing: the status keeps its 7s, and the
        // file and memory keep enable 1.
        controller.disable_watchdog_timer(setting, QStringLiteral("/opt/player"), status);
        QCOMPARE(status.wdtEnabled, 7);
        QCOMPARE(status.restartEnabled, 7);
        QCOMPARE(status.result, 7);
        QCOMPARE(controller.currentRearmIntervalMs(), 0);
        QCOMPARE(sim->state().value(QStringLiteral("wdt.armed")), QStringLiteral("0"));
        QCOMPARE(sim->state().value(QStringLiteral("wdt.stopped")), QStringLiteral("1"));
        QCOMPARE(dir->read(QStringLiteral("Advanced.settings.xml")), fileBefore);
        QCOMPARE(store->getAdvanceSettingCopy().enableWdt, 1);
        // Exactly these two lines are logged, carrying the request's values.
        QCOMPARE(log.messages(),
                 QStringList({QStringLiteral("Disable watchdog timer immediately WdtEnabled 1 timeoutvalue 300"),
                              QStringLiteral("Status of Advance Setting [1] WDT Enable [1] ShowStartUp[1]")}));
    }

    void rearmsBeforeTheWatchdogRunsOut()
    {
        // Re-armed every 1.2 s, before the 3 s run out: never sooner, and at that pace however
        // late a busy machine runs a timer now and then. How late the re-arms come on an idle
        // machine is for bench/responsiveness to measure.
        useSetting(1, 3);
        WatchDogTimerController controller(WatchDogTimer::VYX_WDT_DRIVER, nullptr);
        QVERIFY(controller.init());
        // 3 s × 400 ms = 1200 ms.
        QCOMPARE(controller.currentRearmIntervalMs(), 1200);
        // Four reloads, counting the one from init, give three gaps to check.
        QTRY_VERIFY_WITH_TIMEOUT(callsOf(*sim, QStringLiteral("ReloadAndStartWdt")).size() >= 4,
                                 patience::busyMachineMs);
        const QList<SimCallRecord> reloads = callsOf(*sim, QStringLiteral("ReloadAndStartWdt"));
        for (int i = 1; i < reloads.size(); ++i) {
            const qint64 gapMs = (reloads.at(i).monotonicNs - reloads.at(i - 1).monotonicNs) / 1000000;
            // Qt's default coarse timers may fire up to 5 % early, so 1140 ms, which is 95 % of
            // 1200, is the shortest gap allowed.
            QVERIFY2(gapMs >= 1140, qPrintable(QString::number(gapMs)));
        }
        // The mean over all gaps must stay under the 3 s time-out, even when single gaps stretch
        // on a busy machine.
        const qint64 meanGapMs = (reloads.constLast().monotonicNs - reloads.constFirst().monotonicNs) / 1000000
                                 / (reloads.size() - 1);
        QVERIFY2(meanGapMs < 3000, qPrintable(QString::number(meanGapMs)));
    }

    void libraryFailures_data()
    {
        QTest::addColumn<QStringList>("force"); // vesk-simctl force arguments
        QTest::addColumn<bool>("driver");
        QTest::addColumn<int>("rearmMs"); // when the next re-arm comes; 0: none
        QTest::addColumn<QString>("armed");

        // A device that will not open makes init fail: no timer runs and the watchdog stays
        // disarmed.
        QTest::newRow("device does not open") << QStringList{"OpenWdtDevice", "0"} << false << 0 << "0";
        // Not armed: tried again a second later.
        QTest::newRow("acquiring fails once") << QStringList{"AcquireWdt", "0", "1"} << true << 1000 << "0";
        QTest::newRow("acquired without a handle") << QStringList{"AcquireWdt", "1", "1"} << true << 1000 << "0";
        QTest::newRow("re-arm refused") << QStringList{"ReloadAndStartWdt", "0"} << true << 1000 << "0";
        // Armed: the status is not what tells.
        QTest::newRow("status unreadable") << QStringList{"GetWdtStatus", "0"} << true << 120000 << "1";
        // The handle is kept and used again.
        QTest::newRow("release fails once") << QStringList{"ReleaseWdt", "0", "1"} << true << 120000 << "1";
    }

    void libraryFailures()
    {
        QFETCH(QStringList, force);
        QFETCH(bool, driver);
        QFETCH(int, rearmMs);
        QFETCH(QString, armed);
        useSetting(1, 300);
        // The fault is forced before the controller exists, so init's own first re-arm meets it.
        QCOMPARE(sim->simctl(QStringList{QStringLiteral("force")} + force), 0);
        MessageCapture log;
        WatchDogTimerController controller(WatchDogTimer::VYX_WDT_DRIVER, nullptr);
        QCOMPARE(controller.init(), driver);
        // 1000 ms after a failed re-arm, 120000 ms (300 s × 400) after a good one, and 0 with no
        // driver.
        QCOMPARE(controller.currentRearmIntervalMs(), rearmMs);
        QCOMPARE(sim->state().value(QStringLiteral("wdt.armed")), armed);
        if (!driver) {
            // Both failed opens are logged, then the driver is reported absent. The store's file
            // path lines are left out of the comparison.
            QCOMPARE(log.messagesWithout(storePathLine),
                     QStringList({QStringLiteral("Unable to open WDT device"),
                                  QStringLiteral("Unable to open WDT device"), QStringLiteral("Driver Not Present")}));
            // With no driver the stored dependency value is 0, against 1 when the device opens.
            QCOMPARE(dataB::XMLReadWriteControllerbase::Inst()->getDrvDependencySetting(), 0);
        }
        // The library never sees a null handle.
        for (const SimCallRecord &call : sim->calls())
            QVERIFY2(call.arguments.value(QStringLiteral("handle")) != QLatin1String("null"),
                     qPrintable(call.function));
    }

    // A re-arm the library refuses (as it does while another process holds the watchdog) is
    // logged and tried again within a second, as often as it takes; then the ticks go on at
    // their period. The re-arm timer never stops while the watchdog is to be armed.
    void aFailedRearmIsLoggedAndTriedAgain_data()
    {
        QTest::addColumn<QStringList>("force"); // vesk-simctl force arguments
        QTest::addColumn<int>("failures");
        QTest::newRow("AcquireWdt refused once") << QStringList{"AcquireWdt", "0", "1"} << 1;
        QTest::newRow("AcquireWdt refused three times") << QStringList{"AcquireWdt", "0", "3"} << 3;
        QTest::newRow("ReloadAndStartWdt refused once") << QStringList{"ReloadAndStartWdt", "0", "1"} << 1;
        QTest::newRow("acquired without a handle") << QStringList{"AcquireWdt", "1", "1"} << 1;
    }

    void aFailedRearmIsLoggedAndTriedAgain()
    {
        QFETCH(QStringList, force);
        QFETCH(int, failures);
        // 30 s gives a 12000 ms period, so recovery shows as the interval going back from 1000 to
        // 12000.
        useSetting(1, 30);
        WatchDogTimerController controller(WatchDogTimer::VYX_WDT_DRIVER, nullptr);
        QVERIFY(controller.init());
        QCOMPARE(controller.currentRearmIntervalMs(), 12000);
        MessageCapture log;
        // Forced after init, so only the tick and its retries meet the refusal.
        QCOMPARE(sim->simctl(QStringList{QStringLiteral("force")} + force), 0);
        sim->clearCalls();

        controller.WdtTickTimerHandler(); // the tick, as the timer runs it
        // A failed tick switches the timer to a 1 s retry straight away.
        QCOMPARE(controller.currentRearmIntervalMs(), 1000);
        // Back at 12000 ms means a retry succeeded and the normal period resumed.
        QTRY_COMPARE_WITH_TIMEOUT(controller.currentRearmIntervalMs(), 12000, patience::busyMachineMs);

        const QStringList failed = log.messages(QtCriticalMsg);
        // One critical line per failure, numbered 1, 2, 3 in order, each giving the 30 s time-out
        // and the 1000 ms retry.
        QCOMPARE(failed.size(), failures);
        static const QRegularExpression failure(QStringLiteral(
            "^Watchdog re-arm failed \\((\\d+) in a row, the last one \\d+ ms ago, time-out 30 s\\): trying again in "
            "1000 ms$"));
        for (int i = 0; i < failures; ++i) {
            const QRegularExpressionMatch match = failure.match(failed.at(i));
            QVERIFY2(match.hasMatch(), qPrintable(failed.at(i)));
            QCOMPARE(match.captured(1).toInt(), i + 1);
        }
        // Recovery is logged once, with the count of failed tries.
        QVERIFY(
            log.messages(QtInfoMsg).contains(QStringLiteral("Watchdog re-armed after %1 failed tries").arg(failures)));
        const QList<SimCallRecord> reloads = callsOf(*sim, QStringLiteral("ReloadAndStartWdt"));
        QVERIFY(!reloads.isEmpty());
        // The last reload succeeded and carried the full 30 s time-out.
        QCOMPARE(reloads.constLast().result, 1);
        QCOMPARE(reloads.constLast().arguments.value(QStringLiteral("seconds")), QStringLiteral("30"));
        QCOMPARE(sim->state().value(QStringLiteral("wdt.armed")), QStringLiteral("1"));
    }

    // A refusal that lasts: the first failures are logged in full, the rest counted, and the
    // re-arm comes as soon as the watchdog is free again.
    void aLastingRefusalIsCountedNotLoggedEachTime()
    {
        useSetting(1, 30);
        WatchDogTimerController controller(WatchDogTimer::VYX_WDT_DRIVER, nullptr);
        QVERIFY(controller.init());
        MessageCapture log;
        // Forced with no count, the refusal goes on until it is switched off below.
        QCOMPARE(sim->simctl({QStringLiteral("force"), QStringLiteral("AcquireWdt"), QStringLiteral("0")}), 0);
        controller.WdtTickTimerHandler();
        // Six acquisitions: one from init, one from the tick, and at least four retries a second
        // apart.
        QTRY_VERIFY_WITH_TIMEOUT(callsOf(*sim, QStringLiteral("AcquireWdt")).size() >= 6, patience::busyMachineMs);
        QCOMPARE(controller.currentRearmIntervalMs(), 1000);
        // Only the first three failures are logged as critical; the later ones are counted.
        QCOMPARE(log.messages(QtCriticalMsg).size(), 3);

        // Lifting the refusal lets the next retry re-arm, and the period returns to 12000 ms.
        QCOMPARE(sim->simctl({QStringLiteral("force"), QStringLiteral("AcquireWdt"), QStringLiteral("off")}), 0);
        QTRY_COMPARE_WITH_TIMEOUT(controller.currentRearmIntervalMs(), 12000, patience::busyMachineMs);
        QCOMPARE(log.messages(QtCriticalMsg).size(), 3);
        // The failures left out are reported in one warning, not one per retry.
        const QStringList counted = log.messages(QtWarningMsg).filter(QStringLiteral("Left out "));
        QCOMPARE(counted.size(), 1);
        QVERIFY2(counted.first().contains(QStringLiteral(" more failed re-arms of the watchdog in the last ")),
                 qPrintable(counted.first()));
        QCOMPARE(sim->state().value(QStringLiteral("wdt.armed")), QStringLiteral("1"));
    }
};

// Runs the tests with a QCoreApplication, whose event loop drives the controller's timers during
// qWait and the QTRY macros.
QTEST_GUILESS_MAIN(TestWatchdogTimerController)
#include "tst_watchdogtimercontroller.moc"
