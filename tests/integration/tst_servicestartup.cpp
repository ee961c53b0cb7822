// The service as a process on the simulated firmware: platform detection, the
// watchdog armed and re-armed, and the two early ends of the start-up.

#include "patience.h"
#include "serviceprocess.h"
#include "simdevice.h"

#include <QDomDocument>
#include <QFile>
#include <QTest>

#include <sys/stat.h>

namespace {

// Lines starting with this prefix carry a file path under the test's program directory, which
// differs per run, so comparisons drop them.
const QString storePathLine = QStringLiteral("Path : ");
// Logged last when the platform check fails, just before the service ends on its own.
const QString notSupportedLine = QStringLiteral("**********This platform is not supported**************");
const QString checkingLine = QStringLiteral(
    "Wmi method is not null. Checking Platform Capability with Board ID object is not NULL.");

// The main thread's lines, without the store's file names.
QStringList serviceLines(const ServiceProcess &service)
{
    QStringList messages = service.mainThreadMessages();
    messages.removeIf([](const QString &message) { return message.startsWith(storePathLine); });
    return messages;
}

// The capability file's attributes in a fixed order.
QString capabilities(const ServiceProcess &service)
{
    QDomDocument document;
    // If the file is missing or unreadable, setContent fails and the root is null, so attribute
    // returns the "-" default for every name.
    document.setContent(service.programDirectory().read(QStringLiteral("Dependency.settings.xml")));
    const QDomElement root = document.documentElement();
    QStringList values;
    // This list fixes the order of the seven values. For example, "1 1 1 1 1 1 0" means every
    // capability except AlwaysWDT.
    for (const char *name : {"PlatformCapable", "DriverPresent", "PlayerFailoverCapability", "IsHardwareLEDSupports",
                             "ServerMonitorCapability", "AdvancedSettingCapability", "AlwaysWDT"})
        values.append(root.attribute(QLatin1String(name), QStringLiteral("-")));
    return values.join(QLatin1Char(' '));
}

} // namespace

