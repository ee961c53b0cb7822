#pragma once

#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QTimer>

class LanUdpSocket;
class QUdpSocket;

// Gives a socket one of the suite's fixed ports, exclusively (no address sharing): the
// socket systemd bound for the program and handed over (SystemdSockets), which it keeps
// bound across the program's restarts, or one bound here, tried again every second while
// another program holds the port (the log names its owner), until it lets go. Either way
// its receive buffer is sized for the bursts the port sees (as far as the system lets the
// program's account). Lives in the socket's thread.
class FixedPortBinding : public QObject
{
    Q_OBJECT

public:
    static constexpr int receiveBufferBytes = 1 << 20;
    static constexpr int retryIntervalMs = 1000;

    // Who may bind the port beside the socket.
    enum class Sharing {
        None,
        // Sockets of this account only (SO_REUSEPORT, which the kernel grants between sockets
        // of one account alone): a program holds the port of every address and binds its single
        // addresses beside, while no other account can bind the port at any address.
        OwnAccount,
    };

    // bindFailure: the log line of a failed bind, %1 the address and port, %2 the error.
    FixedPortBinding(LanUdpSocket *socket, QHostAddress address, quint16 port, QString bindFailure,
                     QObject *parent = nullptr, Sharing sharing = Sharing::None);

    // Binds the socket once, shared as Sharing::OwnAccount says; false with the error's text.
    static bool bindSharedWithOwnAccount(QUdpSocket *socket, const QHostAddress &address, quint16 port, QString *error);

    // Takes systemd's socket or binds one; bound() follows at once or once a retry binds.
    void bind();
    bool isBound() const;

Q_SIGNALS:
    void bound(int socketDescriptor);

private:
    void adopt(int fd);
    void tryToBind();
    bool bindOnce(QString *error);
    void sizeReceiveBuffer(int fd) const;
    // The accounts whose sockets hold the port, for log lines.
    QString holdersText() const;

    LanUdpSocket *const socket;
    const QHostAddress address;
    const quint16 port;
    const QString bindFailure;
    const Sharing sharing;
    const QString name; // "0.0.0.0:9080"
    QTimer retry;
    int failedTries = 0;
    QString loggedHolders; // the holders the last logged failure named
};
