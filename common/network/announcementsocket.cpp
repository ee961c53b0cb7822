/*
 * Binds one shared socket to the announcement port on any IPv4 address and joins the group on each
 * interface. The destructor leaves the group the same way before abort().
 */
#include "announcementsocket.h"

#include "protocol/ipcmessageid.h"
#include "protocol/multicastannouncement.h"

#include <QNetworkInterface>

namespace {

QHostAddress ipv4Group()
{
    return QHostAddress(QString::fromLatin1(announcement::IPV4_GROUP));
}

} // namespace

AnnouncementSocket::~AnnouncementSocket()
{
    if (state() == QAbstractSocket::BoundState)
        leaveOnEveryInterface();
    abort();
}

bool AnnouncementSocket::open()
{
    // Aborting first lets open() be called again on a socket that is already bound.
    abort();
    if (!bind(QHostAddress(QHostAddress::AnyIPv4), vesk::ports::multicast,
              QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint)) {
        qInfo("Multicast socket unable to bind....%s", qUtf8Printable(errorString()));
        return false;
    }
    joinOnEveryInterface();
    return true;
}

void AnnouncementSocket::joinOnEveryInterface()
{
    // Joined once per address entry, as a repeated join on one interface fails harmlessly.
    for (const QNetworkInterface &interface : QNetworkInterface::allInterfaces()) {
        for (const QNetworkAddressEntry &entry : interface.addressEntries()) {
            qInfo("Ip Address:: %s Protocol::IPv4Protocol  interface humanReadableName:: %s",
                  qUtf8Printable(entry.ip().toString()), qUtf8Printable(interface.humanReadableName()));
            joinMulticastGroup(ipv4Group(), interface);
        }
    }
}

void AnnouncementSocket::leaveOnEveryInterface()
{
    for (const QNetworkInterface &interface : QNetworkInterface::allInterfaces()) {
        // Leaves as many times as open() joined, once per address entry, going by the interfaces
        // as they are now.
        for (int i = 0; i < interface.addressEntries().size(); ++i)
            leaveMulticastGroup(ipv4Group(), interface);
    }
}