class TestServiceStartup : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void supportedPlatformKeepsTheWatchdogArmed()
    {
        SimDevice sim;
        ServiceProcess service(sim);
        ProgramDirectory &dir = service.programDirectory();
        dir.writeAdvancedSettings(1, 2);
        // The script's output is logged after "Firewall ", giving the "Firewall rules loaded" line
        // below. chmod 0755 makes the script executable, and chmod returns 0 on success.
        dir.write(QStringLiteral("firewall.sh"), "#!/bin/sh\necho rules loaded\n");
        QCOMPARE(::chmod(QFile::encodeName(dir.filePath(QStringLiteral("firewall.sh"))).constData(), 0755), 0);

        service.start();
        QVERIFY(service.waitForLogMessage(QStringLiteral("End")));
        QCOMPARE(serviceLines(service),
                 QStringList({QStringLiteral("Start"), QStringLiteral("Firewall rules loaded"),
                              QStringLiteral("Wmi Device Open Successfully"), checkingLine,
                              QStringLiteral("Platfrom is supported. Current Platform - ZUMIK"),
                              QStringLiteral("PlayerFailover is supported. Current Platform - ZUMIK"),
                              QStringLiteral("Hardware LED is supported. Current Platform - ZUMIK"),
                              QStringLiteral("Server Monitor is supported. Current Platform - ZUMIK"),
                              QStringLiteral("Hardware Watchdodg is VYXWDT. Current Platform - ZUMIK"),
                              QStringLiteral("WMI Method GET_DISPLAY_EMULATION_FOR_SWCTRL exitcode - [0], arg0 - [1], "
                                             "arg1 - [0], arg2 - [0], arg3 - [0]"),
                              QStringLiteral("Display Emulation value from BIOS : [1], Display Emulation value from "
                                             "XML :[0] "),
                              QStringLiteral("Display SW Value : 0"),
                              QStringLiteral("WMI Method SET MAVO CONTROLLER MODE SW exitcode - [0], arg0 - [1], "
                                             "arg1 - [1], arg2 - [0], arg3 - [0]"),
                              QStringLiteral("Starting HPD_IN/OUT Status Thread"),
                              QStringLiteral("HPD_IN/OUT Status Thread started successfully"),
                              QStringLiteral("Platform Capability PlayerFailover[1], Led[1], ServerMonitor[1], "
                                             "Advance[1], AlwaysWdt[0]"),
                              QStringLiteral("No own address: no running Ethernet or Wi-Fi interface has an IPv4 "
                                             "address"),
                              QStringLiteral("End")}));
        QCOMPARE(capabilities(service), QStringLiteral("1 1 1 1 1 1 0"));
        // Written once, with its final values: an application starting meanwhile never
        // reads a half-filled record.
        QCOMPARE(service.logMessages().count(
                     storePathLine + service.programDirectory().filePath(QStringLiteral("Dependency.settings.xml"))),
                 1);

        // A 2 s time-out is re-armed every 0.8 s.
        QList<SimCallRecord> reloads;
        // Each call fetches the simulator's calls again and keeps only ReloadAndStartWdt, so after
        // the retry loop reloads holds the last fetch.
        const auto reloadCount = [&] {
            reloads = sim.calls();
            reloads.removeIf(
                [](const SimCallRecord &call) { return call.function != QLatin1String("ReloadAndStartWdt"); });
            return reloads.size();
        };
        // QTRY re-evaluates until at least four re-arms are seen, which gives three gaps to check.
        // On time-out the test fails and returns, so the code below never sees fewer.
        QTRY_VERIFY_WITH_TIMEOUT(reloadCount() >= 4, patience::busyMachineMs);
        QVERIFY(service.isRunning());
        QStringList gaps;
        for (int i = 0; i < reloads.size(); ++i) {
            QCOMPARE(reloads.at(i).arguments.value(QStringLiteral("seconds")), QStringLiteral("2"));
            // Each re-arm must come from the service's own process.
            QCOMPARE(reloads.at(i).pid, service.pid());
            if (i == 0)
                continue;
            // Monotonic nanoseconds become whole milliseconds, truncated: two re-arms 812 400 000
            // ns apart give 812.
            const qint64 gapMs = (reloads.at(i).monotonicNs - reloads.at(i - 1).monotonicNs) / 1000000;
            gaps << QString::number(gapMs);
            QVERIFY2(gapMs >= 760, qPrintable(QString::number(gapMs))); // never sooner
        }
        // Paced before the 2 s run out: a late wake-up of a busy machine stretches a gap, not
        // the pace. How late the re-arms come on an idle machine is for bench/responsiveness.
        const qint64 meanGapMs = (reloads.constLast().monotonicNs - reloads.constFirst().monotonicNs) / 1000000
                                 / (reloads.size() - 1);
        qInfo("re-arms %s ms apart", qPrintable(gaps.join(QStringLiteral(", "))));
        QVERIFY2(meanGapMs < 2000, qPrintable(gaps.join(QStringLiteral(", "))));
        // The watchdog stays armed while the service runs.
        QCOMPARE(sim.state().value(QStringLiteral("wdt.armed")), QStringLiteral("1"));
    }

    void capabilitiesByPlatform_data()
    {
        // Each row gives seven capability values in capabilities() order and either the supported
        // platform's summary line or an empty summary. An empty summary marks a service expected
        // to end at the platform check.
        QTest::addColumn<QByteArray>("biosVersion");
        QTest::addColumn<QString>("expected"); // the capability file's values
        QTest::addColumn<QString>("summary");  // the capability line; empty when unsupported

        QTest::newRow("QOFEX")
            << QByteArray("QOFEX.86A.1\n") << "1 1 0 0 0 1 0"
            << "Platform Capability PlayerFailover[0], Led[0], ServerMonitor[0], Advance[1], AlwaysWdt[0]";
        QTest::newRow("PEXOD")
            << QByteArray("PEXOD.86A.1\n") << "1 1 0 0 0 0 1"
            << "Platform Capability PlayerFailover[0], Led[0], ServerMonitor[0], Advance[0], AlwaysWdt[1]";
        // Only the last line of the printed version decides. "vendor" before a supported line
        // changes nothing, while "BIOS" after one, in the last row, makes the platform
        // unsupported.
        QTest::newRow("several lines, ZUMIK last")
            << QByteArray("vendor\nZUMIK.86A.1\n") << "1 1 1 1 1 1 0"
            << "Platform Capability PlayerFailover[1], Led[1], ServerMonitor[1], "
               "Advance[1], AlwaysWdt[0]";
        // Lower case, a leading blank, a shortened name and empty output each leave the platform
        // unsupported, so every value is 0.
        QTest::newRow("lower case") << QByteArray("zumik.86A.1\n") << "0 0 0 0 0 0 0" << QString();
        QTest::newRow("leading blank") << QByteArray(" ZUMIK.86A.1\n") << "0 0 0 0 0 0 0" << QString();
        QTest::newRow("short") << QByteArray("ZUM\n") << "0 0 0 0 0 0 0" << QString();
        QTest::newRow("nothing printed") << QByteArray() << "0 0 0 0 0 0 0" << QString();
        QTest::newRow("several lines, unsupported last")
            << QByteArray("ZUMIK.86A.1\nBIOS\n") << "0 0 0 0 0 0 0" << QString();
    }

    void capabilitiesByPlatform()
    {
        QFETCH(QByteArray, biosVersion);
        QFETCH(QString, expected);
        QFETCH(QString, summary);
        SimDevice sim;
        // The BIOS version the simulator reports; the rows vary only this.
        sim.setBiosVersion(biosVersion);
        ServiceProcess service(sim);
        service.start();
        // An empty summary means the service must end by itself after the platform check, with
        // status 0.
        if (summary.isEmpty()) {
            QVERIFY(service.waitForExit());
            QCOMPARE(service.exitStatus(), QProcess::NormalExit);
            QCOMPARE(service.exitCode(), 0);
            // With no firewall.sh in the program directory, the service logs that file's path with
            // ": No such file" and then fails the platform check.
            QCOMPARE(serviceLines(service),
                     QStringList({QStringLiteral("Start"),
                                  QStringLiteral("Firewall ")
                                      + service.programDirectory().filePath(QStringLiteral("firewall.sh"))
                                      + QStringLiteral(": No such file"),
                                  QStringLiteral("Wmi Device Open Successfully"), checkingLine,
                                  QStringLiteral("Product Not Capable"), notSupportedLine}));
            const QList<LogEntry> entries = service.logEntries();
            QCOMPARE(entries.constLast().level, QStringLiteral("Critical"));
            // Nothing but the platform check reached the firmware.
            QCOMPARE(sim.calledFunctions(), QStringList{QStringLiteral("open_wmi_device")});
        } else {
            // A supported platform keeps running, so it is stopped with -t before the capability
            // file is read.
            QVERIFY(service.waitForLogMessage(QStringLiteral("End")));
            QVERIFY(service.logMessages().contains(summary));
            QCOMPARE(service.control(QStringLiteral("-t")), 0);
            QVERIFY(service.waitForExit());
        }
        // In both branches the file is read after the process has ended, so it holds its final
        // values. Unsupported platforms still write zeros, not missing attributes.
        QCOMPARE(capabilities(service), expected);
    }

    void missingWatchdogDriverEndsTheService()
    {
        SimDevice sim;
        // Makes OpenWdtDevice fail before the service starts, as the two "Unable to open WDT
        // device" lines below show.
        QCOMPARE(sim.simctl({QStringLiteral("force"), QStringLiteral("OpenWdtDevice"), QStringLiteral("0")}), 0);
        ServiceProcess service(sim);
        // Read before start to prove the failed start-up leaves the settings file unchanged.
        const QByteArray settings = service.programDirectory().read(QStringLiteral("Advanced.settings.xml"));
        service.start();
        QVERIFY(service.waitForExit());
        QCOMPARE(service.exitStatus(), QProcess::NormalExit);
        QCOMPARE(service.exitCode(), 0);
        const QStringList lines = serviceLines(service);
        // From the watchdog detection line to the end: opening the device is tried twice before
        // the service gives up.
        QCOMPARE(lines.mid(lines.indexOf(QStringLiteral("Hardware Watchdodg is VYXWDT. Current Platform - ZUMIK"))),
                 QStringList({QStringLiteral("Hardware Watchdodg is VYXWDT. Current Platform - ZUMIK"),
                              QStringLiteral("Unable to open WDT device"), QStringLiteral("Unable to open WDT device"),
                              QStringLiteral("Driver Not Present"), QStringLiteral("WDTDriver Is Not Available")}));
        QCOMPARE(service.logEntries().constLast().level, QStringLiteral("Critical"));
        // A supported platform that lacks the driver: the application warns of the driver.
        QCOMPARE(capabilities(service), QStringLiteral("1 0 0 0 0 0 0"));
        QCOMPARE(service.programDirectory().read(QStringLiteral("Advanced.settings.xml")), settings);
        // The watchdog is never acquired when its device cannot be opened.
        QVERIFY(!sim.calledFunctions().contains(QStringLiteral("AcquireWdt")));
    }
};

// Builds main() around a QCoreApplication, giving the tests an event loop without a GUI.
QTEST_GUILESS_MAIN(TestServiceStartup)
#include "tst_servicestartup.moc"
