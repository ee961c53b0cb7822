#pragma once

class QObject;

namespace src {

class ConnectionTable;

// The local application's channel as the main controller wires it: the socket's
// requests to the receiver (1), the sender's datagrams to the socket (2), and the
// configuration tool's port actions, pair table and compatibility check that the
// receiver forwards to the application (31 to 33). Objects of the service's IPC
// classes, or any with the same signatures; false when a connection was not made.
bool connectApplicationChannel(ConnectionTable &table, const QObject *socket, const QObject *receiver,
                               const QObject *sender);

} // namespace src
