/*
 * Decides whether the local UDP sockets behind a datagram belong to root, this program's user or a
 * member of the group, and words the verdicts for log lines. checkSource first refuses fixed cases
 * (the receiving socket's own address and port, then a refused port). Only then does it ask the
 * kernel for the one socket the source names, and only when that owner is allowed does it list
 * every socket with the port. Copies of a check share the account cache.
 */
#include "socketownercheck.h"

#include "protocol/ipcmessageid.h"
#include "veskversion.h"

#include <unistd.h>

QString SocketOwnerCheck::Verdict::ownerText() const
{
    return owner ? accountText(*owner) : QStringLiteral("no single owner");
}

SocketOwnerCheck SocketOwnerCheck::suiteAccounts()
{
    using namespace vesk::ports;
    return SocketOwnerCheck(::geteuid(), QByteArray(VESK_GROUP), Lookups(),
                            {serviceIpc, applicationIpc, heartbeat, configToolCommand, configToolReply, multicast});
}

SocketOwnerCheck SocketOwnerCheck::serviceAccounts()
{
    return SocketOwnerCheck(::geteuid(), QByteArray());
}

SocketOwnerCheck::SocketOwnerCheck(uid_t ownUser, QByteArray group)
    : SocketOwnerCheck(ownUser, std::move(group), Lookups())
{
}

// Members are initialised in declaration order, so group copies the parameter before accounts
// moves it into the cache.
SocketOwnerCheck::SocketOwnerCheck(uid_t ownUser, QByteArray group, Lookups lookups, QList<quint16> refusedSourcePorts)
    : ownUser(ownUser),
      group(group),
      lookups(std::move(lookups)),
      refusedSourcePorts(std::move(refusedSourcePorts)),
      accounts(std::make_shared<AccountDatabaseCache>(std::move(group)))
{
}

SocketOwnerCheck::Verdict SocketOwnerCheck::checkSource(const QHostAddress &address, quint16 port,
                                                        const QHostAddress &peer, quint16 peerPort) const
{
    Verdict verdict;
    verdict.sourcePort = port;
    if (port == peerPort && address.isEqual(peer, QHostAddress::ConvertV4MappedToIPv4)) {
        verdict.refusedSource = RefusedSource::receivingSocket;
        return verdict;
    }
    if (refusedSourcePorts.contains(port)) {
        verdict.refusedSource = RefusedSource::suitePort;
        return verdict;
    }
    // The cheap probe: the socket that address:port would deliver peer's datagram to. An unfound
    // or disallowed owner ends the check here, and its uid is kept for the refusal text.
    verdict.owner = lookups.receiver(address, port, peer, peerPort);
    if (!verdict.owner || !allows(*verdict.owner))
        return verdict;
    // With UdpSocketOwner::of this is empty when the port's sockets have several owners or none,
    // or when the kernel could not be asked, so allowing needs exactly one owner, and that one
    // allowed.
    verdict.owner = lookups.soleOwner(address, port);
    verdict.allowed = verdict.owner && allows(*verdict.owner);
    return verdict;
}

SocketOwnerCheck::Verdict SocketOwnerCheck::checkSender(const QNetworkDatagram &datagram) const
{
    return checkSource(datagram.senderAddress(), quint16(datagram.senderPort()), datagram.destinationAddress(),
                       quint16(datagram.destinationPort()));
}

SocketOwnerCheck::Verdict SocketOwnerCheck::checkReceiver(const QHostAddress &address, quint16 port,
                                                          const QHostAddress &peer, quint16 peerPort) const
{
    Verdict verdict;
    verdict.owner = lookups.receiver(address, port, peer, peerPort);
    verdict.allowed = verdict.owner && allows(*verdict.owner);
    return verdict;
}

bool SocketOwnerCheck::allows(uid_t uid) const
{
    // uid 0 is root, allowed by every check.
    return uid == 0 || uid == ownUser || accounts->isGroupMember(uid);
}

QString SocketOwnerCheck::refusalText(const Verdict &verdict) const
{
    switch (verdict.refusedSource) {
    case RefusedSource::receivingSocket:
        return QStringLiteral("its source is the receiving socket's own address and port");
    case RefusedSource::suitePort:
        return QStringLiteral("its source port %1 is one of the suite's own, from which nothing is sent to here")
            .arg(verdict.sourcePort);
    case RefusedSource::none: break;
    }
    return QStringLiteral("its socket belongs to %1, not to %2").arg(refusedSenderText(verdict), allowedText());
}

QString SocketOwnerCheck::refusedSenderText(const Verdict &verdict) const
{
    // A source refused whatever its owner had no owner looked up, so its port names it.
    if (verdict.refusedSource != RefusedSource::none)
        return QStringLiteral("port %1").arg(verdict.sourcePort);
    return verdict.owner ? accounts->accountText(*verdict.owner) : QStringLiteral("no single owner");
}

QString SocketOwnerCheck::allowedText() const
{
    QString text = QStringLiteral("root");
    // For uid 1000 and group g this builds "root, uid 1000 or a member of g"; without a group the
    // comma becomes "or", giving "root or uid 1000", and for root with no group just "root".
    if (ownUser != 0)
        text += QStringLiteral(", uid %1").arg(ownUser);
    if (!group.isEmpty())
        text += QStringLiteral(" or a member of %1").arg(QString::fromUtf8(group));
    else if (ownUser != 0)
        text.replace(QStringLiteral(", "), QStringLiteral(" or "));
    return text;
}

QString SocketOwnerCheck::accountText(uid_t uid)
{
    return AccountDatabaseCache::readAccountText(uid);
}
