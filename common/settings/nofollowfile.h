#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// File access that never goes through a symbolic link in the file's place:
// settings and log files sit in folders other users may write to.
namespace nofollowfile {

// The whole file; nothing when it cannot be opened or is not a regular file (a
// symbolic link, a folder, a pipe).
std::optional<QByteArray> readAll(const QString &path);

// Sets the mode of a regular file this process owns (one it wrote); false for
// anything else, or when the file cannot be opened or the mode not set.
bool setMode(const QString &path, int mode);

// Whether a regular file (not a symbolic link) exists at the path.
bool isRegularFile(const QString &path);
// Whether a regular file of this process's user exists at the path.
bool ownedByThisProcess(const QString &path);

} // namespace nofollowfile
