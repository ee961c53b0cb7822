#pragma once

#include <memory>

class QNetworkProxyFactory;

// While alive, every socket of this process that asks which proxy to take is told
// to go through a SOCKS5 proxy on a loopback port that refuses connections: an
// administrator's proxy for the internet traffic, made certain to fail. A socket
// that takes it cannot bind; the system configuration stands again afterwards.
class UnreachableProxy
{
public:
    UnreachableProxy();
    ~UnreachableProxy();
    UnreachableProxy(const UnreachableProxy &) = delete;
    UnreachableProxy &operator=(const UnreachableProxy &) = delete;

private:
    int heldPort = -1; // bound, never listening: connections to it are refused
    bool usedSystemConfiguration = false;
};
