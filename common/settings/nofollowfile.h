#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// File access that never goes through a symbolic link in the file's place:
// settings and log files sit in folders other users may write to.
namespace nofollowfile {

// No settings, list or state file comes near this size (the largest, a list of a thousand
// saved topologies, holds some 100 KiB); a file beyond it is refused before it is read, so
// a huge or sparse file in its place costs neither memory nor time.
inline constexpr qint64 maxFileBytes = 4 * 1024 * 1024;

// The whole file; nothing when it cannot be opened, is not a regular file (a symbolic
// link, a folder, a pipe, a device) or holds more than maxFileBytes. The file is opened
// without blocking, and a regular file is read in bounded time: nothing in place of a
// settings file can hold the reader.
std::optional<QByteArray> readAll(const QString &path);

// Sets the mode of a regular file this process owns (one it wrote); false for
// anything else, or when the file cannot be opened or the mode not set.
bool setMode(const QString &path, int mode);

// Whether a regular file (not a symbolic link) exists at the path.
bool isRegularFile(const QString &path);
// Whether a regular file of this process's user exists at the path.
bool ownedByThisProcess(const QString &path);

} // namespace nofollowfile
