// The service with its program folder on a small tmpfs that the test fills: blocks
// only, or blocks and inodes. An advanced-setting or player-failover change from the
// application cannot be stored: the answer says so (the watchdog's or failover's state as
// it stays), nothing is switched, the settings file keeps its bytes (it is never
// rewritten in place), and the log names the failed write. The log folder is bound
// from the real disk, so the log can tell; with the log folder on the full (or a
// read-only) disk, what the log cannot take goes to standard error. Root only (mount).

#include "advancedsettingpayload.h"
#include "applicationpeer.h"
#include "mountedfolder.h"
#include "patience.h"
#include "serviceprocess.h"
#include "simdevice.h"
#include "wirebytes.h"

#include "protocol/ipcmessageid.h"
#include "protocol/socketmessageformat.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <csignal>
#include <unistd.h>

using wirebytes::le;

namespace {

QByteArray advancedChange(int alwaysShow, int enableWdt, int timeout, const QByteArray &path)
{
    return SocketMessageFormatCommand{ADVANCED_SETTING_CHANGE,
                                      advancedSettingPayload(alwaysShow, enableWdt, timeout, path)}
        .toDatagram();
}

} // namespace

class TestServiceFullDisk : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        if (::geteuid() != 0)
            QSKIP("mounting a tmpfs needs root");
    }

    void changeThatCannotBeStoredIsAnsweredAsNotStored_data()
    {
        QTest::addColumn<bool>("inodesToo");
        QTest::addColumn<bool>("failover"); // the player-failover switch instead of the watchdog
        QTest::newRow("no space") << false << false;
        QTest::newRow("no space, no inodes") << true << false;
        QTest::newRow("player failover, no space") << false << true;
    }

    void changeThatCannotBeStoredIsAnsweredAsNotStored()
    {
        QFETCH(bool, inodesToo);
        QFETCH(bool, failover);
        SimDevice sim;
        ServiceProcess service(sim);
        ProgramDirectory &folder = service.programDirectory();
        folder.writeAdvancedSettings(1, 60, QStringLiteral("/opt/before"));
        if (failover)
            folder.write(QStringLiteral("Advanced.settings.xml"),
                         folder.read(QStringLiteral("Advanced.settings.xml"))
                             .replace("PlayerFailOverValue=\"0\"", "PlayerFailOverValue=\"1\""));

        // The program folder moves onto a small tmpfs of its own; its logs stay on disk.
        QTemporaryDir logs;
        QVERIFY(logs.isValid());
        MountedFolder disk(folder.path(), MountedFolder::FileSystem::SmallTmpfs);
        QVERIFY2(disk.isValid(), qPrintable(disk.error()));
        QVERIFY(disk.bindFromDisk(QStringLiteral("logs"), logs.path()));
        const auto serviceEnds = qScopeGuard([&service] { service.killIfRunning(); });

        service.start();
        QVERIFY(service.waitForLogMessage(QStringLiteral("End"), 30000));
        QTRY_COMPARE_WITH_TIMEOUT(sim.state().value(QStringLiteral("wdt.armed")), QStringLiteral("1"),
                                  patience::busyMachineMs);
        ApplicationPeer application;
        QVERIFY(application.isValid());

        // Full: every block, then (when asked) every inode; an empty file takes no block.
        const QString filler = folder.filePath(QStringLiteral("filler"));
        QVERIFY(MountedFolder::fillUp(filler, inodesToo));
        const QByteArray before = folder.read(QStringLiteral("Advanced.settings.xml"));
        QVERIFY(before.contains("ApplicationPath=\"/opt/before\""));

        // The change asked for, its answer when not stored, and when stored.
        const quint32 command = failover ? PLAYER_FAILOVER_SETTING_CHANGE : ADVANCED_SETTING_CHANGE;
        const QByteArray request = failover ? SocketMessageFormatCommand{command, le(0)}.toDatagram()
                                            : advancedChange(1, 0, 30, "/opt/after");
        // Not stored: status 0; failover still on; or the watchdog still enabled, show-at-start-up 1, result 0.
        const QByteArray notStored = failover ? le(command) + le(0) + le(4) + le(1)
                                              : le(command) + le(0) + le(12) + le(1) + le(1) + le(0);
        const QByteArray stored = failover ? le(command) + le(1) + le(4) + le(0)
                                           : le(command) + le(1) + le(12) + le(0) + le(1) + le(1);
        application.drain();
        QVERIFY(application.send(request));
        const std::optional<QByteArray> reply = application.nextStartingWith(le(command), patience::busyMachineMs);
        QVERIFY(reply);
        QCOMPARE(*reply, notStored);
        QCOMPARE(sim.state().value(QStringLiteral("wdt.armed")), QStringLiteral("1"));
        QCOMPARE(sim.state().value(QStringLiteral("wdt.timeout")), QStringLiteral("60"));
        QCOMPARE(folder.read(QStringLiteral("Advanced.settings.xml")), before);
        const QStringList log = service.logMessages();
        QVERIFY2(!log.filter(QStringLiteral("Settings file [%1] not written (")
                                 .arg(folder.filePath(QStringLiteral("Advanced.settings.xml"))))
                      .isEmpty(),
                 qPrintable(log.join(QLatin1Char('\n'))));
        if (failover) {
            QVERIFY(log.contains(QStringLiteral("Player Failover change to 0 not stored: it stays enabled")));
            QVERIFY(!log.contains(QStringLiteral("Player Failover disabled from Application")));
        } else {
            QVERIFY(log.contains(
                QStringLiteral("Advanced Setting change not stored: the watchdog keeps WdtEnabled 1 timeoutvalue 60")));
        }
        // No temporary file was left on the full disk either.
        QCOMPARE(QDir(QFileInfo(folder.filePath(QStringLiteral("Advanced.settings.xml"))).absolutePath())
                     .entryList({QStringLiteral(".Advanced.settings.xml.*")}, QDir::Files | QDir::Hidden),
                 QStringList());

        // Room again: the same change is stored and made.
        QVERIFY(QDir(filler).removeRecursively());
        application.drain();
        QVERIFY(application.send(request));
        const std::optional<QByteArray> storedReply = application.nextStartingWith(le(command),
                                                                                   patience::busyMachineMs);
        QVERIFY(storedReply);
        QCOMPARE(*storedReply, stored);
        if (failover) {
            QVERIFY(folder.read(QStringLiteral("Advanced.settings.xml")).contains("PlayerFailOverValue=\"0\""));
            QVERIFY(service.logMessages().contains(QStringLiteral("Player Failover disabled from Application")));
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(sim.state().value(QStringLiteral("wdt.armed")), QStringLiteral("0"),
                                      patience::busyMachineMs);
            QVERIFY(folder.read(QStringLiteral("Advanced.settings.xml")).contains("ApplicationPath=\"/opt/after\""));
        }

        QCOMPARE(service.control(QStringLiteral("-t")), 0);
        QVERIFY(service.waitForExit());
    }

    // What the log cannot take reaches the service's standard error (the journal, on a
    // player). On a full disk: once that lines are lost and why, then the warnings and errors
    // themselves, among them those of a save that failed, which name its real cause; once there
    // is room again, how many lines were lost. On a read-only disk the log file is not opened,
    // and that is said with its cause, as are the saves that fail there.
    void whatTheLogCannotTakeGoesToStandardError_data()
    {
        QTest::addColumn<bool>("readOnly");
        QTest::newRow("full disk") << false;
        QTest::newRow("read-only disk") << true;
    }

    void whatTheLogCannotTakeGoesToStandardError()
    {
        QFETCH(bool, readOnly);
        SimDevice sim;
        ServiceProcess service(sim);
        ProgramDirectory &folder = service.programDirectory();
        folder.writeAdvancedSettings(1, 60, QStringLiteral("/opt/before"));
        QVERIFY(QDir(folder.path()).mkpath(QStringLiteral("logs")));

        // The whole program folder, logs/ too, moves onto a small tmpfs of its own.
        MountedFolder disk(folder.path(), MountedFolder::FileSystem::SmallTmpfs);
        QVERIFY2(disk.isValid(), qPrintable(disk.error()));
        const auto serviceEnds = qScopeGuard([&service] { service.killIfRunning(); });
        if (readOnly)
            QVERIFY(disk.remountReadOnly());

        service.captureStandardError();
        service.start();
        QTRY_COMPARE_WITH_TIMEOUT(sim.state().value(QStringLiteral("wdt.armed")), QStringLiteral("1"),
                                  patience::busyMachineMs);
        const auto said = [&service](const QString &end) {
            const QStringList lines = service.standardErrorLines();
            return std::any_of(lines.begin(), lines.end(), [&end](const QString &line) { return line.endsWith(end); });
        };
        const QString logs = folder.filePath(QStringLiteral("logs"));

        if (readOnly) {
            const QString capability = QStringLiteral("Settings file [%1] not written (no temporary file: Read-only "
                                                      "file system); it keeps its content")
                                           .arg(folder.filePath(QStringLiteral("Dependency.settings.xml")));
            QTRY_VERIFY2_WITH_TIMEOUT(said(capability), qPrintable(service.standardErrorLines().join('\n')),
                                      patience::busyMachineMs);
            const QStringList lines = service.standardErrorLines();
            const QString logFile = QStringLiteral("Log file ") + logs
                                    + QStringLiteral("/VeskMavoServices_Log_000001_");
            const QStringList notOpened = lines.filter(QStringLiteral(" not opened: "));
            QCOMPARE(notOpened.size(), 1);
            QVERIFY2(notOpened.first().startsWith(logFile)
                         && notOpened.first().endsWith(QStringLiteral(" not opened: Read-only file system")),
                     qPrintable(lines.join('\n')));
            const QStringList lost = lines.filter(QStringLiteral(" not written: it could not be opened (Read-only file "
                                                                 "system); warnings and errors go to standard error"));
            QCOMPARE(lost.size(), 1);
            QVERIFY(lost.first().startsWith(logFile));
            QVERIFY(lines.filter(QStringLiteral("not a regular file")).isEmpty());
            QVERIFY(lines.filter(QStringLiteral("Error While Reading the File")).isEmpty());
            // No control socket on a read-only disk: stopped as systemd stops it.
            service.sendSignal(SIGTERM);
            QVERIFY(service.waitForExit());
            return;
        }

        QVERIFY(service.waitForLogMessage(QStringLiteral("End"), patience::busyMachineMs));
        ApplicationPeer application;
        QVERIFY(application.isValid());
        const QString filler = folder.filePath(QStringLiteral("filler"));
        QVERIFY(MountedFolder::fillUp(filler));
        // And the room left in the last block of the log file, as lines would fill it.
        const QStringList logFiles = QDir(logs).entryList({QStringLiteral("VeskMavoServices_Log_*")}, QDir::Files,
                                                          QDir::Name);
        QVERIFY(!logFiles.isEmpty());
        QFile logFile(logs + QLatin1Char('/') + logFiles.last());
        QVERIFY(logFile.open(QIODevice::Append | QIODevice::Unbuffered));
        while (logFile.write("\n", 1) == 1) {
        }
        logFile.close();

        application.drain();
        QVERIFY(application.send(advancedChange(1, 0, 30, "/opt/after")));
        QVERIFY(application.nextStartingWith(le(ADVANCED_SETTING_CHANGE) + le(0), patience::busyMachineMs));
        QTRY_VERIFY2_WITH_TIMEOUT(said(QStringLiteral(":: Advanced Setting change not stored: the watchdog keeps "
                                                      "WdtEnabled 1 timeoutvalue 60")),
                                  qPrintable(service.standardErrorLines().join('\n')), patience::busyMachineMs);
        const QStringList lines = service.standardErrorLines();
        const QStringList lost = lines.filter(QStringLiteral(" not written: No space left on device; warnings and "
                                                             "errors go to standard error until it can be written "
                                                             "again"));
        QCOMPARE(lost.size(), 1);
        QVERIFY2(lost.first().startsWith(QStringLiteral("Log file ") + logs + QStringLiteral("/VeskMavoServices_Log_")),
                 qPrintable(lost.first()));
        QVERIFY2(said(QStringLiteral(":: Settings file [%1] not written (temporary file not written: No space left on "
                                     "device); it keeps its content")
                          .arg(folder.filePath(QStringLiteral("Advanced.settings.xml")))),
                 qPrintable(lines.join('\n')));
        QVERIFY(lines.filter(QStringLiteral("Error While Reading the File")).isEmpty());
        QVERIFY(lines.filter(QStringLiteral("[Info]")).isEmpty()); // information lines are only counted

        // Room again: the log is written again, and that is said with the count of lines lost.
        QVERIFY(QDir(filler).removeRecursively());
        QVERIFY(application.send(advancedChange(1, 1, 60, "/opt/before")));
        QVERIFY(application.nextStartingWith(le(ADVANCED_SETTING_CHANGE) + le(1), patience::busyMachineMs));
        QTRY_VERIFY_WITH_TIMEOUT(!service.standardErrorLines().filter(QStringLiteral(" written again: ")).isEmpty(),
                                 patience::busyMachineMs);
        QVERIFY(service.logMessages().contains(QStringLiteral("Advanced Setting is Changed from Application")));

        QCOMPARE(service.control(QStringLiteral("-t")), 0);
        QVERIFY(service.waitForExit());
    }
};

QTEST_GUILESS_MAIN(TestServiceFullDisk)
#include "tst_servicefulldisk.moc"
