#include "loopbackhttpserver.h"

#include <QTcpServer>
#include <QTcpSocket>

namespace {

QByteArray reasonOf(int status)
{
    switch (status) {
    case 200: return "OK";
    case 401: return "Unauthorized";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    default: return "Status";
    }
}

} // namespace

LoopbackHttpServer::LoopbackHttpServer(int status, const QHostAddress &listenAddress, quint16 port)
    : address(listenAddress), wantedPort(port), replyStatus(status)
{
    start();
    ready.acquire();
}

LoopbackHttpServer::~LoopbackHttpServer()
{
    quit();
    wait();
}

quint16 LoopbackHttpServer::unusedPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

QStringList LoopbackHttpServer::requests() const
{
    const QMutexLocker lock(&requestsMutex);
    return received;
}

int LoopbackHttpServer::requestCount() const
{
    return int(requests().size());
}

void LoopbackHttpServer::run()
{
    QTcpServer server;
    const bool listening = server.listen(address, wantedPort);
    if (listening)
        listeningPort = server.serverPort();
    ready.release();
    if (!listening)
        return;
    QObject::connect(&server, &QTcpServer::newConnection, &server, [this, &server] {
        while (QTcpSocket *socket = server.nextPendingConnection()) {
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                if (socket->property("answered").toBool())
                    return;
                const QByteArray head = socket->peek(socket->bytesAvailable());
                if (!head.contains("\r\n\r\n"))
                    return;
                socket->setProperty("answered", true);
                {
                    const QMutexLocker lock(&requestsMutex);
                    received.append(QString::fromLatin1(head.left(head.indexOf("\r\n"))));
                }
                const int status = replyStatus;
                QByteArray reply = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonOf(status) + "\r\n";
                if (status == 401)
                    reply += "WWW-Authenticate: Basic realm=\"vesk\"\r\n";
                reply += "Content-Length: 0\r\nConnection: close\r\n\r\n";
                socket->write(reply);
                socket->disconnectFromHost();
            });
        }
    });
    exec();
}
