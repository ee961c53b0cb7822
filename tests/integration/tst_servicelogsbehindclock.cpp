// The service started with a wall clock behind its newest log file (a player without a clock
// battery boots at 1970 or at its last shutdown; an admin set the time back) and a full log
// folder: 1000 files of its own named two years ahead. At its first rotation it keeps the
// file it started and writes, with its first lines; the oldest of the others go.

#include "advancedsettingpayload.h"
#include "applicationpeer.h"
#include "patience.h"
#include "serviceprocess.h"
#include "simdevice.h"
#include "wirebytes.h"

#include "logger/logfilenames.h"
#include "logger/logger.h"
#include "protocol/ipcmessageid.h"
#include "protocol/socketmessageformat.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTest>

#include <unistd.h>

using wirebytes::le;

namespace {

// The files of the program folder's logs/ the process has open, as /proc shows them
// (" (deleted)" after a name that was removed while open).
QStringList openLogFiles(qint64 pid, const QString &logs)
{
    QStringList open;
    const QDir descriptors(QStringLiteral("/proc/%1/fd").arg(pid));
    for (const QString &fd : descriptors.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        char target[4096];
        const ssize_t length = ::readlink(QFile::encodeName(descriptors.filePath(fd)).constData(), target,
                                          sizeof target - 1);
        const QString path = length > 0 ? QFile::decodeName(QByteArray(target, length)) : QString();
        if (path.startsWith(logs + QLatin1Char('/')))
            open.append(path);
    }
    return open;
}

} // namespace

class TestServiceLogsBehindClock : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void theFileBeingWrittenIsKept_data()
    {
        QTest::addColumn<bool>("numbered");
        QTest::newRow("files of an older release") << false;
        QTest::newRow("files of this release") << true;
    }

    void theFileBeingWrittenIsKept()
    {
        QFETCH(bool, numbered);
        SimDevice sim;
        ServiceProcess service(sim);
        ProgramDirectory &folder = service.programDirectory();
        const QString logs = folder.filePath(QStringLiteral("logs"));
        QVERIFY(QDir().mkpath(logs));
        const QDateTime ahead = QDateTime::currentDateTime().addYears(2);
        const LogFileNames names(QStringLiteral("VeskMavoServices"));
        for (int i = 1; i <= logger::maxLogFiles; ++i) {
            const QDateTime stamp = ahead.addSecs(60 * i);
            const QString name = numbered ? names.name(quint64(i), stamp)
                                          : QStringLiteral("VeskMavoServices_Log_%1__%2.txt")
                                                .arg(stamp.toString(QStringLiteral("yyyy_MM_dd")),
                                                     stamp.toString(QStringLiteral("hh_mm_ss")));
            QFile file(logs + QLatin1Char('/') + name);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("an earlier run\n");
        }

        service.start();
        QVERIFY(service.waitForLogMessage(QStringLiteral("End"), patience::busyMachineMs));
        const QStringList started = openLogFiles(service.pid(), logs);
        QCOMPARE(started.size(), 1);
        const QString first = started.first();

        // The file reaches its limit (as a day of lines would fill it); the next line rotates.
        {
            QFile file(first);
            QVERIFY(file.open(QIODevice::Append));
            QVERIFY(file.write(QByteArray(int(logger::maxLogFileSize), '.').append('\n')) > logger::maxLogFileSize);
        }
        ApplicationPeer application;
        QVERIFY(application.isValid());
        QVERIFY(application.send(
            SocketMessageFormatCommand{ADVANCED_SETTING_CHANGE, advancedSettingPayload(1, 1, 60, "/opt")}
                .toDatagram()));
        QVERIFY(application.nextStartingWith(le(ADVANCED_SETTING_CHANGE), patience::busyMachineMs));
        QTRY_VERIFY_WITH_TIMEOUT(openLogFiles(service.pid(), logs) != started, patience::busyMachineMs);

        // Written on into the next file; the first is there with the start-up's lines, and
        // nothing the service holds open was removed.
        const QStringList now = openLogFiles(service.pid(), logs);
        QCOMPARE(now.size(), 1);
        QVERIFY2(!now.first().endsWith(QStringLiteral(" (deleted)")), qPrintable(now.first()));
        QVERIFY2(QFileInfo::exists(first), qPrintable(first));
        QFile kept(first);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QVERIFY(kept.readAll().contains(" :: End\n"));
        // The limit holds: the oldest made went.
        const QStringList own = names.oldestFirst(QDir(logs).entryList(QDir::Files));
        QVERIFY2(own.size() <= logger::maxLogFiles + 1, qPrintable(QString::number(own.size())));

        QCOMPARE(service.control(QStringLiteral("-t")), 0);
        QVERIFY(service.waitForExit());
    }
};

QTEST_GUILESS_MAIN(TestServiceLogsBehindClock)
#include "tst_servicelogsbehindclock.moc"
