#pragma once

#include <QByteArray>
#include <QString>

// Replaces a whole file so that a reader in another process sees either the old
// or the new content, never half a file. The content goes to a temporary file
// in the same folder, gets its mode, and is renamed over the target; a symbolic
// link in the target's place is replaced, never followed.
namespace atomicfilewriter {

// When the folder does not let this process create files (the application may
// only have write access to the file itself), the file is rewritten in place,
// still without following a symbolic link. Returns whether all bytes were written.
bool write(const QString &path, const QByteArray &content, int mode);

} // namespace atomicfilewriter
