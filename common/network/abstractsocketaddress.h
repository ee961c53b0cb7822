#pragma once

#include <QByteArray>

#include <sys/socket.h>
#include <sys/un.h>

// The address of a name in the abstract socket namespace: a zero byte, then the name (not
// zero-terminated, cut to what the address holds). Returns the address's length.
socklen_t abstractSocketAddress(const QByteArray &name, sockaddr_un *address);
