/*
 * Puts the factory copy in place of the settings file only when the copy is readable and differs
 * from the file, writing it atomically with the given mode.
 */
#include "factorycopy.h"

#include "atomicfilewriter.h"
#include "nofollowfile.h"

namespace factorycopy {

bool restore(const QString &factoryCopyPath, const QString &path, int mode)
{
    const std::optional<QByteArray> factory = nofollowfile::readAll(factoryCopyPath);
    if (!factory)
        return false;
    if (nofollowfile::readAll(path) == factory)
        return false;
    return atomicfilewriter::write(path, *factory, mode);
}

} // namespace factorycopy
