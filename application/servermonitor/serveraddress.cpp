/*
 * Classifies a server address by regular expressions and builds the URLs a web check requests.
 * Each pattern is a function-local static, built on its first use and only read after that. kindOf
 * tries the tests in a fixed order, so an address that fits several takes the first kind that
 * fits. extractIpAddressAndPort reads the address and the port for a TCP check.
 */
#include "serveraddress.h"

#include <QRegularExpression>

#include <regex>
#include <string>

namespace serverMonitor {

namespace {

const QRegularExpression &webAddressPattern()
{
    // The pattern is not anchored, so match succeeds when any part of the text fits it.
    static const QRegularExpression pattern(QStringLiteral(
        R"(((http|https)://)(www.)|(www.)|((http|https)://)|(.com)?[a-zA-Z0-9@:%._\+~#?&//=]{2,256}\.[a-z]{2,6}\b([-a-zA-Z0-9@:%._\+~#?&//=]*))"));
    return pattern;
}

const QRegularExpression &ipUrlPattern()
{
    static const QRegularExpression pattern(QStringLiteral(
        R"(((http|https)://)(www.)|(www.)|((http|https)://)?(([0-9]|[1-9][0-9]|1[0-9][0-9]|2[0-4][0-9]|25[0-5])\.){3}([0-9]|[1-9][0-9]|1[0-9][0-9]|2[0-4][0-9]|25[0-5]))"));
    return pattern;
}

const QRegularExpression &containsIPv4Pattern()
{
    static const QRegularExpression pattern(QStringLiteral(R"(\b(?:\d{1,3}\.){3}\d{1,3}\b)"));
    return pattern;
}

const QRegularExpression &ipv4WithPortPattern()
{
    static const QRegularExpression pattern(QStringLiteral(R"((\b(?:\d{1,3}\.){3}\d{1,3}\b)(?::(\d+))?)"));
    return pattern;
}

const std::regex &plainIPv4Pattern()
{
    static const std::regex pattern(
        R"(^(?:25[0-5]|2[0-4][0-9]|[01]?[0-9][0-9]?)\.(?:25[0-5]|2[0-4][0-9]|[01]?[0-9][0-9]?)\.(?:25[0-5]|2[0-4][0-9]|[01]?[0-9][0-9]?)\.(?:25[0-5]|2[0-4][0-9]|[01]?[0-9][0-9]?)$)",
        std::regex::ECMAScript);
    return pattern;
}

constexpr int highestPort = 65535;

} // namespace

ServerAddressKind ServerAddress::kindOf(const QString &address)
{
    // isIpAddressWithPort comes after the exact test because every plain address also contains an
    // address; it would otherwise take all of them.
    if (isServerNameIsWebPage(address))
        return ServerAddressKind::WebAddress;
    if (isServerNameIP(address))
        return ServerAddressKind::PlainIPv4;
    if (isIpAddressWithPort(address))
        return ServerAddressKind::IPv4WithPort;
    return ServerAddressKind::Unknown;
}

bool ServerAddress::isServerNameIsWebPage(const QString &address)
{
    if (webAddressPattern().match(address).hasMatch())
        return true;
    // The IP URL pattern is tried only for text that contains "http".
    if (address.contains(QLatin1String("http")))
        return ipUrlPattern().match(address).hasMatch();
    return false;
}

bool ServerAddress::isServerNameIP(const QString &address)
{
    // std::regex works on bytes, so the text is handed over as UTF-8; non-ASCII text cannot match
    // the digit-only pattern.
    const std::string bytes = address.toStdString();
    return std::regex_match(bytes, plainIPv4Pattern());
}

bool ServerAddress::isIpAddressWithPort(const QString &address)
{
    return containsIPv4Pattern().match(address).hasMatch();
}

bool ServerAddress::extractIpAddressAndPort(const QString &address, QString &ip, int &port)
{
    const QRegularExpressionMatch match = ipv4WithPortPattern().match(address);
    if (!match.hasMatch())
        return false;
    ip = match.captured(1);
    const QString portText = match.captured(2);
    if (portText.isEmpty()) {
        // An address without ":number" counts as usable, with port 0.
        port = 0;
        return true;
    }
    bool fits = false;
    // The port is read as a long long, so a long run of digits fails to fit instead of overflowing
    // an int; "99999" fits but exceeds 65535 and gives false, with ip already written.
    const qlonglong number = portText.toLongLong(&fits);
    if (!fits || number > highestPort)
        return false;
    port = int(number);
    return true;
}

QStringList ServerAddress::getHttpURLList(const QString &address)
{
    return {QStringLiteral("https://") + address, QStringLiteral("http://") + address};
}

QStringList ServerAddress::webCheckUrls(const QString &address)
{
    if (!address.startsWith(QLatin1String("www")) && address.startsWith(QLatin1String("http")))
        return {address};
    return getHttpURLList(address);
}

} // namespace serverMonitor
