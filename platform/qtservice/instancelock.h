#pragma once

#include <QString>

// One running instance of a service per program folder: an exclusive lock (flock) on the
// folder itself, taken before the service touches anything and held until the process
// ends, however it ends (the kernel lets go of it then). No file is made, so a read-only
// folder is locked as well.
class InstanceLock
{
public:
    enum class Result {
        Taken,         // this process holds the lock until it ends
        HeldByAnother, // another process holds it: holderPid() names it
        Failed,        // the folder cannot be locked: errorString() says why
    };

    explicit InstanceLock(QString folder);

    Result take();
    // The process that holds the lock on the folder, as the kernel's lock table names it in
    // this process's view; 0 when it names none.
    qint64 holderPid() const;
    QString errorString() const;

private:
    const QString folder;
    QString error;
};
