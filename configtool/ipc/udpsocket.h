#pragma once

#include "network/lanudpsocket.h"
#include "protocol/socketmessageformat.h"

#include <QObject>

namespace ipc {

// The tool's end of the command channel: commands leave as datagrams to the player's
// port 9088 from a socket that is never bound; acknowledgements arrive on port 9089 of
// every IPv4 address. Lives and is used in the thread that made it.
//
// The channel is not authenticated. An acknowledgement is taken only when it comes
// from the address it names as the player's own, so another host has to forge its
// source address, not just the bytes, to clear a command it never received.
class UDPSocket : public QObject
{
    Q_OBJECT

public:
    explicit UDPSocket(QObject *parent = nullptr);
    ~UDPSocket() override;

    // Port 9089 is held, so acknowledgements can arrive.
    bool isListening() const;
    // Releases port 9089 at once, for a successor that binds it while this socket
    // still waits for its deletion.
    void stopListening();

Q_SIGNALS:
    void notifyMessageReceived(ConfigSocketMessageFormatResponse data);

public Q_SLOTS:
    void sendDataToSocket(ConfigSocketMessageFormatCommand command);
    void receiveDataFromSocket();

private:
    enum class Drop { TooShort, SizeBeyondDatagram, ForeignSource };
    void logDropOnce(Drop kind, const QString &text);

    LanUdpSocket sendSocket;    // never bound: the system picks the source at the first send
    LanUdpSocket receiveSocket; // 0.0.0.0:9089
    bool dropLogged[3] = {};    // a flood of bad datagrams logs one line per kind
};

} // namespace ipc
