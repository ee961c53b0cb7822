#pragma once

#include <QHostAddress>
#include <QMutex>
#include <QSemaphore>
#include <QStringList>
#include <QThread>

#include <atomic>

// An HTTP server on a loopback address, in a thread of its own so that a check
// blocking the test's thread is still answered. Every request gets one status
// (401 with a Basic challenge) and an empty body.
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
    // Request lines ("GET /path HTTP/1.1") in the order they arrived.
    QStringList requests() const;
    int requestCount() const;

protected:
    void run() override;

private:
    const QHostAddress address;
    const quint16 wantedPort;
    std::atomic_int replyStatus;
    std::atomic<quint16> listeningPort{0};
    QSemaphore ready;             // released once run() has bound the socket or given up
    mutable QMutex requestsMutex; // guards received
    QStringList received;
};
