#pragma once

#include <QByteArray>
#include <QObject>

#include <vector>

// Signal/slot connections written as a table, in the string form the service's main
// controller uses, so a test wires its objects exactly as the service does.
struct ConnectionRow {
    QObject *from;
    const char *signal;
    QObject *to;
    const char *slot;
    Qt::ConnectionType type;
};

// Makes every connection; on the first that cannot be made, names its signal in *failed
// and returns false.
inline bool connectRows(const std::vector<ConnectionRow> &rows, QByteArray *failed)
{
    for (const ConnectionRow &row : rows) {
        if (!QObject::connect(row.from, row.signal, row.to, row.slot, row.type)) {
            *failed = row.signal;
            return false;
        }
    }
    return true;
}

// The local application's channel of the service: the socket to the receiver, the sender
// to the socket, and the configuration tool's commands the receiver forwards to the
// application.
inline std::vector<ConnectionRow> applicationChannelRows(QObject *socket, QObject *receiver, QObject *sender)
{
    const char *reply = SLOT(sendDataResponse(SocketMessageFormatCommand,int));
    return {
        {socket, SIGNAL(notifyMessageReceived(SocketMessageFormatCommand)), receiver,
         SLOT(onMessageReceived(SocketMessageFormatCommand)), Qt::AutoConnection},
        {sender, SIGNAL(notifyMessageSendToSocket(QByteArray)), socket, SLOT(sendDataToSocket(QByteArray)),
         Qt::DirectConnection},
        {receiver, SIGNAL(SendPortConnectivity(SocketMessageFormatCommand,int)), sender, reply, Qt::DirectConnection},
        {receiver, SIGNAL(signalSetPairedInfoToApplication(SocketMessageFormatCommand,int)), sender, reply,
         Qt::DirectConnection},
        {receiver, SIGNAL(signalCompatiblityToApplication(SocketMessageFormatCommand,int)), sender, reply,
         Qt::DirectConnection},
    };
}
