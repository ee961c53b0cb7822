#include "routeportfinder.h"

#include "protocol/ledrecords.h"
#include "system/systemcommand.h"

#include <QRegularExpression>

#include <utility>

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace serverMonitor {

RoutePortFinder::RoutePortFinder(PortLinks portLinks, playerfailover::VYXIPAddress::InterfaceSource source, int wait)
    : links(std::move(portLinks)), interfaces(std::move(source)), waitMs(wait)
{
}

QString RoutePortFinder::getRoutePort(const QString &host) const
{
    if (host.isEmpty())
        return QString();

    const QString address = resolveIPv4(host);
    QString output;
    if (!address.isEmpty()) {
        // The address is the resolver's own dotted text, so it cannot read as an option.
        const systemcommand::Result route = systemcommand::run(
            QStringLiteral("ip"), {QStringLiteral("route"), QStringLiteral("get"), QStringLiteral("to"), address},
            waitMs);
        output = QString::fromUtf8(route.standardOutput);
    }

    const QString port = output.isEmpty() ? QString() : portOfRoute(output, links, interfaces());
    if (port.isEmpty())
        qInfo("No route found %s", qUtf8Printable(output));
    return port;
}

QString RoutePortFinder::resolveIPv4(const QString &host)
{
    addrinfo hints{};
    hints.ai_flags = AI_CANONNAME;
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    addrinfo *answer = nullptr;
    const int status = ::getaddrinfo(host.toUtf8().constData(), nullptr, &hints, &answer);
    if (status != 0) {
        qWarning("getaddrinfo() failed: %s", gai_strerror(status));
        return QString();
    }

    QString text;
    for (const addrinfo *entry = answer; entry; entry = entry->ai_next) {
        if (entry->ai_family != AF_INET)
            continue;
        char buffer[INET_ADDRSTRLEN] = {};
        const auto *ipv4 = reinterpret_cast<const sockaddr_in *>(entry->ai_addr);
        if (::inet_ntop(AF_INET, &ipv4->sin_addr, buffer, sizeof buffer))
            text = QString::fromLatin1(buffer);
        break;
    }
    ::freeaddrinfo(answer);
    return text;
}

QString RoutePortFinder::routeDevice(const QString &routeOutput)
{
    static const QRegularExpression whitespace(QStringLiteral("\\s+"));
    const QStringList tokens = routeOutput.split(whitespace, Qt::SkipEmptyParts);
    const qsizetype dev = tokens.indexOf(QStringLiteral("dev"));
    return dev >= 0 && dev + 1 < tokens.size() ? tokens.at(dev + 1) : QString();
}

QString RoutePortFinder::portOfRoute(const QString &routeOutput, const PortLinks &links,
                                     const QList<NetworkInterfaceRecord> &interfaces)
{
    const QString device = routeDevice(routeOutput);
    if (device.isEmpty())
        return QString();

    QList<QHostAddress> deviceAddresses;
    for (const NetworkInterfaceRecord &interface : interfaces) {
        if (interface.name == device)
            deviceAddresses = interface.addresses;
    }

    const std::pair<const char *, const PortLink *> ports[] = {
        {LANPORT_1, &links.lan1}, {LANPORT_2, &links.lan2}, {WIFIPORT, &links.wireless}};
    for (const auto &[name, link] : ports) {
        if (link->up && !link->address.isEmpty() && deviceAddresses.contains(QHostAddress(link->address)))
            return QString::fromLatin1(name);
    }
    return QString();
}

} // namespace serverMonitor
