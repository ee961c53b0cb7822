#include "factorycopy.h"

#include "atomicfilewriter.h"
#include "nofollowfile.h"
#include "xmlfiletype.h"

namespace factorycopy {

bool restore(const QString &programDirectory, const QString &fileName, int mode)
{
    const std::optional<QByteArray> factory = nofollowfile::readAll(
        settingsfiles::factoryCopyPath(programDirectory, fileName));
    if (!factory)
        return false;
    const QString path = programDirectory + QLatin1Char('/') + fileName;
    if (nofollowfile::readAll(path) == factory)
        return false;
    return atomicfilewriter::write(path, *factory, mode);
}

} // namespace factorycopy
