#include "httpprobe.h"

#include "hostlookup.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkRequest>

#include <memory>

namespace serverMonitor {

namespace {

constexpr qint64 readAheadBytes = 64 * 1024;

// The answers the manager follows when they name a location.
bool isRedirect(int status)
{
    switch (status) {
    case 301:
    case 302:
    case 303:
    case 305:
    case 307:
    case 308: return true;
    default: return false;
    }
}

// The manager's error for a final answer with this HTTP status: NoError below 400.
QNetworkReply::NetworkError errorOfStatus(int status)
{
    switch (status) {
    case 400: return QNetworkReply::ProtocolInvalidOperationError;
    case 401: return QNetworkReply::AuthenticationRequiredError;
    case 403: return QNetworkReply::ContentAccessDenied;
    case 404: return QNetworkReply::ContentNotFoundError;
    case 405: return QNetworkReply::ContentOperationNotPermittedError;
    case 407: return QNetworkReply::ProxyAuthenticationRequiredError;
    case 409: return QNetworkReply::ContentConflictError;
    case 410: return QNetworkReply::ContentGoneError;
    case 418: return QNetworkReply::ProtocolInvalidOperationError;
    case 500: return QNetworkReply::InternalServerError;
    case 501: return QNetworkReply::OperationNotImplementedError;
    case 503: return QNetworkReply::ServiceUnavailableError;
    default: break;
    }
    if (status < 400)
        return QNetworkReply::NoError;
    return status > 500 ? QNetworkReply::UnknownServerError : QNetworkReply::UnknownContentError;
}

} // namespace

HttpProbe::HttpProbe(int transferTimeout, CheckBound checkBound) : transferTimeoutMs(transferTimeout), bound(checkBound)
{
}

QNetworkReply::NetworkError HttpProbe::get(const QUrl &url) const
{
    QNetworkAccessManager manager;
    manager.setTransferTimeout(transferTimeoutMs);
    QUrl target = url;
    for (int redirects = 0;; ++redirects) {
        QNetworkRequest request(target);
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        const std::unique_ptr<QNetworkReply> reply(manager.get(request));
        // Holds the manager's reading to a little ahead of the headers.
        reply->setReadBufferSize(readAheadBytes);

        QEventLoop loop;
        QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
        QObject::connect(reply.get(), &QNetworkReply::metaDataChanged, &loop, [&loop, &reply] {
            if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid())
                loop.quit();
        });
        if (!reply->isFinished() && !bound.run(loop)) {
            reply->abort();
            return QNetworkReply::OperationCanceledError;
        }

        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (!status.isValid())
            return reply->error(); // no answer at all
        const QByteArray location = reply->rawHeader("Location");
        reply->abort(); // the body, if any, is not wanted
        if (!isRedirect(status.toInt()) || location.isEmpty())
            return errorOfStatus(status.toInt());

        const QUrl next = target.resolved(QUrl(QString::fromUtf8(location)));
        if (!next.isValid() || (next.scheme() != QLatin1String("http") && next.scheme() != QLatin1String("https")))
            return QNetworkReply::ProtocolUnknownError;
        if (redirects == request.maximumRedirectsAllowed())
            return QNetworkReply::TooManyRedirectsError;
        if (target.scheme() == QLatin1String("https") && next.scheme() == QLatin1String("http"))
            return QNetworkReply::InsecureRedirectError;
        // The manager's own name lookup cannot be stopped, and the program's exit waits for it:
        // a redirect to another host is followed only once the bounded lookup has an answer.
        const QString nextHost = next.host(QUrl::FullyDecoded);
        if (nextHost != target.host(QUrl::FullyDecoded)
            && !HostLookup::resolve(nextHost, transferTimeoutMs, bound).answered)
            return QNetworkReply::OperationCanceledError;
        target = next;
    }
}

} // namespace serverMonitor
