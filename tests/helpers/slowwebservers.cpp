/*
 * Configures three loopback servers and lists their URLs as port plus path, in the order trickle,
 * huge, circle.
 */
#include "slowwebservers.h"

SlowWebServers::SlowWebServers()
{
    trickling.setBody(1000000, 100);
    // The shift gives 2147483648 bytes (2 GiB); qint64 keeps it from overflowing int.
    huge.setBody(qint64(2) << 30);
    circling.setRedirect("/again", 500);
}

QStringList SlowWebServers::urls() const
{
    const QString url = QStringLiteral("http://127.0.0.1:%1/%2");
    return {url.arg(trickling.port()).arg(QLatin1String("trickle")), url.arg(huge.port()).arg(QLatin1String("huge")),
            url.arg(circling.port()).arg(QLatin1String("circle"))};
}
