#pragma once

#include <QByteArray>

#include <sys/types.h>

// A listening socket in the abstract socket namespace, made and held by another account: a
// child process that drops to the uid and gid (no supplementary groups; the account need not
// exist), binds the name and listens, as someone who takes a name first would. Root only
// (isValid() is false otherwise). The child ends when the object goes.
class AbstractNameHolder
{
public:
    // name: without the leading zero byte ("vesk-mavo/0/MyApplication.lock").
    AbstractNameHolder(const QByteArray &name, uid_t uid, gid_t gid);
    ~AbstractNameHolder();
    AbstractNameHolder(const AbstractNameHolder &) = delete;
    AbstractNameHolder &operator=(const AbstractNameHolder &) = delete;

    bool isValid() const { return listening; }

private:
    pid_t child = -1;
    int toChild = -1;
    bool listening = false;
};
