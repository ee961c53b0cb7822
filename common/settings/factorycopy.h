#pragma once

#include <QString>

// Puts an installed factory copy (in the program directory's "config" folder) in place
// of the settings file it is the copy of.
namespace factorycopy {

// Returns whether the settings file changed: false when there is no readable
// factory copy, when the file already holds exactly its bytes, or when writing
// failed. A restore that changed nothing is no reason to reboot, so a broken
// installation cannot make the machine reboot at every start.
bool restore(const QString &factoryCopyPath, const QString &path, int mode);

} // namespace factorycopy
