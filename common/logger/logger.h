#pragma once

#include <QDateTime>
#include <QString>
#include <QtGlobal>

#include <chrono>
#include <functional>

// One log file per run in the program's log folder, fed by Qt's message handler; a new
// file after 1 MiB, at most the 1000 newest of the program's own files kept. Files are
// numbered in the order they were made (see LogFileNames), so a wall clock stepped either
// way loses only the oldest files beyond the limit, and none that a program still writes.
// Lines that cannot be written (a full or read-only disk) are reported on stderr
// (see LostLinesReport).
namespace logger {

inline constexpr qint64 maxLogFileSize = 1024 * 1024;
inline constexpr int maxLogFiles = 1000;

// The clocks the logger reads: the wall clock stamps names and lines, the monotonic one
// paces what it retries and reports. Tests step them; the programs keep these.
struct Clocks {
    std::function<QDateTime()> wall = [] { return QDateTime::currentDateTime(); };
    std::function<std::chrono::steady_clock::time_point()> monotonic = [] { return std::chrono::steady_clock::now(); };
};

// Before initLogging.
void setClocks(Clocks clocks);

// Starts logging under the program name. Returns false only when the log folder does not
// exist and cannot be created, or cannot be opened (the shared folder is never one reached
// through a symbolic link); messages then keep going to stderr. sharedFolder names the
// program folder's logs/, which the service shares with the desktop users of the suite's
// group: the folder (when this process owns it) is made set-group-id, sticky and writable
// by its group, never by others, and the log files are readable by the group (0640).
// Otherwise the log files are the owner's alone (0600). Either way a file is only ever
// created new: nothing already under its name is opened.
bool initLogging(const QString &name, const QString &logFolder, bool sharedFolder);

// Closes the current file; later messages are dropped.
void finishLogging();

void myMessageHandler(QtMsgType type, const QMessageLogContext &context, const QString &message);

// Closes the current file and opens the next one, named after name and the current time.
void initLogFileName(const QString &name);

// Deletes this program's oldest log files (in the order they were made) until at most
// maxLogFiles of them remain; files of other programs and others' files are left alone,
// and so is a file that a process of this program writes.
void deleteOldLogs();

// Path of the current log file (empty before logging starts).
QString currentLogFileName();

} // namespace logger
