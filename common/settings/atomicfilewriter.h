#pragma once

#include <QByteArray>
#include <QString>

#include <chrono>

// Replaces a whole file so that a reader in another process sees either the old
// or the new content, never half a file. The content goes to a temporary file
// ".<name>.XXXXXX" in the same folder, gets its mode (and the group of the file it
// replaces), and is renamed over the target; a symbolic link in the target's place is
// replaced, never followed.
namespace atomicfilewriter {

// Returns whether the file now holds the content. When no temporary file can be made
// or filled beside it (no space, no inodes), the file stays as it was, false is
// returned and reason (when given) says why. One exception: in a folder this process
// may not create files in, an existing regular file it may write is overwritten in
// place (a desktop program in a root-owned program folder), only when the disk has
// room for all of it; a file it may not write is left alone.
bool write(const QString &path, const QByteArray &content, int mode, QString *reason = nullptr);

// A writer killed between its temporary file and the rename leaves the temporary
// behind. Removes those of path that are older than staleAfter (a writer holds its
// temporary for a moment only, so another program's write in progress is left alone)
// and returns how many went.
int removeStaleTemporaries(const QString &path, std::chrono::seconds staleAfter = std::chrono::seconds(10));

} // namespace atomicfilewriter
