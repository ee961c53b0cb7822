// The log file a program writes: line format per level, rotation, pruning.

#include "logger/logger.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

namespace {

QString readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

QString logFileName(const QString &folder, const QString &program, const QDateTime &time)
{
    return QStringLiteral("%1/%2_Log_%3__%4.txt")
        .arg(folder, program, time.date().toString(QStringLiteral("yyyy_MM_dd")),
             time.time().toString(QStringLiteral("hh_mm_ss")));
}

mode_t modeOf(const QString &path)
{
    struct stat info;
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : mode_t(-1);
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

    // The program folder's logs/ is the group's, never everyone's: set-group-id and sticky,
    // its files readable by the group. Nothing already in the folder is opened up.
    void sharedFolderIsTheGroupsNotEveryones()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("logs"));
        QVERIFY(QDir().mkpath(folder + QStringLiteral("/sub")));
        QFile old(folder + QStringLiteral("/old.txt"));
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.close();
        QCOMPARE(::chmod(QFile::encodeName(old.fileName()).constData(), 0600), 0);
        QCOMPARE(::chmod(QFile::encodeName(folder + QStringLiteral("/sub")).constData(), 0700), 0);
        QVERIFY(logger::initLogging(QStringLiteral("Svc"), folder, true));
        QCOMPARE(modeOf(folder), mode_t(S_ISGID | S_ISVTX | 0775));
        QCOMPARE(modeOf(folder + QStringLiteral("/sub")), mode_t(0700));
        QCOMPARE(modeOf(old.fileName()), mode_t(0600));
        QCOMPARE(modeOf(logger::currentLogFileName()), mode_t(0640));
    }

    // A per-user log (a desktop program's own folder) is never writable by others.
    void filesOfAPerUserLogAreTheOwnersAlone()
    {
        QTemporaryDir dir;
        QVERIFY(logger::initLogging(QStringLiteral("Tool"), dir.path(), false));
        QCOMPARE(modeOf(logger::currentLogFileName()), mode_t(0600));
    }

    // Whatever another account plants under the names of the next log files is not opened,
    // written, nor has its mode changed: a pipe does not even block the start (nobody reads
    // it), a hard link's file elsewhere stays as it was, and so does another owner's file.
    void plantedEntriesAreNeverOpened_data()
    {
        QTest::addColumn<QString>("kind");
        for (const char *kind : {"pipe", "symbolic link", "hard link", "another owner's file", "folder"})
            QTest::newRow(kind) << QString::fromLatin1(kind);
    }

    void plantedEntriesAreNeverOpened()
    {
        QFETCH(QString, kind);
        if (kind == QLatin1String("another owner's file") && ::geteuid() != 0)
            QSKIP("only root gives a file to another owner");
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("logs"));
        QVERIFY(QDir().mkpath(folder));
        const QString victim = dir.filePath(QStringLiteral("victim"));
        {
            QFile file(victim);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("untouched");
        }
        QCOMPARE(::chmod(QFile::encodeName(victim).constData(), 0600), 0);
        // The name is predictable to the second: plant one for each of the next few seconds.
        QStringList planted;
        const QDateTime now = QDateTime::currentDateTime();
        for (int second = 0; second < 10; ++second) {
            const QString path = logFileName(folder, QStringLiteral("Svc"), now.addSecs(second));
            const QByteArray native = QFile::encodeName(path);
            if (kind == QLatin1String("pipe")) {
                QCOMPARE(::mkfifo(native.constData(), 0666), 0);
            } else if (kind == QLatin1String("symbolic link")) {
                QVERIFY(QFile::link(victim, path));
            } else if (kind == QLatin1String("hard link")) {
                QCOMPARE(::link(QFile::encodeName(victim).constData(), native.constData()), 0);
            } else if (kind == QLatin1String("folder")) {
                QVERIFY(QDir().mkdir(path));
            } else {
                QFile file(path);
                QVERIFY(file.open(QIODevice::WriteOnly));
                file.write("untouched");
                file.close();
                QCOMPARE(::chmod(native.constData(), 0644), 0);
                QCOMPARE(::chown(native.constData(), 65534, 65534), 0);
            }
            planted.append(path);
        }
        const auto entryState = [](const QString &path) {
            struct stat info;
            if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
                return QStringLiteral("missing");
            return QStringLiteral("mode %1 owner %2 size %3 links %4")
                .arg(info.st_mode, 0, 8)
                .arg(info.st_uid)
                .arg(info.st_size)
                .arg(info.st_nlink);
        };
        QStringList before;
        for (const QString &path : std::as_const(planted))
            before.append(entryState(path));
        const QString victimBefore = entryState(victim);

        // Started in a thread of its own: a start that blocks on the pipe is released by
        // opening the pipe's other end, and then fails the test rather than hanging it.
        QThread *start = QThread::create([folder] {
            logger::initLogging(QStringLiteral("Svc"), folder, true);
            qInfo("must reach no planted file");
            logger::finishLogging();
        });
        start->start();
        if (!start->wait(30000)) {
            for (const QString &path : std::as_const(planted))
                ::close(::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK));
            QVERIFY(start->wait(30000));
            delete start;
            QFAIL("the logger's start blocked on a planted pipe");
        }
        delete start;

        QCOMPARE(readFile(victim), QStringLiteral("untouched"));
        QCOMPARE(entryState(victim), victimBefore);
        QStringList after;
        for (const QString &path : std::as_const(planted))
            after.append(entryState(path));
        QCOMPARE(after, before);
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

    // Only the program's own log files count, ordered by the time in their names: the oldest
    // name goes even when its file was touched last, and neither files of other programs,
    // hidden files, sub-folders and links, nor files planted by another account under the
    // program's names with future times (which would push every real log out) count or go.
    void prunesOnlyItsOwnFilesByTheTimeInTheirNames()
    {
        QTemporaryDir dir;
        const QString folder = dir.path();
        const QDateTime base = QDateTime::currentDateTime().addDays(-30);
        const qint64 recently = QDateTime::currentSecsSinceEpoch() - 100;
        QStringList own;
        for (int i = 0; i < 1001; ++i) {
            own.append(logFileName(folder, QStringLiteral("Prune"), base.addSecs(60 * i)));
            QFile file(own.last());
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.close();
            // Modification times the other way round: the oldest name was touched last.
            setModificationTime(own.last(), recently - i);
        }
        QStringList others;
        for (int i = 0; i < 5; ++i)
            others.append(logFileName(folder, QStringLiteral("Other"), base.addSecs(-60 * i)));
        others.append(folder + QStringLiteral("/.hidden-oldest"));
        QStringList planted;
        if (::geteuid() == 0) {
            for (int i = 0; i < 20; ++i)
                planted.append(logFileName(folder, QStringLiteral("Prune"), base.addYears(10).addSecs(i)));
        }
        for (const QString &path : others + planted) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.close();
            setModificationTime(path, recently - 100000);
        }
        for (const QString &path : std::as_const(planted))
            QCOMPARE(::chown(QFile::encodeName(path).constData(), 65534, 65534), 0);
        QDir().mkpath(folder + QStringLiteral("/subfolder"));
        QVERIFY(QFile::link(own.first(), folder + QStringLiteral("/link")));

        QVERIFY(logger::initLogging(QStringLiteral("Prune"), folder, false));

        QVERIFY(!QFileInfo::exists(own.first()));
        for (qsizetype i = 1; i < own.size(); ++i)
            QVERIFY2(QFileInfo::exists(own.at(i)), qPrintable(own.at(i)));
        for (const QString &path : others + planted)
            QVERIFY2(QFileInfo::exists(path), qPrintable(path));
        QVERIFY(QFileInfo(folder + QStringLiteral("/subfolder")).isDir());
        QVERIFY(QFileInfo(folder + QStringLiteral("/link")).isSymLink());
        // 1000 kept plus the new log file.
        QCOMPARE(QDir(folder).entryList({QStringLiteral("Prune_Log_*")}, QDir::Files | QDir::NoSymLinks).size(),
                 1001 + planted.size());
    }
};

QTEST_GUILESS_MAIN(TestLogger)
#include "tst_logger.moc"
