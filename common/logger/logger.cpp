#include "logger.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QThread>

#include <cstring>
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
    mode_t fileMode = 0600; // 0666 only for a folder opened to every user
    QFile *outFile = nullptr;
};

// Serialises every handler call and every change of file.
QMutex handlerMutex;
LogState state; // guarded by handlerMutex once the handler is installed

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

void closeLogFileLocked()
{
    if (!state.outFile)
        return;
    state.outFile->close();
    delete state.outFile;
    state.outFile = nullptr;
}

// Opens (or continues) the file without following a symbolic link planted in its place.
void openLogFileLocked(const QString &path)
{
    const QByteArray nativePath = QFile::encodeName(path);
    const int fd = ::open(nativePath.constData(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC,
                          state.fileMode);
    if (fd < 0)
        return; // no file open: the messages of this file are lost
    state.outFile = new QFile;
    if (::fchmod(fd, state.fileMode) != 0)
        qWarning("Unable to set Prmission to log file %d %s", __LINE__, qUtf8Printable(path));
    state.outFile->open(fd, QIODevice::WriteOnly | QIODevice::Append, QFileDevice::AutoCloseHandle);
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

void deleteOldLogsLocked()
{
    QDir folder(state.logFolderName);
    const QFileInfoList files = folder.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks,
                                                     QDir::Time | QDir::Reversed);
    for (qsizetype i = 0; i < files.size() - maxLogFiles; ++i)
        QFile::remove(files.at(i).absoluteFilePath());
}

// How deep the walk goes below the log folder; the programs make no folders there.
constexpr int maxFolderDepth = 8;

// An entry of dirFd gets the mode through a descriptor opened without following a
// symbolic link, so an entry swapped for a link after it was looked at is never
// followed; only regular files and folders are touched (a pipe, a socket or a
// device is left alone, and not even opened).
int openEntry(int dirFd, const char *name, bool *isFolder)
{
    struct stat info;
    if (::fstatat(dirFd, name, &info, AT_SYMLINK_NOFOLLOW) != 0 || !(S_ISREG(info.st_mode) || S_ISDIR(info.st_mode)))
        return -1;
    const int fd = ::openat(dirFd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    if (::fstat(fd, &info) != 0 || !(S_ISREG(info.st_mode) || S_ISDIR(info.st_mode))) {
        ::close(fd);
        return -1;
    }
    *isFolder = S_ISDIR(info.st_mode);
    return fd;
}

// Walks the folder by descriptors (never by path, so no folder on the way can be a
// link either) and opens every entry to all users.
void openUpEntries(int folderFd, int depth)
{
    if (depth > maxFolderDepth)
        return;
    const int listFd = ::dup(folderFd);
    DIR *listing = listFd < 0 ? nullptr : ::fdopendir(listFd);
    if (!listing) {
        if (listFd >= 0)
            ::close(listFd);
        return;
    }
    while (const dirent *entry = ::readdir(listing)) {
        if (::strcmp(entry->d_name, ".") == 0 || ::strcmp(entry->d_name, "..") == 0)
            continue;
        bool isFolder = false;
        const int fd = openEntry(folderFd, entry->d_name, &isFolder);
        if (fd < 0)
            continue;
        ::fchmod(fd, 0777);
        if (isFolder)
            openUpEntries(fd, depth + 1);
        ::close(fd);
    }
    ::closedir(listing);
}

// Gives every user full access to the folder and everything below it, like
// "chmod -R 777" but without a shell and never through a symbolic link.
void openFolderToAllUsers(const QString &folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fchmod(fd, 0777);
    openUpEntries(fd, 0);
    ::close(fd);
}

} // namespace

bool initLogging(const QString &name, const QString &logFolder, bool openToAllUsers)
{
    QMutexLocker lock(&handlerMutex);
    state.application = name;
    state.logFolderName = logFolder;
    state.fileMode = openToAllUsers ? 0666 : 0600;
    if (!QDir(logFolder).exists() && !QDir().mkpath(logFolder))
        return false;
    if (openToAllUsers)
        openFolderToAllUsers(logFolder);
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
