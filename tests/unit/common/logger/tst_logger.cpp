// The log file a program writes: line format per level, rotation, pruning on a clock that
// steps, and what is said on stderr when lines cannot be written.

#include "filesizelimit.h"

#include "logger/logfilenames.h"
#include "logger/logger.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

namespace {

QString readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// A name as releases before the numbered names wrote them.
QString logFileName(const QString &folder, const QString &program, const QDateTime &time)
{
    return QStringLiteral("%1/%2_Log_%3__%4.txt")
        .arg(folder, program, time.date().toString(QStringLiteral("yyyy_MM_dd")),
             time.time().toString(QStringLiteral("hh_mm_ss")));
}

QString numberedName(const QString &folder, const QString &program, quint64 number, const QDateTime &time)
{
    return folder + QLatin1Char('/') + LogFileNames(program).name(number, time);
}

void createFile(const QString &path)
{
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
}

// The wall clock the logger reads, set by the test.
struct ManualWallClock {
    std::shared_ptr<QDateTime> now = std::make_shared<QDateTime>(QDateTime::currentDateTime());
    logger::Clocks clocks() const
    {
        logger::Clocks clocks;
        clocks.wall = [now = now] { return *now; };
        return clocks;
    }
};

// Logs until the current file is past the limit and the next one is started.
void rotate()
{
    const QString current = logger::currentLogFileName();
    const QString chunk(1000, QLatin1Char('x'));
    for (int i = 0; i < 2000 && logger::currentLogFileName() == current; ++i)
        qInfo("%s", qPrintable(chunk));
    QVERIFY(logger::currentLogFileName() != current);
}

QStringList programFiles(const QString &folder, const QString &program)
{
    QStringList names = LogFileNames(program).oldestFirst(QDir(folder).entryList(QDir::Files));
    for (QString &name : names)
        name = QDir(folder).filePath(name);
    return names;
}

// Standard error of this process, read back while the test runs: a pipe, so no limit on
// file sizes applies to it (what it holds stays far below a pipe's buffer).
class StandardErrorCapture
{
public:
    StandardErrorCapture()
    {
        std::fflush(stderr);
        saved = ::dup(STDERR_FILENO);
        QCOMPARE(::pipe2(ends, O_CLOEXEC | O_NONBLOCK), 0);
        ::dup2(ends[1], STDERR_FILENO);
    }
    ~StandardErrorCapture()
    {
        std::fflush(stderr);
        ::dup2(saved, STDERR_FILENO);
        ::close(saved);
        ::close(ends[0]);
        ::close(ends[1]);
    }
    QStringList lines()
    {
        std::fflush(stderr);
        char buffer[4096];
        for (ssize_t n; (n = ::read(ends[0], buffer, sizeof buffer)) > 0;)
            said.append(buffer, n);
        return QString::fromUtf8(said).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

private:
    int ends[2] = {-1, -1};
    int saved = -1;
    QByteArray said;
};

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
    void cleanup()
    {
        logger::finishLogging();
        logger::setClocks({});
    }

