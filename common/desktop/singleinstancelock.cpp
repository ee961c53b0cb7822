#include "singleinstancelock.h"

#include <QStandardPaths>

SingleInstanceLock::SingleInstanceLock(QString fileName) : fileName(std::move(fileName)) {}

SingleInstanceLock::Outcome SingleInstanceLock::tryLock()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty()) {
        failureText = QStringLiteral("no runtime folder of this account ($XDG_RUNTIME_DIR unset or not its own, and "
                                     "none could be made in the temporary folder)");
        return Outcome::unavailable;
    }
    const QString path = folder + QLatin1Char('/') + fileName;
    lock = std::make_unique<QLockFile>(path);
    if (lock->tryLock(100))
        return Outcome::taken;
    switch (lock->error()) {
    case QLockFile::LockFailedError: return Outcome::heldByAnotherInstance;
    case QLockFile::PermissionError: failureText = QStringLiteral("%1 cannot be made: no permission").arg(path); break;
    default: failureText = QStringLiteral("%1 cannot be made or read (a full or read-only disk?)").arg(path); break;
    }
    lock.reset();
    return Outcome::unavailable;
}
