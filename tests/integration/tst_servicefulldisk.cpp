// The service with its program folder on a small tmpfs that the test fills: blocks
// only, or blocks and inodes. An advanced-setting change from the application cannot
// be stored: the answer says so (result 0, the watchdog's state as it stays), the
// watchdog keeps the stored setting, the settings file keeps its bytes (it is never
// rewritten in place), and the log names the failed write. The log folder is bound
// from the real disk, so the log can tell. Root only (mount).

#include "advancedsettingpayload.h"
#include "applicationpeer.h"
#include "patience.h"
#include "serviceprocess.h"
#include "simdevice.h"
#include "wirebytes.h"

#include "protocol/ipcmessageid.h"
#include "protocol/socketmessageformat.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

using wirebytes::le;

namespace {

bool run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(program, arguments);
    return process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

QByteArray advancedChange(int alwaysShow, int enableWdt, int timeout, const QByteArray &path)
{
    return SocketMessageFormatCommand{ADVANCED_SETTING_CHANGE,
                                      advancedSettingPayload(alwaysShow, enableWdt, timeout, path)}
        .toDatagram();
}

// Files until the file system takes no more: of size bytes each, or empty ones.
int fill(const QString &folder, const QString &prefix, qsizetype size)
{
    const QByteArray chunk(64 * 1024, 'x');
    int made = 0;
    for (;; ++made) {
        const QByteArray path = QFile::encodeName(folder + QStringLiteral("/%1%2").arg(prefix).arg(made));
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0)
            return made; // no inode left
        qsizetype written = 0;
        while (written < size) {
            const ssize_t n = ::write(fd, chunk.constData(), size_t(std::min<qsizetype>(chunk.size(), size - written)));
            if (n <= 0)
                break;
            written += n;
        }
        ::close(fd);
        if (written < size)
            return made + 1; // no block left
    }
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
        QTest::newRow("no space") << false;
        QTest::newRow("no space, no inodes") << true;
    }

    void changeThatCannotBeStoredIsAnsweredAsNotStored()
    {
        QFETCH(bool, inodesToo);
        SimDevice sim;
        ServiceProcess service(sim);
        ProgramDirectory &folder = service.programDirectory();
        folder.writeAdvancedSettings(1, 60, QStringLiteral("/opt/before"));

        // The program folder moves onto a small tmpfs of its own; its logs stay on disk.
        QTemporaryDir aside;
        QTemporaryDir logs;
        QVERIFY(aside.isValid() && logs.isValid());
        QVERIFY(run(QStringLiteral("cp"), {QStringLiteral("-a"), folder.path() + QStringLiteral("/."), aside.path()}));
        QVERIFY(run(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                              QStringLiteral("size=48m,nr_inodes=1000,mode=0755"),
                                              QStringLiteral("vesk-fulldisk"), folder.path()}));
        bool logsBound = false;
        const auto unmount = qScopeGuard([&] {
            // The binary runs from the tmpfs: the service goes first, then both mounts.
            if (service.isRunning()) {
                service.sendSignal(SIGKILL);
                service.waitForExit();
            }
            if (logsBound)
                run(QStringLiteral("umount"), {folder.filePath(QStringLiteral("logs"))});
            run(QStringLiteral("umount"), {folder.path()});
        });
        QVERIFY(run(QStringLiteral("cp"), {QStringLiteral("-a"), aside.path() + QStringLiteral("/."), folder.path()}));
        QVERIFY(QDir(folder.path()).mkpath(QStringLiteral("logs")));
        QVERIFY(run(QStringLiteral("mount"),
                    {QStringLiteral("--bind"), logs.path(), folder.filePath(QStringLiteral("logs"))}));
        logsBound = true;

        service.start();
        QVERIFY(service.waitForLogMessage(QStringLiteral("End"), 30000));
        QTRY_COMPARE_WITH_TIMEOUT(sim.state().value(QStringLiteral("wdt.armed")), QStringLiteral("1"),
                                  patience::busyMachineMs);
        ApplicationPeer application;
        QVERIFY(application.isValid());

        // Full: every block, then (when asked) every inode; an empty file takes no block.
        const QString filler = folder.filePath(QStringLiteral("filler"));
        QVERIFY(QDir().mkdir(filler));
        QVERIFY(fill(filler, QStringLiteral("block"), 1024 * 1024) > 0);
        QVERIFY(fill(filler, QStringLiteral("tail"), 4096) > 0);
        if (inodesToo)
            QVERIFY(fill(filler, QStringLiteral("inode"), 0) > 0);
        const QByteArray before = folder.read(QStringLiteral("Advanced.settings.xml"));
        QVERIFY(before.contains("ApplicationPath=\"/opt/before\""));

        application.drain();
        QVERIFY(application.send(advancedChange(1, 0, 30, "/opt/after")));
        const std::optional<QByteArray> reply = application.nextStartingWith(le(ADVANCED_SETTING_CHANGE),
                                                                             patience::busyMachineMs);
        QVERIFY(reply);
        // Not stored: status 0; the watchdog still enabled, show-at-start-up 1, result 0.
        QCOMPARE(*reply, le(ADVANCED_SETTING_CHANGE) + le(0) + le(12) + le(1) + le(1) + le(0));
        QCOMPARE(sim.state().value(QStringLiteral("wdt.armed")), QStringLiteral("1"));
        QCOMPARE(sim.state().value(QStringLiteral("wdt.timeout")), QStringLiteral("60"));
        QCOMPARE(folder.read(QStringLiteral("Advanced.settings.xml")), before);
        const QStringList log = service.logMessages();
        QVERIFY2(!log.filter(QStringLiteral("Settings file [%1] not written (")
                                 .arg(folder.filePath(QStringLiteral("Advanced.settings.xml"))))
                      .isEmpty(),
                 qPrintable(log.join(QLatin1Char('\n'))));
        QVERIFY(log.contains(
            QStringLiteral("Advanced Setting change not stored: the watchdog keeps WdtEnabled 1 timeoutvalue 60")));
        // No temporary file was left on the full disk either.
        QCOMPARE(
            QDir(folder.path()).entryList({QStringLiteral(".Advanced.settings.xml.*")}, QDir::Files | QDir::Hidden),
            QStringList());

        // Room again: the same change is stored and run.
        QVERIFY(QDir(filler).removeRecursively());
        application.drain();
        QVERIFY(application.send(advancedChange(1, 0, 30, "/opt/after")));
        const std::optional<QByteArray> stored = application.nextStartingWith(le(ADVANCED_SETTING_CHANGE),
                                                                              patience::busyMachineMs);
        QVERIFY(stored);
        QCOMPARE(*stored, le(ADVANCED_SETTING_CHANGE) + le(1) + le(12) + le(0) + le(1) + le(1));
        QTRY_COMPARE_WITH_TIMEOUT(sim.state().value(QStringLiteral("wdt.armed")), QStringLiteral("0"),
                                  patience::busyMachineMs);
        QVERIFY(folder.read(QStringLiteral("Advanced.settings.xml")).contains("ApplicationPath=\"/opt/after\""));

        QCOMPARE(service.control(QStringLiteral("-t")), 0);
        QVERIFY(service.waitForExit());
    }
};

QTEST_GUILESS_MAIN(TestServiceFullDisk)
#include "tst_servicefulldisk.moc"
