#pragma once

#include <QString>
#include <QTemporaryDir>
#include <QUdpSocket>

// A name server on 127.0.0.1:53 that takes every query and answers none, made the
// resolver of this process and of the programs it starts: a resolv.conf of its own
// is bound over /etc/resolv.conf. Only inside privatenetwork::enter's namespaces,
// which keep the port and the mount from everything else. The resolver waits 30 s
// a try, three tries, for every name it is asked that /etc/hosts does not hold.
class SilentResolver
{
public:
    SilentResolver();
    ~SilentResolver();

    // Empty once it is in place; else what went wrong.
    QString error() const { return problem; }
    // Queries taken so far.
    int queries();

private:
    QTemporaryDir dir;
    QUdpSocket socket;
    QString problem;
    bool mounted = false;
    int taken = 0;
};
