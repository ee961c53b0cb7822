/*
 * Runs an HTTP responder in a thread of its own, with its own event loop. The constructor starts
 * the thread and blocks on the semaphore until run() has bound the socket or failed, so port() and
 * isListening() hold on return. Each connection is answered once, after its whole header has
 * arrived: its request line is recorded, then it gets either a delayed 302 or the set status and a
 * body written in paced or flow-controlled pieces. Settings are atomics or guarded by the mutex
 * because the test's thread changes them while this one serves.
 */
#include "loopbackhttpserver.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <memory>

namespace {

// Unpaced bodies go out in 64 KiB writes, and no more is queued while 256 KiB still wait unwritten
// in the socket.
constexpr qint64 chunkBytes = 64 * 1024;
constexpr qint64 bufferedBytes = 4 * chunkBytes;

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
    // quit() ends exec() in run(), and wait() joins the thread, which destroys the QTcpServer with
    // its child sockets there.
    quit();
    wait();
}

quint16 LoopbackHttpServer::unusedPort()
{
    QTcpServer probe;
    // Port 0 lets the system choose one; the probe closes on return, so the port is free then, but
    // anything may take it before it is used.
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

void LoopbackHttpServer::setBody(qint64 length, int byteIntervalMs)
{
    bodyLength = length;
    bodyByteIntervalMs = byteIntervalMs;
}

void LoopbackHttpServer::setRedirect(const QByteArray &location, int holdMs)
{
    const QMutexLocker lock(&requestsMutex);
    redirectLocation = location;
    redirectHoldMs = holdMs;
}

void LoopbackHttpServer::run()
{
    QTcpServer server;
    const bool listening = server.listen(address, wantedPort);
    if (listening)
        listeningPort = server.serverPort();
    // Released on failure too, or the constructor would block forever; listeningPort stays 0 in
    // that case.
    ready.release();
    if (!listening)
        return;
    // The server, its sockets and the timers all live in this thread, so these lambdas run here
    // and use the socket directly.
    QObject::connect(&server, &QTcpServer::newConnection, &server, [this, &server] {
        while (QTcpSocket *socket = server.nextPendingConnection()) {
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                // A client may send more after its header; the property makes later readyRead
                // calls do nothing.
                if (socket->property("answered").toBool())
                    return;
                // peek leaves the bytes in the buffer, so a header that arrives over several reads
                // is checked whole each time until the blank line shows up.
                const QByteArray head = socket->peek(socket->bytesAvailable());
                if (!head.contains("\r\n\r\n"))
                    return;
                socket->setProperty("answered", true);
                QByteArray location;
                {
                    const QMutexLocker lock(&requestsMutex);
                    received.append(QString::fromLatin1(head.left(head.indexOf("\r\n"))));
                    location = redirectLocation;
                }
                if (location.isEmpty()) {
                    answer(socket);
                    return;
                }
                // The socket is the context object, so a client that disconnects first
                // (deleteLater removes the socket) cancels the redirect.
                QTimer::singleShot(int(redirectHoldMs), socket, [socket, location] {
                    socket->write("HTTP/1.1 302 Found\r\nLocation: " + location
                                  + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
                    socket->disconnectFromHost();
                });
            });
        }
    });
    exec();
}

void LoopbackHttpServer::answer(QTcpSocket *socket)
{
    // Each setting is read once, so a change from the test's thread cannot give the header one
    // length and the body another.
    const int status = replyStatus;
    const qint64 length = bodyLength;
    QByteArray reply = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonOf(status) + "\r\n";
    if (status == 401)
        reply += "WWW-Authenticate: Basic realm=\"vesk\"\r\n";
    reply += "Content-Length: " + QByteArray::number(length) + "\r\nConnection: close\r\n\r\n";
    socket->write(reply);
    if (length == 0)
        socket->disconnectFromHost();
    else
        sendBody(socket, length, bodyByteIntervalMs);
}

void LoopbackHttpServer::sendBody(QTcpSocket *socket, qint64 length, int byteIntervalMs)
{
    // Shared so that every copy of sendMore, whether held by the timer or by the bytesWritten
    // connection, counts down the same remaining length.
    auto left = std::make_shared<qint64>(length);
    // At most bufferedBytes wait in this server for the client, a byte or a chunk at a time.
    const auto sendMore = [this, socket, left, byteIntervalMs] {
        do {
            if (*left == 0 || socket->state() != QAbstractSocket::ConnectedState
                || socket->bytesToWrite() >= bufferedBytes)
                return;
            // Paced mode writes one byte per tick and leaves the loop; unpaced mode loops until
            // the 256 KiB limit. For a 300 KiB body four 64 KiB chunks are queued, then each
            // bytesWritten that finds the buffer below the limit adds more.
            const qint64 bytes = byteIntervalMs > 0 ? 1 : std::min(*left, chunkBytes);
            socket->write(QByteArray(bytes, 'v'));
            *left -= bytes;
            bodySent += bytes;
            if (*left == 0)
                socket->disconnectFromHost(); // once the rest is written
        } while (byteIntervalMs == 0);
    };
    if (byteIntervalMs > 0) {
        // Parented to the socket, so the timer dies with it; after the last byte it keeps firing,
        // but sendMore returns at once.
        auto *pace = new QTimer(socket);
        QObject::connect(pace, &QTimer::timeout, socket, sendMore);
        pace->start(byteIntervalMs);
    } else {
        QObject::connect(socket, &QTcpSocket::bytesWritten, socket, sendMore);
        sendMore();
    }
}
