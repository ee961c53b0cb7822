#include "logger.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QRegularExpression>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace logger {

namespace {

struct LogState {
    QString application;
    QString logFolderName;
    QString logFileName;
    mode_t fileMode = 0600; // 0640 in the program folder's shared logs/
    int folderFd = -1;      // the log folder, opened once: files are opened and removed through it
    QFile *outFile = nullptr;
};

// Serialises every handler call and every change of file.
QMutex handlerMutex;
LogState state; // guarded by handlerMutex once the handler is installed

// The program folder's logs/ is shared by the service and the desktop users of the
// suite's group: set-group-id, so every file in it gets the folder's group; sticky, so
// nobody removes or renames another's files; writable by the group, never by others.
constexpr mode_t sharedFolderMode = S_ISGID | S_ISVTX | 0775;
constexpr mode_t sharedFileMode = 0640;
constexpr mode_t privateFileMode = 0600;

struct LevelFormat {
    const char *format;
    const char *timeFormat;
};

LevelFormat levelFormat(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg: return {"[%1][Debug] %2 :: %3 :: %4 :: %5\n", "dd-MMM-yy hh.mm.ss.zzz A"};
    case QtInfoMsg: return {"[%1][Info] %2 :: %3 :: %4 :: %5\n", "dd-MMM-yy hh:mm:ss.zzz A"};
    case QtWarningMsg: return {"[%1][Warning] %2 :: %3 :: %4 :: %5\n", "dd-MMM-yy hh.mm.ss.zzz A"};
    case QtCriticalMsg: return {"[%1][Critical] %2 :: %3 :: %4 :: %5\n", "dd-MMM-yy hh.mm.ss.zzz A"};
    case QtFatalMsg: break;
    }
    return {"[%1][Fatal] %2 :: %3 :: %4 :: %5\n", "dd-MMM-yy hh.mm.ss.zzz A"};
}

QString formatLine(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    const LevelFormat level = levelFormat(type);
    const QString prefix = QStringLiteral("[%1::%2]")
                               .arg(QCoreApplication::applicationPid())
                               .arg(reinterpret_cast<quintptr>(QThread::currentThreadId()));
    // One multi-argument arg() fills all five placeholders in one pass, so a
    // "%1" inside the message stays as it is.
    return prefix
           + QString::fromLatin1(level.format)
                 .arg(QDateTime::currentDateTime().toString(QString::fromLatin1(level.timeFormat)),
                      QString::fromUtf8(context.file), QString::fromUtf8(context.function),
                      QString::number(context.line), message);
}

// A file this program may append to and prune: a regular file of this process's user
// with no other name. Another owner's file, a pipe, a device or a hard link to a file
// elsewhere is none of its own, whatever its name.
bool isOwnLogFile(const struct stat &info)
{
    return S_ISREG(info.st_mode) && info.st_nlink == 1 && info.st_uid == ::geteuid();
}

void closeLogFileLocked()
{
    if (!state.outFile)
        return;
    state.outFile->close();
    delete state.outFile;
    state.outFile = nullptr;
}

// Opens (or continues) the file through the folder's descriptor. A symbolic link in its
// place is not followed, and O_NONBLOCK keeps a pipe from blocking the open; whatever
// is not a file of this program's own is closed again untouched.
void openLogFileLocked(const QString &path)
{
    const QByteArray name = QFile::encodeName(QFileInfo(path).fileName());
    const int fd = ::openat(state.folderFd, name.constData(),
                            O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC,
                            state.fileMode);
    struct stat info;
    if (fd < 0 || ::fstat(fd, &info) != 0 || !isOwnLogFile(info)) {
        if (fd >= 0)
            ::close(fd);
        // Straight to stderr (the journal, for the service): with no file open the handler drops
        // messages, and this runs under its lock.
        std::fprintf(stderr, "Log file %s not opened: not a regular file of this program's own\n",
                     qUtf8Printable(path));
        return; // no file open: the messages of this file are lost
    }
    ::fcntl(fd, F_SETFL, O_APPEND);
    state.outFile = new QFile;
    if (::fchmod(fd, state.fileMode) != 0)
        qWarning("Unable to set Prmission to log file %d %s", __LINE__, qUtf8Printable(path));
    state.outFile->open(fd, QIODevice::WriteOnly | QIODevice::Append, QFileDevice::AutoCloseHandle);
}

