#pragma once

#include <QHostAddress>
#include <QMutex>
#include <QSemaphore>
#include <QStringList>
#include <QThread>

#include <atomic>

class QTcpSocket;

// An HTTP server on a loopback address, in a thread of its own so that a check
// blocking the test's thread is still answered. Every request gets one status
// (401 with a Basic challenge) and an empty body, or the body or redirect set.
class LoopbackHttpServer : public QThread
{
public:
    explicit LoopbackHttpServer(int status = 200, const QHostAddress &address = QHostAddress::LocalHost,
                                quint16 port = 0);
    ~LoopbackHttpServer() override;

    // A port on 127.0.0.1 that nothing listens on (just released by this process).
    static quint16 unusedPort();

    bool isListening() const { return listeningPort != 0; }
    quint16 port() const { return listeningPort; }
    void setStatus(int status) { replyStatus = status; }
    // A body of that length after the status: sent as fast as the client takes it, or
    // one byte every byteIntervalMs; the connection closes after it.
    void setBody(qint64 length, int byteIntervalMs = 0);
    // Every answer a 302 to the location instead, each held back holdMs.
    void setRedirect(const QByteArray &location, int holdMs);
    // Body bytes handed to the connections so far, all answers together (at most 256 KiB
    // of them still in this server's buffers).
    qint64 bodyBytesSent() const { return bodySent; }
    // Request lines ("GET /path HTTP/1.1") in the order they arrived.
    QStringList requests() const;
    int requestCount() const;

protected:
    void run() override;

private:
    void answer(QTcpSocket *socket);
    void sendBody(QTcpSocket *socket, qint64 length, int byteIntervalMs);

    const QHostAddress address;
    const quint16 wantedPort;
    std::atomic_int replyStatus;
    std::atomic<qint64> bodyLength{0};
    std::atomic_int bodyByteIntervalMs{0};
    std::atomic_int redirectHoldMs{0};
    std::atomic<qint64> bodySent{0};
    std::atomic<quint16> listeningPort{0};
    QSemaphore ready;             // released once run() has bound the socket or given up
    mutable QMutex requestsMutex; // guards received and redirectLocation
    QStringList received;
    QByteArray redirectLocation;
};
