#include "floodguard.h"

#include <QDebug>

#include <cerrno>
#include <cstring>

FloodGuard::FloodGuard(QString name, bool loopbackOnly, QObject *parent, Clock clock, std::chrono::milliseconds hold)
    : QObject(parent), name(std::move(name)), loopbackOnly(loopbackOnly), clock(std::move(clock))
{
    floodEnd.setSingleShot(true);
    floodEnd.setInterval(hold);
    connect(&floodEnd, &QTimer::timeout, this, &FloodGuard::endFlood, Qt::DirectConnection);
}

void FloodGuard::attach(int socketDescriptor)
{
    descriptor = socketDescriptor;
    apply();
}

void FloodGuard::taken(const QHostAddress &sender, quint16 port)
{
    bool isIPv4 = false;
    const SenderFilter::Sender taken{sender.toIPv4Address(&isIPv4), port};
    if (!isIPv4 || (!admitted.isEmpty() && admitted.first() == taken))
        return;
    admitted.removeOne(taken);
    admitted.prepend(taken);
    if (admitted.size() > admittedSenders)
        admitted.removeLast();
    if (flooded)
        apply();
}

void FloodGuard::refused()
{
    const auto now = clock();
    if (now - secondStart >= std::chrono::seconds(1)) {
        secondStart = now;
        refusalsThisSecond = 0;
    }
    // Under the filter only one in sampledShare of the flood arrives.
    refusalsThisSecond += flooded ? int(SenderFilter::sampledShare) : 1;
    if (refusalsThisSecond < refusalsPerSecond)
        return;
    refusalsThisSecond = 0;
    secondStart = now;
    floodEnd.start();
    if (flooded)
        return;
    flooded = true;
    qWarning("%s is flooded: more than %d datagrams refused in a second; until that ends, its queue takes only the "
             "senders it took last (%d) and one in %d of the others",
             qUtf8Printable(name), refusalsPerSecond, int(admitted.size()), int(SenderFilter::sampledShare));
    apply();
}

void FloodGuard::endFlood()
{
    flooded = false;
    qInfo("%s is no longer flooded: its queue takes every sender again", qUtf8Printable(name));
    apply();
}

void FloodGuard::apply()
{
    if (descriptor < 0)
        return;
    SenderFilter::Rules rules;
    rules.loopbackOnly = loopbackOnly;
    if (flooded) {
        rules.admitted = admitted;
        rules.others = SenderFilter::Others::sampled;
    }
    if (!SenderFilter::apply(descriptor, rules))
        qWarning("%s: the kernel refused the socket's filter: %s", qUtf8Printable(name), strerror(errno));
}
