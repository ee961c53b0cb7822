/*
 * Makes the five numbered connections of the application channel through a ConnectionTable and
 * reports whether every one of them was made.
 */
#include "applicationchannel.h"

#include "connectiontable.h"

#include <QObject>

namespace src {

bool connectApplicationChannel(ConnectionTable &table, const QObject *socket, const QObject *receiver,
                               const QObject *sender)
{
    // One reply slot serves all three forwarded results.
    const auto reply = SLOT(sendDataResponse(SocketMessageFormatCommand, int));
    // 31 to 33 run in the configuration tool's endpoint thread: the reply leaves through
    // the socket's send mutex.
    bool made = table.connect(1, socket, SIGNAL(notifyMessageReceived(SocketMessageFormatCommand)), receiver,
                              SLOT(onMessageReceived(SocketMessageFormatCommand)), Qt::AutoConnection);
    // &= keeps going after a failure, so every later connection is still tried and each failure is
    // logged with its number.
    made &= table.connect(2, sender, SIGNAL(notifyMessageSendToSocket(QByteArray)), socket,
                          SLOT(sendDataToSocket(QByteArray)), Qt::DirectConnection);
    // A direct connection runs the slot in the thread that emits the signal.
    made &= table.connect(31, receiver, SIGNAL(SendPortConnectivity(SocketMessageFormatCommand, int)), sender, reply,
                          Qt::DirectConnection);
    made &= table.connect(32, receiver, SIGNAL(signalSetPairedInfoToApplication(SocketMessageFormatCommand, int)),
                          sender, reply, Qt::DirectConnection);
    made &= table.connect(33, receiver, SIGNAL(signalCompatiblityToApplication(SocketMessageFormatCommand, int)),
                          sender, reply, Qt::DirectConnection);
    return made;
}

} // namespace src
