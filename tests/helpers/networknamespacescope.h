#pragma once

#include <QString>

// While it lives, the calling thread is in another network namespace (a path such as
// /run/netns/NAME), so the sockets it makes meanwhile belong to that namespace and stay
// there; the thread returns to its own namespace when this goes. Needs root.
class NetworkNamespaceScope
{
public:
    explicit NetworkNamespaceScope(const QString &networkNamespace);
    ~NetworkNamespaceScope();
    NetworkNamespaceScope(const NetworkNamespaceScope &) = delete;
    NetworkNamespaceScope &operator=(const NetworkNamespaceScope &) = delete;

    bool isEntered() const { return entered; }

private:
    int own = -1;
    bool entered = false;
};
