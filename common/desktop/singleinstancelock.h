#pragma once

#include <QLockFile>
#include <QString>

#include <memory>

// The lock that keeps a desktop program to one instance per account: a lock file in the
// account's runtime folder ($XDG_RUNTIME_DIR, or, where that is unset or not the account's
// own, the per-user folder of mode 0700 that Qt makes in the temporary folder), where no
// other account can write. Another account's file can neither stop the program nor outlast
// the instance that made it. A lock that cannot be made for another reason than a running
// instance (no such folder, a full or read-only disk) does not stop the program either:
// failure() says why, for the log. Held until the object goes.
class SingleInstanceLock
{
public:
    enum class Outcome {
        taken,
        heldByAnotherInstance,
        unavailable,
    };

    explicit SingleInstanceLock(QString fileName);

    // Tries for 100 ms.
    Outcome tryLock();
    QString failure() const { return failureText; }

private:
    const QString fileName;
    std::unique_ptr<QLockFile> lock;
    QString failureText;
};
