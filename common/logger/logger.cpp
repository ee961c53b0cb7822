#include "logger.h"

#include "logfilenames.h"
#include "lostlinesreport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace logger {

namespace {

// The program folder's logs/ is shared by the service and the desktop users of the
// suite's group: set-group-id, so every file in it gets the folder's group; sticky, so
// nobody removes or renames another's files; writable by the group, never by others.
constexpr mode_t sharedFolderMode = S_ISGID | S_ISVTX | 0775;
constexpr mode_t sharedFileMode = 0640;
constexpr mode_t privateFileMode = 0600;

// A name taken by something else (planted, or a file of another account) is passed over
// for the next number, a bounded number of times.
constexpr int maxNamesTried = 100;
// Without a file, opening one is tried again at most this often.
constexpr std::chrono::seconds reopenInterval{10};

void writeToStandardError(const QByteArray &text)
{
    std::fwrite(text.constData(), 1, size_t(text.size()), stderr);
}

struct LogState {
    QString application;
    QString logFolderName;
    QString logFileName;
    mode_t fileMode = privateFileMode; // sharedFileMode in the program folder's shared logs/
    int folderFd = -1;                 // the log folder, opened once: files are opened and removed through it
    int fileFd = -1;                   // the current file, held with a shared lock while it is written
    qint64 fileSize = 0;
    quint64 lastNumber = 0; // of the newest file this program made in the folder
    bool active = false;    // between initLogging and finishLogging
    QString openFailure;    // why no file is open, while the handler is active
    std::chrono::steady_clock::time_point lastOpenAttempt;
    Clocks clocks;
    std::unique_ptr<LostLinesReport> lostLines;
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
                 .arg(state.clocks.wall().toString(QString::fromLatin1(level.timeFormat)),
                      QString::fromUtf8(context.file), QString::fromUtf8(context.function),
                      QString::number(context.line), message);
}

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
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
    if (state.fileFd < 0)
        return;
    ::close(state.fileFd); // releases the file's lock
    state.fileFd = -1;
}

