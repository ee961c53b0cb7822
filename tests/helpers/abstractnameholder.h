#pragma once

#include <QByteArray>

#include <sys/types.h>

// Sockets in the abstract socket namespace as another account makes them: made under the
// account's effective uid, so the kernel records that account as their owner (what
// SO_PEERCRED tells the other end). Root only for another account; the account need not
// exist. The name is given without its leading zero byte ("vesk-mavo/0/MyApplication.lock").
namespace abstractsocket {

// A listening socket on the name; -1 where it could not be made.
int listenAs(const QByteArray &name, uid_t uid);
// A socket connected to the name; -1 where it could not be made.
int connectAs(const QByteArray &name, uid_t uid);

} // namespace abstractsocket

// A name held by another account, as someone who takes it first would, until the object goes.
class AbstractNameHolder
{
public:
    AbstractNameHolder(const QByteArray &name, uid_t uid) : fd(abstractsocket::listenAs(name, uid)) {}
    ~AbstractNameHolder();
    AbstractNameHolder(const AbstractNameHolder &) = delete;
    AbstractNameHolder &operator=(const AbstractNameHolder &) = delete;

    bool isValid() const { return fd >= 0; }

private:
    int fd;
};
