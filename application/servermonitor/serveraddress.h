#pragma once

#include <QString>
#include <QStringList>

namespace serverMonitor {

// How a server is checked follows from how its address is written.
enum class ServerAddressKind {
    WebAddress,   // HTTPS and HTTP requests
    PlainIPv4,    // requests, then ping from each port's address
    IPv4WithPort, // a TCP connection
    Unknown,      // never reachable
};

// The address rules of the server monitor; the window uses them to validate a
// new address. The patterns are built once and only read, so any thread may ask.
class ServerAddress
{
public:
    // The kind in the order a check tries them: web address first.
    static ServerAddressKind kindOf(const QString &address);

    static bool isServerNameIsWebPage(const QString &address);
    // The whole address is a dotted IPv4 address.
    static bool isServerNameIP(const QString &address);
    // A dotted IPv4 address stands anywhere in the text (a port is not required).
    static bool isIpAddressWithPort(const QString &address);
    // The first IPv4 address in the text and the number after its ':' (0 without one).
    // False when there is no address, or when that number lies outside 0-65535: it
    // names no port and is not wrapped (ip is set, port keeps its value).
    static bool extractIpAddressAndPort(const QString &address, QString &ip, int &port);
    // {"https://" + address, "http://" + address}
    static QStringList getHttpURLList(const QString &address);
    // The URLs a web address is requested at: an address that begins with
    // "http" as typed, any other with the HTTPS and then the HTTP prefix.
    static QStringList webCheckUrls(const QString &address);
};

} // namespace serverMonitor
