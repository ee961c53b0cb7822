#pragma once

#include <QAbstractSocket>
#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>

class QUdpSocket;

// One announcement as a listener on the LAN heard it.
struct HeardDatagram {
    QByteArray data;
    QHostAddress sender;
    quint16 senderPort = 0;
    QAbstractSocket::NetworkLayerProtocol protocol = QAbstractSocket::UnknownNetworkLayerProtocol;
    qint64 atMs = 0; // when the kernel received it, since the listener was made

    qint32 type() const;
};

// Listens on port 45454 in both groups (239.255.43.21, ff12::2115) on every interface,
// in the thread that made it. The copies of one datagram that arrive over several
// interfaces within 100 ms are kept once.
class MulticastListener : public QObject
{
    Q_OBJECT

public:
    MulticastListener();

    bool isListening() const;
    QList<HeardDatagram> heard(QAbstractSocket::NetworkLayerProtocol protocol = QAbstractSocket::IPv4Protocol) const;
    QList<qint32> types(QAbstractSocket::NetworkLayerProtocol protocol = QAbstractSocket::IPv4Protocol) const;
    void clear();

private:
    void read(QUdpSocket *socket);

    qint64 madeAtMs = 0; // wall clock, as the kernel stamps arrivals
    QUdpSocket *ipv4 = nullptr;
    QUdpSocket *ipv6 = nullptr;
    QList<HeardDatagram> datagrams;
};
