#pragma once

#include <QString>
#include <QtGlobal>

// One log file per run in the program's log folder, fed by Qt's message
// handler; a new file after 1 MiB, at most the 1000 newest of the program's own
// files kept.
namespace logger {

inline constexpr qint64 maxLogFileSize = 1024 * 1024;
inline constexpr int maxLogFiles = 1000;

// Starts logging under the program name. Returns false only when the log folder
// does not exist and cannot be created, or cannot be opened (the shared folder is never
// one reached through a symbolic link); messages then keep going to stderr.
// sharedFolder names the program folder's logs/, which the service shares with the
// desktop users of the suite's group: the folder (when this process owns it) is made
// set-group-id, sticky and writable by its group, never by others, and the log files
// are readable by the group (0640). Otherwise the log files are the owner's alone (0600).
// Either way only a regular file of this process's user with no other link is written.
bool initLogging(const QString &name, const QString &logFolder, bool sharedFolder);

// Closes the current file; later messages are dropped.
void finishLogging();

void myMessageHandler(QtMsgType type, const QMessageLogContext &context, const QString &message);

// Closes the current file and opens a new one named after name and the current time.
void initLogFileName(const QString &name);

// Deletes this program's oldest log files (by the time in their names) until at most
// maxLogFiles of them remain; files of other programs and others' files are left alone.
void deleteOldLogs();

// Path of the current log file (empty before logging starts).
QString currentLogFileName();

} // namespace logger
