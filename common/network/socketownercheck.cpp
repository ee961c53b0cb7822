#include "socketownercheck.h"

#include "veskversion.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

namespace {

// Runs a reentrant account-database query with a buffer that grows until the record fits;
// the record's texts point into the buffer.
template <typename Record, typename Query>
bool lookUp(Record &record, std::vector<char> &buffer, Query query)
{
    buffer.resize(1024);
    for (;;) {
        Record *found = nullptr;
        const int error = query(&record, buffer.data(), buffer.size(), &found);
        if (error == ERANGE && buffer.size() < (1U << 20)) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        return error == 0 && found;
    }
}

} // namespace

QString SocketOwnerCheck::Verdict::ownerText() const
{
    return owner ? accountText(*owner) : QStringLiteral("no single owner");
}

SocketOwnerCheck SocketOwnerCheck::suiteAccounts()
{
    return SocketOwnerCheck(::geteuid(), QByteArray(VESK_GROUP));
}

SocketOwnerCheck SocketOwnerCheck::serviceAccounts()
{
    return SocketOwnerCheck(::geteuid(), QByteArray());
}

SocketOwnerCheck::SocketOwnerCheck(uid_t ownUser, QByteArray group)
    : SocketOwnerCheck(ownUser, std::move(group), Lookups())
{
}

SocketOwnerCheck::SocketOwnerCheck(uid_t ownUser, QByteArray group, Lookups lookups)
    : ownUser(ownUser), group(std::move(group)), lookups(std::move(lookups))
{
}

SocketOwnerCheck::Verdict SocketOwnerCheck::check(const QHostAddress &address, quint16 port, const QHostAddress &peer,
                                                  quint16 peerPort) const
{
    Verdict verdict;
    verdict.owner = lookups.receiver(address, port, peer, peerPort);
    if (!verdict.owner || !allows(*verdict.owner))
        return verdict;
    verdict.owner = lookups.soleOwner(address, port);
    verdict.allowed = verdict.owner && allows(*verdict.owner);
    return verdict;
}

SocketOwnerCheck::Verdict SocketOwnerCheck::checkSender(const QNetworkDatagram &datagram) const
{
    return check(datagram.senderAddress(), quint16(datagram.senderPort()), datagram.destinationAddress(),
                 quint16(datagram.destinationPort()));
}

bool SocketOwnerCheck::allows(uid_t uid) const
{
    return uid == 0 || uid == ownUser || isGroupMember(uid);
}

QString SocketOwnerCheck::allowedText() const
{
    QString text = QStringLiteral("root");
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
    passwd account{};
    std::vector<char> texts;
    if (!lookUp(account, texts, [uid](passwd *record, char *buffer, size_t size, passwd **found) {
            return ::getpwuid_r(uid, record, buffer, size, found);
        }))
        return QStringLiteral("uid %1").arg(uid);
    return QStringLiteral("uid %1 (%2)").arg(uid).arg(QString::fromUtf8(account.pw_name));
}

bool SocketOwnerCheck::isGroupMember(uid_t uid) const
{
    if (group.isEmpty())
        return false;
    ::group suite{};
    std::vector<char> groupTexts;
    const QByteArray &name = group;
    if (!lookUp(suite, groupTexts, [&name](::group *record, char *buffer, size_t size, ::group **found) {
            return ::getgrnam_r(name.constData(), record, buffer, size, found);
        }))
        return false;
    passwd account{};
    std::vector<char> accountTexts;
    if (!lookUp(account, accountTexts, [uid](passwd *record, char *buffer, size_t size, passwd **found) {
            return ::getpwuid_r(uid, record, buffer, size, found);
        }))
        return false;
    if (account.pw_gid == suite.gr_gid)
        return true;
    for (char **member = suite.gr_mem; member && *member; ++member) {
        if (std::strcmp(*member, account.pw_name) == 0)
            return true;
    }
    return false;
}