// Names of this program's own log files in the folder, oldest first (see LogFileNames).
// What others put in the folder, under any name, never counts.
QStringList ownLogFilesLocked()
{
    QStringList names;
    const int listFd = ::dup(state.folderFd);
    DIR *listing = listFd < 0 ? nullptr : ::fdopendir(listFd);
    if (!listing) {
        if (listFd >= 0)
            ::close(listFd);
        return names;
    }
    ::rewinddir(listing);
    const LogFileNames fileNames(state.application);
    while (const dirent *entry = ::readdir(listing)) {
        const QString name = QFile::decodeName(entry->d_name);
        struct stat info;
        if (fileNames.numberOf(name) && ::fstatat(state.folderFd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0
            && isOwnLogFile(info))
            names.append(name);
    }
    ::closedir(listing);
    return fileNames.oldestFirst(names);
}

// Whether another writer holds the file: each holds a shared lock on the file it writes.
bool heldByAWriter(const QByteArray &name)
{
    const int fd = ::openat(state.folderFd, name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return held;
}

// The oldest files beyond the limit go, never the one being written, here or by another
// process of this program.
void deleteOldLogsLocked()
{
    if (state.folderFd < 0)
        return;
    const QStringList names = ownLogFilesLocked();
    const QString current = QFileInfo(state.logFileName).fileName();
    qsizetype excess = names.size() - maxLogFiles;
    for (qsizetype i = 0; i < names.size() && excess > 0; ++i) {
        const QByteArray name = QFile::encodeName(names.at(i));
        if ((state.fileFd >= 0 && names.at(i) == current) || heldByAWriter(name))
            continue; // the next oldest goes in its place
        ::unlinkat(state.folderFd, name.constData(), 0);
        --excess;
    }
}

// Creates the next file through the folder's descriptor, never continuing or following
// anything already under its name (a symbolic link, a pipe, another's file): such a
// name is passed over. Returns the descriptor, or -1 with the cause.
int createNextFileLocked(QString *cause)
{
    const LogFileNames fileNames(state.application);
    for (int tried = 0; tried < maxNamesTried; ++tried) {
        const QString name = fileNames.name(state.lastNumber + 1, state.clocks.wall());
        state.logFileName = state.logFolderName + QLatin1Char('/') + name;
        const int fd = ::openat(state.folderFd, QFile::encodeName(name).constData(),
                                O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC,
                                state.fileMode);
        if (fd >= 0) {
            ++state.lastNumber;
            return fd;
        }
        if (errno != EEXIST) {
            *cause = systemError(errno);
            return -1;
        }
        ++state.lastNumber;
    }
    *cause = QStringLiteral("the next %1 names are taken").arg(maxNamesTried);
    return -1;
}

void openNextLogFileLocked()
{
    closeLogFileLocked();
    state.lastOpenAttempt = state.clocks.monotonic();
    QString cause;
    const int fd = createNextFileLocked(&cause);
    if (fd < 0) {
        // Straight to stderr (the journal, for the service), once per cause: this runs under
        // the handler's lock, and again at each retry.
        const QString failure = QStringLiteral("it could not be opened (") + cause + QLatin1Char(')');
        if (failure != state.openFailure)
            std::fprintf(stderr, "Log file %s not opened: %s\n", qUtf8Printable(state.logFileName),
                         qUtf8Printable(cause));
        state.openFailure = failure;
        return;
    }
    state.openFailure.clear();
    ::flock(fd, LOCK_SH);
    if (::fchmod(fd, state.fileMode) != 0)
        qWarning("Unable to set Prmission to log file %d %s", __LINE__, qUtf8Printable(state.logFileName));
    state.fileFd = fd;
    state.fileSize = 0;
}

// The number of the newest file this program made in the folder, so the next one follows it.
quint64 lastNumberLocked()
{
    const QStringList names = ownLogFilesLocked();
    return names.isEmpty() ? 0 : LogFileNames(state.application).numberOf(names.last()).value_or(0);
}

// Writes the whole line or, where the disk refuses part of it, none of it. Returns 0 or the
// error. The file's size is asked for each line, so the limit holds whoever wrote to it.
int appendLineLocked(const QByteArray &line)
{
    struct stat info;
    const qint64 before = ::fstat(state.fileFd, &info) == 0 ? qint64(info.st_size) : state.fileSize;
    qsizetype written = 0;
    while (written < line.size()) {
        const ssize_t n = ::write(state.fileFd, line.constData() + written, size_t(line.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            const int error = n < 0 ? errno : ENOSPC;
            // A part that cannot be cut off again stays; the next line follows it.
            state.fileSize = written > 0 && ::ftruncate(state.fileFd, off_t(before)) != 0 ? before + written : before;
            return error;
        }
        written += n;
    }
    state.fileSize = before + written;
    return 0;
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

void setClocks(Clocks clocks)
{
    QMutexLocker lock(&handlerMutex);
    state.clocks = std::move(clocks);
}

bool initLogging(const QString &name, const QString &logFolder, bool sharedFolder)
{
    QMutexLocker lock(&handlerMutex);
    closeLogFileLocked();
    if (state.folderFd >= 0)
        ::close(state.folderFd);
    state.folderFd = -1;
    state.active = false;
    state.application = name;
    state.logFolderName = logFolder;
    state.fileMode = sharedFolder ? sharedFileMode : privateFileMode;
    if (!QDir(logFolder).exists() && !QDir().mkpath(logFolder))
        return false;
    state.folderFd = openFolder(logFolder, sharedFolder);
    if (state.folderFd < 0)
        return false;
    state.lostLines = std::make_unique<LostLinesReport>(&writeToStandardError, [] { return state.clocks.monotonic(); });
    state.lastNumber = lastNumberLocked();
    deleteOldLogsLocked();
    openNextLogFileLocked();
    state.active = true;
    qInstallMessageHandler(myMessageHandler);
    return true;
}

void finishLogging()
{
    QMutexLocker lock(&handlerMutex);
    closeLogFileLocked();
    state.active = false;
}

void myMessageHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    QMutexLocker lock(&handlerMutex);
    if (!state.active)
        return;
    if (state.fileFd < 0 && state.clocks.monotonic() - state.lastOpenAttempt >= reopenInterval)
        openNextLogFileLocked();
    const QByteArray line = formatLine(type, context, message).toUtf8();
    if (state.fileFd < 0) {
        state.lostLines->lost(type, line, state.logFileName, state.openFailure);
        return;
    }
    if (const int error = appendLineLocked(line)) {
        state.lostLines->lost(type, line, state.logFileName, systemError(error));
        return;
    }
    state.lostLines->written(state.logFileName);
    if (state.fileSize > maxLogFileSize) {
        openNextLogFileLocked();
        deleteOldLogsLocked();
    }
}

void initLogFileName(const QString &name)
{
    QMutexLocker lock(&handlerMutex);
    state.application = name;
    openNextLogFileLocked();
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
