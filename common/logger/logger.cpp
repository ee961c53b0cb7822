#include "logger.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QThread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace logger {

namespace {

struct LogState {
    QString application;
    QString logFolderName;
    QString logFileName;
    QFile *outFile = nullptr;
};

// Serialises every handler call and every change of file.
QMutex handlerMutex;
LogState state;  // guarded by handlerMutex once the handler is installed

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
    const int fd = ::open(nativePath.constData(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0)
        return;  // no file open: the messages of this file are lost
    state.outFile = new QFile;
    if (::fchmod(fd, 0666) != 0)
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
    const QFileInfoList files =
        folder.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDir::Time | QDir::Reversed);
    for (qsizetype i = 0; i < files.size() - maxLogFiles; ++i)
        QFile::remove(files.at(i).absoluteFilePath());
}

bool isSymbolicLink(const QString &path)
{
    struct stat info;
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISLNK(info.st_mode);
}

// Gives every user full access to the folder and everything below it, like
// "chmod -R 777" but without a shell, and never through a symbolic link.
void openFolderToAllUsers(const QString &folder)
{
    const auto openUp = [](const QString &path) {
        if (!isSymbolicLink(path))
            ::chmod(QFile::encodeName(path).constData(), 0777);
    };
    openUp(folder);
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        openUp(it.next());
}

} // namespace

bool initLogging(const QString &name, const QString &logFolder, bool openToAllUsers)
{
    QMutexLocker lock(&handlerMutex);
    state.application = name;
    state.logFolderName = logFolder;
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