QString logFileNamePattern(const QString &name)
{
    return QRegularExpression::escape(name) + QStringLiteral("_Log_\\d{4}_\\d\\d_\\d\\d__\\d\\d_\\d\\d_\\d\\d\\.txt");
}

void initLogFileNameLocked(const QString &name)
{
    closeLogFileLocked();
    const QTime time = QTime::currentTime();
    const QDate date = QDate::currentDate();
    state.logFileName = state.logFolderName
                        + QStringLiteral("/%1_Log_%2__%3.txt")
                              .arg(name, date.toString(QStringLiteral("yyyy_MM_dd")),
                                   time.toString(QStringLiteral("hh_mm_ss")));
    openLogFileLocked(state.logFileName);
}

// Names of this program's own log files in the folder, oldest first: their names carry
// the start time in a fixed-width form, so they sort as their times do. File times are
// not used (anyone who may write a file may set them), and what others put in the
// folder, under any name, never counts.
QList<QByteArray> ownLogFilesLocked()
{
    const QRegularExpression pattern(QRegularExpression::anchoredPattern(logFileNamePattern(state.application)));
    QList<QByteArray> names;
    const int listFd = ::dup(state.folderFd);
    DIR *listing = listFd < 0 ? nullptr : ::fdopendir(listFd);
    if (!listing) {
        if (listFd >= 0)
            ::close(listFd);
        return names;
    }
    ::rewinddir(listing);
    while (const dirent *entry = ::readdir(listing)) {
        struct stat info;
        if (pattern.match(QFile::decodeName(entry->d_name)).hasMatch()
            && ::fstatat(state.folderFd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 && isOwnLogFile(info))
            names.append(QByteArray(entry->d_name));
    }
    ::closedir(listing);
    std::sort(names.begin(), names.end());
    return names;
}

void deleteOldLogsLocked()
{
    if (state.folderFd < 0)
        return;
    const QList<QByteArray> names = ownLogFilesLocked();
    for (qsizetype i = 0; i < names.size() - maxLogFiles; ++i)
        ::unlinkat(state.folderFd, names.at(i).constData(), 0);
}

// The folder's descriptor; the shared folder is never reached through a symbolic link
// and, when this process owns it, gets its mode.
int openFolder(const QString &folder, bool shared)
{
    const int fd = ::open(QFile::encodeName(folder).constData(),
                          O_RDONLY | O_DIRECTORY | O_CLOEXEC | (shared ? O_NOFOLLOW : 0));
    struct stat info;
    if (fd >= 0 && shared && ::fstat(fd, &info) == 0 && info.st_uid == ::geteuid())
        ::fchmod(fd, sharedFolderMode);
    return fd;
}

} // namespace

bool initLogging(const QString &name, const QString &logFolder, bool sharedFolder)
{
    QMutexLocker lock(&handlerMutex);
    closeLogFileLocked();
    if (state.folderFd >= 0)
        ::close(state.folderFd);
    state.folderFd = -1;
    state.application = name;
    state.logFolderName = logFolder;
    state.fileMode = sharedFolder ? sharedFileMode : privateFileMode;
    if (!QDir(logFolder).exists() && !QDir().mkpath(logFolder))
        return false;
    state.folderFd = openFolder(logFolder, sharedFolder);
    if (state.folderFd < 0)
        return false;
    deleteOldLogsLocked();
    initLogFileNameLocked(name);
    qInstallMessageHandler(myMessageHandler);
    return true;
}

void finishLogging()
{
    QMutexLocker lock(&handlerMutex);
    closeLogFileLocked();
}

void myMessageHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    QMutexLocker lock(&handlerMutex);
    if (!state.outFile)
        return;
    state.outFile->write(formatLine(type, context, message).toUtf8());
    state.outFile->flush();
    if (state.outFile->size() > maxLogFileSize) {
        initLogFileNameLocked(state.application);
        deleteOldLogsLocked();
    }
}

void initLogFileName(const QString &name)
{
    QMutexLocker lock(&handlerMutex);
    initLogFileNameLocked(name);
}

void deleteOldLogs()
{
    QMutexLocker lock(&handlerMutex);
    deleteOldLogsLocked();
}

QString currentLogFileName()
{
    QMutexLocker lock(&handlerMutex);
    return state.logFileName;
}

} // namespace logger
