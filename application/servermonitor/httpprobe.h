#pragma once

#include "checkbound.h"

#include <QNetworkReply>
#include <QUrl>

namespace serverMonitor {

// One GET judged by the status line and headers of the answer: the body is never
// read, however large or slow. Redirects are followed here, each as a request of its
// own, as the network access manager's default policy follows them (at most 50,
// never from HTTPS to HTTP), so no redirect's body is read either. The caller looks the
// first host up (HostLookup); a redirect's new host is looked up here the same way.
class HttpProbe
{
public:
    HttpProbe(int transferTimeoutMs, CheckBound bound);

    // NoError, or the error the network access manager reports for such an answer or failure;
    // OperationCanceledError when it was silent for the transfer time-out or the check ran out.
    QNetworkReply::NetworkError get(const QUrl &url) const;

private:
    int transferTimeoutMs;
    CheckBound bound;
};

} // namespace serverMonitor