    void lineFormatPerLevel()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("logs"));
        QVERIFY(logger::initLogging(QStringLiteral("VeskMavoServices"), folder, false));
        const QString fileName = QFileInfo(logger::currentLogFileName()).fileName();
        QVERIFY2(QRegularExpression(
                     QStringLiteral("^VeskMavoServices_Log_000001_\\d{4}_\\d\\d_\\d\\d__\\d\\d_\\d\\d_\\d\\d\\.txt$"))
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
    // The log goes to the first name nothing holds.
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
        // The names are predictable: the next numbers, stamped with the time (held still here).
        ManualWallClock clock;
        logger::setClocks(clock.clocks());
        QStringList planted;
        for (quint64 number = 1; number <= 10; ++number) {
            const QString path = numberedName(folder, QStringLiteral("Svc"), number, *clock.now);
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
        QString logFile;
        QThread *start = QThread::create([folder, &logFile] {
            logger::initLogging(QStringLiteral("Svc"), folder, true);
            qInfo("must reach no planted file");
            logFile = logger::currentLogFileName();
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
        QCOMPARE(logFile, numberedName(folder, QStringLiteral("Svc"), 11, *clock.now));
        QVERIFY(readFile(logFile).contains(QStringLiteral("must reach no planted file")));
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
        // The crossing line stays in the old file; the next goes to a new one, within the
        // same second too.
        QVERIFY(readFile(first).contains(QStringLiteral("line %1 ").arg(written)));
        QVERIFY(QFileInfo(first).size() < logger::maxLogFileSize + 2000);
        qInfo("last message");
        const QString current = logger::currentLogFileName();
        logger::finishLogging();

        QCOMPARE(LogFileNames(QStringLiteral("Rot")).numberOf(QFileInfo(current).fileName()).value_or(0), quint64(2));
        QVERIFY(!readFile(first).contains(QStringLiteral("last message")));
        QVERIFY(readFile(current).contains(QStringLiteral("last message")));
        QVERIFY(QFileInfo(current).size() < 1000);
    }

    // A wall clock behind the newest log file (a player without a clock battery boots at 1970 or
    // at its last shutdown; an admin sets the time back): the file being written, which is the
    // newest although its name says otherwise, is kept at the next rotation with its lines.
    void aClockBehindTheNewestFileKeepsTheFileBeingWritten()
    {
        QTemporaryDir dir;
        const QDateTime ahead = QDateTime::currentDateTime().addYears(2);
        for (int i = 0; i < logger::maxLogFiles; ++i) {
            QFile file(logFileName(dir.path(), QStringLiteral("Behind"), ahead.addSecs(60 * i)));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        QVERIFY(logger::initLogging(QStringLiteral("Behind"), dir.path(), false));
        const QString first = logger::currentLogFileName();
        qInfo("first line of the run");
        const QString chunk(1000, QLatin1Char('x'));
        while (QFileInfo(first).size() <= logger::maxLogFileSize && QFileInfo::exists(first))
            qInfo("%s", qPrintable(chunk));
        qInfo("after the rotation");

        QVERIFY2(QFileInfo::exists(first), qPrintable(first));
        QVERIFY(readFile(first).contains(QStringLiteral("first line of the run")));
        QVERIFY(readFile(logger::currentLogFileName()).contains(QStringLiteral("after the rotation")));
    }

    // Only the program's own log files count, in the order they were made: the lowest number
    // goes first, whatever the time in its name or its modification time, and before it the
    // names of an older release. Neither files of other programs, hidden files, sub-folders
    // and links, nor files planted by another account under the program's names (which
    // would push every real log out, or the next number far ahead) count or go.
    void prunesOnlyItsOwnFilesInTheOrderTheyWereMade()
    {
        QTemporaryDir dir;
        const QString folder = dir.path();
        const QDateTime base = QDateTime::currentDateTime().addDays(-30);
        const qint64 recently = QDateTime::currentSecsSinceEpoch() - 100;
        QStringList olderRelease;
        for (int i = 0; i < 5; ++i)
            olderRelease.append(logFileName(folder, QStringLiteral("Prune"), base.addYears(5).addSecs(60 * i)));
        QStringList own;
        for (int i = 1; i <= logger::maxLogFiles + 1; ++i) {
            // Stamps and modification times the other way round: the lowest number looks newest.
            own.append(numberedName(folder, QStringLiteral("Prune"), quint64(i), base.addSecs(-60 * i)));
        }
        for (qsizetype i = 0; i < own.size(); ++i) {
            createFile(own.at(i));
            setModificationTime(own.at(i), recently - i);
        }
        QStringList others;
        for (int i = 0; i < 5; ++i)
            others.append(logFileName(folder, QStringLiteral("Other"), base.addSecs(-60 * i)));
        others.append(numberedName(folder, QStringLiteral("Other"), 1, base));
        others.append(folder + QStringLiteral("/.hidden-oldest"));
        QStringList planted;
        if (::geteuid() == 0) {
            for (int i = 0; i < 20; ++i)
                planted.append(numberedName(folder, QStringLiteral("Prune"), 900000 + i, base.addYears(10)));
        }
        for (const QString &path : olderRelease + others + planted) {
            createFile(path);
            setModificationTime(path, recently - 100000);
        }
        for (const QString &path : std::as_const(planted))
            QCOMPARE(::chown(QFile::encodeName(path).constData(), 65534, 65534), 0);
        QDir().mkpath(folder + QStringLiteral("/subfolder"));
        QVERIFY(QFile::link(own.first(), folder + QStringLiteral("/link")));

        QVERIFY(logger::initLogging(QStringLiteral("Prune"), folder, false));

        for (const QString &path : olderRelease + QStringList{own.first()})
            QVERIFY2(!QFileInfo::exists(path), qPrintable(path));
        for (qsizetype i = 1; i < own.size(); ++i)
            QVERIFY2(QFileInfo::exists(own.at(i)), qPrintable(own.at(i)));
        for (const QString &path : others + planted)
            QVERIFY2(QFileInfo::exists(path), qPrintable(path));
        QVERIFY(QFileInfo(folder + QStringLiteral("/subfolder")).isDir());
        QVERIFY(QFileInfo(folder + QStringLiteral("/link")).isSymLink());
        // The next number after the program's own: 1000 kept plus the new log file.
        QCOMPARE(LogFileNames(QStringLiteral("Prune"))
                     .numberOf(QFileInfo(logger::currentLogFileName()).fileName())
                     .value_or(0),
                 quint64(logger::maxLogFiles + 2));
        QCOMPARE(programFiles(folder, QStringLiteral("Prune")).size(), logger::maxLogFiles + 1 + planted.size());
    }

    // The wall clock stepped either way, while a program runs or between its starts: only the
    // oldest files beyond the limit go, never those of this run or the runs just before.
    void aSteppedClockLosesOnlyTheOldestFiles_data()
    {
        QTest::addColumn<QList<QDateTime>>("starts");    // the clock at each start
        QTest::addColumn<QList<QDateTime>>("rotations"); // the clock at each rotation of the last run
        const QDateTime today = QDateTime::currentDateTime();
        const QDateTime epoch = QDateTime::fromSecsSinceEpoch(0);
        QTest::newRow("started two years behind")
            << QList<QDateTime>{today.addYears(-2)} << QList<QDateTime>{today.addYears(-2), today.addYears(-2)};
        QTest::newRow("stepped back two years while running")
            << QList<QDateTime>{today} << QList<QDateTime>{today.addYears(-2), today.addYears(-2).addSecs(60)};
        QTest::newRow("stepped forward two years while running")
            << QList<QDateTime>{today} << QList<QDateTime>{today.addYears(2), today.addYears(2).addSecs(60)};
        QTest::newRow("three boots at 1970") << QList<QDateTime>{epoch, epoch, epoch} << QList<QDateTime>{epoch};
        QTest::newRow("a boot at 1970, stepped to today")
            << QList<QDateTime>{epoch} << QList<QDateTime>{today, today.addSecs(1)};
        QTest::newRow("restarts after a step back")
            << QList<QDateTime>{today.addYears(-1), today.addYears(-1), today.addYears(-1)} << QList<QDateTime>{};
    }

    void aSteppedClockLosesOnlyTheOldestFiles()
    {
        QFETCH(QList<QDateTime>, starts);
        QFETCH(QList<QDateTime>, rotations);
        QTemporaryDir dir;
        const QString folder = dir.path();
        // A full folder of earlier runs, the newest made at today's time.
        const QDateTime today = QDateTime::currentDateTime();
        for (int i = 1; i <= logger::maxLogFiles; ++i)
            createFile(
                numberedName(folder, QStringLiteral("Step"), quint64(i), today.addSecs(i - logger::maxLogFiles)));
        const QStringList earlier = programFiles(folder, QStringLiteral("Step"));

        ManualWallClock clock;
        logger::setClocks(clock.clocks());
        QStringList thisRunsFiles;
        for (qsizetype run = 0; run < starts.size(); ++run) {
            *clock.now = starts.at(run);
            QVERIFY(logger::initLogging(QStringLiteral("Step"), folder, false));
            qInfo("start of run %d", int(run));
            thisRunsFiles.append(logger::currentLogFileName());
            if (run + 1 < starts.size())
                logger::finishLogging();
        }
        for (const QDateTime &time : std::as_const(rotations)) {
            *clock.now = time;
            rotate();
            thisRunsFiles.append(logger::currentLogFileName());
        }
        qInfo("last line");

        // Every file of these runs is there with its lines; of the earlier ones only the
        // oldest went, as many as the new files took the place of.
        for (qsizetype run = 0; run < starts.size(); ++run)
            QVERIFY(readFile(thisRunsFiles.at(run)).contains(QStringLiteral("start of run %1").arg(run)));
        QVERIFY(readFile(thisRunsFiles.last()).contains(QStringLiteral("last line")));
        const QStringList kept = programFiles(folder, QStringLiteral("Step"));
        QCOMPARE(kept.mid(kept.size() - thisRunsFiles.size()), thisRunsFiles);
        const qsizetype earlierKept = kept.size() - thisRunsFiles.size();
        QCOMPARE(kept.mid(0, earlierKept), earlier.mid(earlier.size() - earlierKept));
        // At most the limit, plus the new file of a start (the folder is pruned before it is made).
        QVERIFY(kept.size() <= logger::maxLogFiles + 1);
    }

    // A file another process of the program still writes (it holds a lock on it) is never
    // pruned, however old it looks; the next oldest goes in its place.
    void aFileAnotherWriterHoldsIsKept()
    {
        QTemporaryDir dir;
        const QString folder = dir.path();
        for (int i = 1; i <= logger::maxLogFiles; ++i)
            createFile(numberedName(folder, QStringLiteral("Held"), quint64(i), QDateTime::currentDateTime()));
        const QStringList earlier = programFiles(folder, QStringLiteral("Held"));
        const int held = ::open(QFile::encodeName(earlier.first()).constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
        QVERIFY(held >= 0);
        QCOMPARE(::flock(held, LOCK_SH), 0);

        QVERIFY(logger::initLogging(QStringLiteral("Held"), folder, false));
        rotate();
        ::close(held);

        QVERIFY(QFileInfo::exists(earlier.at(0)));
        QVERIFY(!QFileInfo::exists(earlier.at(1)));
        QVERIFY(!QFileInfo::exists(earlier.at(2)));
        QVERIFY(QFileInfo::exists(earlier.at(3)));
    }

    // A line the file cannot take (here a file-size limit refuses it; a full disk does
    // the same) is said on stderr: once that it happened and why, then the warnings and
    // errors themselves, not the information lines; once the file takes lines again,
    // how many were lost. Nothing half-written stays in the file.
    void linesTheFileCannotTakeGoToStandardError()
    {
        QTemporaryDir dir;
        QVERIFY(logger::initLogging(QStringLiteral("Full"), dir.path(), false));
        const QString path = logger::currentLogFileName();
        qInfo("before the disk filled");
        const qint64 size = QFileInfo(path).size();

        QStringList said;
        {
            StandardErrorCapture standardError;
            {
                const FileSizeLimit full(rlim_t(size + 10));
                qInfo("an information line that is lost");
                qWarning("a warning that matters");
                qCritical("an error that matters");
                qInfo("another information line");
            }
            qInfo("after the disk had room again");
            said = standardError.lines();
        }
        logger::finishLogging();

        QCOMPARE(said.size(), 4);
        QCOMPARE(said.at(0), QStringLiteral("Log file %1 not written: File too large; warnings and errors go to "
                                            "standard error until it can be written again")
                                 .arg(path));
        QVERIFY2(said.at(1).contains(QStringLiteral("[Warning]"))
                     && said.at(1).endsWith(QStringLiteral(":: a warning that matters")),
                 qPrintable(said.at(1)));
        QVERIFY2(said.at(2).contains(QStringLiteral("[Critical]"))
                     && said.at(2).endsWith(QStringLiteral(":: an error that matters")),
                 qPrintable(said.at(2)));
        QCOMPARE(said.at(3), QStringLiteral("Log file %1 written again: 4 log lines were lost").arg(path));
        const QString content = readFile(path);
        QVERIFY(content.contains(QStringLiteral("before the disk filled")));
        QVERIFY(content.contains(QStringLiteral("after the disk had room again")));
        QVERIFY(!content.contains(QStringLiteral("that matters")));
        QVERIFY(content.endsWith(QLatin1Char('\n')));
        QCOMPARE(content.count(QLatin1Char('\n')), 2);
    }
};

QTEST_GUILESS_MAIN(TestLogger)
#include "tst_logger.moc"
