#pragma once

#include <QString>
#include <QtGlobal>

// One log file per run in the program's log folder, fed by Qt's message
// handler; a new file after 1 MiB, at most the 1000 newest files kept.
namespace logger {

inline constexpr qint64 maxLogFileSize = 1024 * 1024;
inline constexpr int maxLogFiles = 1000;

// Starts logging under the program name. Returns false only when the log folder
// does not exist and cannot be created (messages then keep going to stderr).
// openToAllUsers opens the folder and everything in it to every user; otherwise the
// log files are the owner's alone.
bool initLogging(const QString &name, const QString &logFolder, bool openToAllUsers);

// Closes the current file; later messages are dropped.
void finishLogging();

void myMessageHandler(QtMsgType type, const QMessageLogContext &context, const QString &message);

// Closes the current file and opens a new one named after name and the current time.
void initLogFileName(const QString &name);

// Deletes the oldest files of the log folder until at most maxLogFiles remain.
void deleteOldLogs();

// Path of the current log file (empty before logging starts).
QString currentLogFileName();

} // namespace logger
