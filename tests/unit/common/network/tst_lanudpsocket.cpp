// LAN and loopback sockets beside a proxy set up for the internet traffic: a
// socket that asks for the proxy cannot even bind, these go straight.

#include "network/announcementsocket.h"
#include "network/lanudpsocket.h"
#include "protocol/ipcmessageid.h"
#include "unreachableproxy.h"

#include <QNetworkDatagram>
#include <QTest>

namespace {

// The datagram the socket holds, or waits for.
QByteArray nextDatagram(QUdpSocket &socket)
{
    if (!socket.hasPendingDatagrams() && !socket.waitForReadyRead(10000))
        return QByteArray();
    return socket.receiveDatagram().data();
}

} // namespace

class TestLanUdpSocket : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void anOrdinarySocketIsRefusedByTheProxy()
    {
        UnreachableProxy proxy;
        QUdpSocket socket;
        QVERIFY(!socket.bind(QHostAddress(QHostAddress::LocalHost), 0));
        QCOMPARE(socket.error(), QAbstractSocket::ProxyConnectionRefusedError);
    }

    void datagramsPassBesideTheProxy()
    {
        UnreachableProxy proxy;
        LanUdpSocket receiver;
        LanUdpSocket sender; // bound by its first datagram
        QVERIFY2(receiver.bind(QHostAddress(QHostAddress::LocalHost), 0), qPrintable(receiver.errorString()));
        QCOMPARE(sender.writeDatagram("ping", QHostAddress(QHostAddress::LocalHost), receiver.localPort()), 4);
        QCOMPARE(nextDatagram(receiver), QByteArray("ping"));
        // A socket closed and bound again keeps going straight.
        receiver.abort();
        QVERIFY2(receiver.bind(QHostAddress(QHostAddress::LocalHost), 0), qPrintable(receiver.errorString()));
        QCOMPARE(sender.writeDatagram("pong", QHostAddress(QHostAddress::LocalHost), receiver.localPort()), 4);
        QCOMPARE(nextDatagram(receiver), QByteArray("pong"));
    }

    void theAnnouncementSocketOpensBesideTheProxy()
    {
        UnreachableProxy proxy;
        AnnouncementSocket announcements;
        QVERIFY2(announcements.open(), qPrintable(announcements.errorString()));
        LanUdpSocket sender;
        QCOMPARE(sender.writeDatagram("hello", QHostAddress(QHostAddress::LocalHost), vesk::ports::multicast), 5);
        QCOMPARE(nextDatagram(announcements), QByteArray("hello"));
    }
};

QTEST_GUILESS_MAIN(TestLanUdpSocket)
#include "tst_lanudpsocket.moc"
