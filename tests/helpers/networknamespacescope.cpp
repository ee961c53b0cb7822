/*
 * Moves the calling thread into another network namespace with setns. Before the move it opens a
 * descriptor to the thread's own namespace, and the destructor returns to it.
 */
#include "networknamespacescope.h"

#include <QFile>
#include <QtGlobal>

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

NetworkNamespaceScope::NetworkNamespaceScope(const QString &networkNamespace)
    : own(::open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC))
{
    const int target = ::open(QFile::encodeName(networkNamespace).constData(), O_RDONLY | O_CLOEXEC);
    entered = own >= 0 && target >= 0 && ::setns(target, CLONE_NEWNET) == 0;
    if (target >= 0)
        ::close(target);
}

NetworkNamespaceScope::~NetworkNamespaceScope()
{
    // Sockets made after a failed return would land in the other namespace, so that failure aborts
    // the test.
    if (entered && ::setns(own, CLONE_NEWNET) != 0)
        qFatal("cannot return to the test's own network namespace");
    if (own >= 0)
        ::close(own);
}
