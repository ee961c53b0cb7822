#pragma once

#include <QByteArray>
#include <QString>

#include <sys/types.h>

// The lock that keeps a desktop program to one instance per account: a listening socket in
// the abstract socket namespace named by the lock's name and the account's uid
// ("@vesk-mavo/1000/MyApplication.lock"), so every start of the account finds it whatever
// its environment ($XDG_RUNTIME_DIR, $TMPDIR, a runtime folder it cannot write), and it
// goes with the process that holds it, however that ends. The namespace is the network
// namespace's, as are the ports the programs bind. A start that finds the name held by
// its own account has asked that instance to show its window (SecondStartListener): the
// connection is the request. A name held by another account (the kernel tells a socket's
// owner), or a holder that does not answer, stops nothing: the program runs without the
// lock and failure() says why, for the log. Held until the object goes.
class SingleInstanceLock
{
public:
    enum class Outcome {
        taken,
        heldByAnotherInstance,
        unavailable,
    };

    explicit SingleInstanceLock(QString lockName);
    ~SingleInstanceLock();
    SingleInstanceLock(const SingleInstanceLock &) = delete;
    SingleInstanceLock &operator=(const SingleInstanceLock &) = delete;

    Outcome tryLock();
    QString failure() const { return failureText; }
    // "@vesk-mavo/<uid>/<lock name>", as ss -xl shows it.
    QString name() const;
    // The listening socket while the lock is taken; -1 otherwise.
    int socketDescriptor() const { return listening; }

private:
    enum class Holder {
        none,
        thisAccount,
        anotherAccount,
        notAnswering,
        unknown,
    };
    // Connects to the name: who holds it. *holder is the holder's uid where one answered.
    Holder askHolder(uid_t *holder);
    // Binds and listens; false with errno set where that failed.
    bool listen();

    const QString lockName;
    const QByteArray address; // the abstract name, without its leading zero byte
    int listening = -1;
    QString failureText;
};
