/*
 * Constructs a UDP socket whose traffic bypasses any configured proxy.
 */
#include "lanudpsocket.h"

#include <QNetworkProxy>

LanUdpSocket::LanUdpSocket(QObject *parent) : QUdpSocket(parent)
{
    setProxy(QNetworkProxy::NoProxy);
}
