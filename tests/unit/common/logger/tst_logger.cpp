// The log file a program writes: line format per level, rotation, pruning.

#include "logger/logger.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <utime.h>

namespace {

QString readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

void setModificationTime(const QString &path, qint64 secondsSinceEpoch)
{
    struct utimbuf times;
    times.actime = time_t(secondsSinceEpoch);
    times.modtime = time_t(secondsSinceEpoch);
    QCOMPARE(::utime(QFile::encodeName(path).constData(), &times), 0);
}

} // namespace

class TestLogger : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { logger::finishLogging(); }

    void lineFormatPerLevel()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("logs"));
        QVERIFY(logger::initLogging(QStringLiteral("VeskMavoServices"), folder, false));
        const QString fileName = QFileInfo(logger::currentLogFileName()).fileName();
        QVERIFY2(QRegularExpression(
                     QStringLiteral("^VeskMavoServices_Log_\\d{4}_\\d\\d_\\d\\d__\\d\\d_\\d\\d_\\d\\d\\.txt$"))
                     .match(fileName)
                     .hasMatch(),
                 qPrintable(fileName));

        qDebug("debug %s", "text");
        qInfo("info text");
        qWarning("warning text");
        qCritical("critical text");
        qInfo("%s", "keeps %1 and %2 literal");
        logger::finishLogging();

        const QStringList lines = readFile(QDir(folder).filePath(fileName))
                                      .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 5);
        const QString prefix = QStringLiteral("^\\[%1::\\d+\\]\\[\\d\\d-[A-Z][a-z]{2}-\\d\\d ")
                                   .arg(QCoreApplication::applicationPid());
        const QString dotted = QStringLiteral("\\d\\d\\.\\d\\d\\.\\d\\d\\.\\d{3} [AP]M\\]");
        const QString coloned = QStringLiteral("\\d\\d:\\d\\d:\\d\\d\\.\\d{3} [AP]M\\]");
        const QString context = QStringLiteral(
            " \\S*tst_logger\\.cpp :: void TestLogger::lineFormatPerLevel\\(\\) :: \\d+ :: ");
        const QStringList expected = {
            prefix + dotted + QStringLiteral("\\[Debug\\]") + context + QStringLiteral("debug text$"),
            prefix + coloned + QStringLiteral("\\[Info\\]") + context + QStringLiteral("info text$"),
            prefix + dotted + QStringLiteral("\\[Warning\\]") + context + QStringLiteral("warning text$"),
            prefix + dotted + QStringLiteral("\\[Critical\\]") + context + QStringLiteral("critical text$"),
            prefix + coloned + QStringLiteral("\\[Info\\]") + context + QStringLiteral("keeps %1 and %2 literal$"),
        };
        for (int i = 0; i < lines.size(); ++i)
            QVERIFY2(QRegularExpression(expected.at(i)).match(lines.at(i)).hasMatch(), qPrintable(lines.at(i)));
    }

    void nothingIsWrittenAfterFinish()
    {
        QTemporaryDir dir;
        QVERIFY(logger::initLogging(QStringLiteral("App"), dir.path(), false));
        const QString path = logger::currentLogFileName();
        qInfo("before finish");
        logger::finishLogging();
        qInfo("after finish");
        const QString content = readFile(path);
        QVERIFY(content.contains(QStringLiteral("before finish")));
        QVERIFY(!content.contains(QStringLiteral("after finish")));
    }

    void filesAreOpenToAllUsers()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("logs"));
        QDir().mkpath(folder + QStringLiteral("/sub"));
        QVERIFY(logger::initLogging(QStringLiteral("Svc"), folder, true));
        struct stat info;
        QCOMPARE(::stat(QFile::encodeName(folder).constData(), &info), 0);
        QCOMPARE(info.st_mode & 0777, mode_t(0777));
        QCOMPARE(::stat(QFile::encodeName(folder + QStringLiteral("/sub")).constData(), &info), 0);
        QCOMPARE(info.st_mode & 0777, mode_t(0777));
        QCOMPARE(::stat(QFile::encodeName(logger::currentLogFileName()).constData(), &info), 0);
        QCOMPARE(info.st_mode & 0777, mode_t(0666));
    }

    // A per-user log (a desktop program's own folder) is never writable by others.
    void filesOfAPerUserLogAreTheOwnersAlone()
    {
        QTemporaryDir dir;
        QVERIFY(logger::initLogging(QStringLiteral("Tool"), dir.path(), false));
        struct stat info;
        QCOMPARE(::stat(QFile::encodeName(logger::currentLogFileName()).constData(), &info), 0);
        QCOMPARE(info.st_mode & 0777, mode_t(0600));
    }

    // Opening the folder to all users touches regular files and folders only, through
    // descriptors: a pipe keeps its mode, and a link (to a file or to a folder) is not
    // followed, so its target keeps its mode too.
    void openingToAllUsersLeavesOtherEntriesAlone()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("logs"));
        const QString outside = dir.filePath(QStringLiteral("outside"));
        QVERIFY(QDir().mkpath(folder + QStringLiteral("/sub/deeper")));
        QVERIFY(QDir().mkpath(outside));
        const auto path = [](const QString &name) { return QFile::encodeName(name); };
        const auto modeOf = [&path](const QString &name) {
            struct stat info;
            return ::lstat(path(name).constData(), &info) == 0 ? info.st_mode & 07777 : mode_t(-1);
        };
        QFile secret(outside + QStringLiteral("/secret"));
        QVERIFY(secret.open(QIODevice::WriteOnly));
        secret.close();
        QCOMPARE(::chmod(path(outside + QStringLiteral("/secret")).constData(), 0600), 0);
        QCOMPARE(::chmod(path(outside).constData(), 0700), 0);
        QCOMPARE(::mkfifo(path(folder + QStringLiteral("/sub/pipe")).constData(), 0600), 0);
        QVERIFY(QFile::link(outside + QStringLiteral("/secret"), folder + QStringLiteral("/secret-link")));
        QVERIFY(QFile::link(outside, folder + QStringLiteral("/sub/deeper/outside-link")));
        QFile old(folder + QStringLiteral("/sub/deeper/old.txt"));
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.close();
        QCOMPARE(::chmod(path(old.fileName()).constData(), 0600), 0);

        QVERIFY(logger::initLogging(QStringLiteral("Svc"), folder, true));
        QCOMPARE(modeOf(folder + QStringLiteral("/sub/deeper")), mode_t(0777));
        QCOMPARE(modeOf(old.fileName()), mode_t(0777));
        QCOMPARE(modeOf(folder + QStringLiteral("/sub/pipe")), mode_t(0600));
        QCOMPARE(modeOf(outside + QStringLiteral("/secret")), mode_t(0600));
        QCOMPARE(modeOf(outside), mode_t(0700));
    }

    void plantedSymlinkIsNotFollowed()
    {
        QTemporaryDir dir;
        const QString victim = dir.filePath(QStringLiteral("victim"));
        {
            QFile file(victim);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("untouched");
        }
        // The log file name is predictable to the second: plant links for the next few seconds.
        const QString folder = dir.filePath(QStringLiteral("logs"));
        QDir().mkpath(folder);
        const QDateTime now = QDateTime::currentDateTime();
        for (int s = 0; s < 5; ++s) {
            const QDateTime t = now.addSecs(s);
            const QString name = QStringLiteral("%1/Svc_Log_%2__%3.txt")
                                     .arg(folder, t.date().toString(QStringLiteral("yyyy_MM_dd")),
                                          t.time().toString(QStringLiteral("hh_mm_ss")));
            QVERIFY(QFile::link(victim, name));
        }
        logger::initLogging(QStringLiteral("Svc"), folder, false);
        qInfo("must not reach the victim");
        logger::finishLogging();
        QCOMPARE(readFile(victim), QStringLiteral("untouched"));
    }

    void rotatesJustPastOneMebibyte()
    {
        QTemporaryDir dir;
        QVERIFY(logger::initLogging(QStringLiteral("Rot"), dir.path(), false));
        const QString first = logger::currentLogFileName();
        const QString chunk(1000, QLatin1Char('x'));
        int written = 0;
        while (QFileInfo(first).size() <= logger::maxLogFileSize)
            qInfo("line %d %s", ++written, qPrintable(chunk));
        // The crossing line stays in the old file.
        QVERIFY(readFile(first).contains(QStringLiteral("line %1 ").arg(written)));
        QVERIFY(QFileInfo(first).size() < logger::maxLogFileSize + 2000);

        // A rotation within the second of the file's creation reopens the same name (and rotates
        // again at the next message); once the second has changed, logging moves to a new file.
        QTest::qWait(1100);
        qInfo("message after the second changed");
        qInfo("last message");
        const QString current = logger::currentLogFileName();
        logger::finishLogging();

        QVERIFY(current != first);
        QVERIFY(!readFile(first).contains(QStringLiteral("last message")));
        QVERIFY(readFile(current).contains(QStringLiteral("last message")));
        QVERIFY(QFileInfo(current).size() < 1000);
    }

    void prunesToThousandNewestFiles()
    {
        QTemporaryDir dir;
        const QString folder = dir.path();
        const qint64 base = QDateTime::currentSecsSinceEpoch() - 100000;
        // 1003 countable files: 1001 of other programs, one hidden, and the oldest two named below.
        for (int i = 0; i < 1001; ++i) {
            const QString path = QStringLiteral("%1/Other_Log_%2.txt").arg(folder).arg(i, 4, 10, QLatin1Char('0'));
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.close();
            setModificationTime(path, base + 10 + i);
        }
        const QString oldestHidden = folder + QStringLiteral("/.hidden-oldest");
        QFile(oldestHidden).open(QIODevice::WriteOnly);
        setModificationTime(oldestHidden, base);
        const QString secondOldest = folder + QStringLiteral("/second-oldest.txt");
        QFile(secondOldest).open(QIODevice::WriteOnly);
        setModificationTime(secondOldest, base + 1);
        QDir().mkpath(folder + QStringLiteral("/subfolder"));
        QVERIFY(QFile::link(folder + QStringLiteral("/Other_Log_0000.txt"), folder + QStringLiteral("/link")));

        QVERIFY(logger::initLogging(QStringLiteral("Prune"), folder, false));

        QVERIFY(!QFileInfo::exists(oldestHidden));
        QVERIFY(!QFileInfo::exists(secondOldest));
        QVERIFY(!QFileInfo::exists(folder + QStringLiteral("/Other_Log_0000.txt")));
        QVERIFY(QFileInfo::exists(folder + QStringLiteral("/Other_Log_0001.txt")));
        QVERIFY(QFileInfo(folder + QStringLiteral("/subfolder")).isDir());
        QVERIFY(QFileInfo(folder + QStringLiteral("/link")).isSymLink());
        // 1000 kept plus the new log file.
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoSymLinks).size(), 1001);
    }
};

QTEST_GUILESS_MAIN(TestLogger)
#include "tst_logger.moc"
