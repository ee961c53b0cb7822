#pragma once

#include <QByteArray>
#include <QString>

#include <chrono>

// Replaces a whole file so that a reader in another process sees either the old or the new
// content, never half a file, and so that a power cut after the write leaves the new one.
// The content goes to a temporary file ".<name>.XXXXXX" in the same folder, gets its mode
// (and the group of the file it replaces) and is synced; then it is renamed over the target
// and the folder is synced, which makes the rename itself durable. A symbolic link in the
// target's place is replaced, never followed. A file is never rewritten in place.
namespace atomicfilewriter {

// Returns whether the file now holds the content, durably. Otherwise the file keeps what it
// held (unless only the last sync failed: then it may hold the new content, not yet on disk)
// and reason, when given, says why, with the system's own words for the cause (no space,
// a read-only file system, a folder this account may not create files in).
bool write(const QString &path, const QByteArray &content, int mode, QString *reason = nullptr);

// A writer killed between its temporary file and the rename leaves the temporary
// behind. Removes those of path that are older than staleAfter (a writer holds its
// temporary for a moment only, so another program's write in progress is left alone)
// and returns how many went.
int removeStaleTemporaries(const QString &path, std::chrono::seconds staleAfter = std::chrono::seconds(10));

} // namespace atomicfilewriter
