/*
 * Takes the connections waiting on the lock's listening socket whenever the notifier reports it
 * readable, and closes each at once after reading its peer's uid. A connection from this account
 * counts as a second start; others go to a rate-limited warning. One pass takes at most 64 and
 * emits secondStart() once, however many second starts it found.
 */
#include "secondstartlistener.h"

#include "network/socketownercheck.h"
#include "singleinstancelock.h"

#include <QDebug>

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Connections taken in one pass, so a flood of them cannot hold the window's thread.
constexpr int connectionsPerPass = 64;

} // namespace

SecondStartListener::SecondStartListener(const SingleInstanceLock &lock, QObject *parent)
    : QObject(parent),
      listening(lock.socketDescriptor()),
      refusalLog(RateLimitedLog::defaultInterval, &std::chrono::steady_clock::now,
                 QStringLiteral("Closed %1 more connections of [%2] to the single-instance socket in the last %3 s"))
{
    // Without a held lock the descriptor is -1 and no notifier is made, so nothing is ever
    // accepted.
    if (listening < 0)
        return;
    notifier = std::make_unique<QSocketNotifier>(listening, QSocketNotifier::Read);
    connect(notifier.get(), &QSocketNotifier::activated, this, &SecondStartListener::acceptPending);
}

void SecondStartListener::acceptPending()
{
    bool secondStarted = false;
    for (int taken = 0; taken < connectionsPerPass; ++taken) {
        const int connection = ::accept4(listening, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        // Interrupted or aborted connections do not end the pass, but they still count toward its
        // 64.
        if (connection < 0 && (errno == EINTR || errno == ECONNABORTED))
            continue;
        // For any other error the notifier is disabled, and the pass then ends at the check below.
        if (connection < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            // Out of descriptors, say: the waiting connection would wake this for ever.
            qWarning("Second starts are no longer heard: %s", std::strerror(errno));
            notifier->setEnabled(false);
        }
        // An empty queue ends the pass; further connections make the notifier fire again.
        if (connection < 0)
            break;
        ucred credentials{};
        socklen_t size = sizeof(credentials);
        // The connection carries no data; only the peer's credentials are read, before the
        // descriptor is closed.
        const bool known = ::getsockopt(connection, SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0;
        ::close(connection);
        if (known && credentials.uid == ::geteuid()) {
            secondStarted = true;
            continue;
        }
        const QString account = known ? SocketOwnerCheck::accountText(credentials.uid) : QStringLiteral("unknown");
        if (refusalLog.admit(account))
            qWarning("Closed a connection to the single-instance socket: it belongs to %s, not to this account",
                     qUtf8Printable(account));
    }
    // Several second starts in one pass still give one signal.
    if (!secondStarted)
        return;
    qInfo("This program was started again: its window is shown");
    Q_EMIT secondStart();
}
