#pragma once

#include "logger/ratelimitedlog.h"
#include "protocol/configtoolrecord.h"
#include "protocol/failoverrecords.h"

#include <QHostAddress>
#include <QObject>

class AnnouncementSocket;

namespace multicast {

// Hears the players' announcements in a thread of its own and hands each accepted one
// on as a record. Its socket is made, read, left and closed in that thread; the receiver
// is deleted there when the thread finishes.
//
// Only the IPv4 group is read: every announcement also goes there with the same bytes,
// and only there can its sender be checked against the address it announces.
class MulticastReceiver : public QObject
{
    Q_OBJECT

public:
    explicit MulticastReceiver(QObject *parent = nullptr);

    // Decodes one datagram and emits it when the sender is the player it names.
    void parseMulticastMessage(const QByteArray &datagram, const QHostAddress &source);

Q_SIGNALS:
    void notifyVYXInfoRecived(ConfigVYXDetail vyxinfo);
    void signalSendHBDataReceived(PairedInfoStruct status);
    void toolRecordReceived(ConfigToolRecord record);

public Q_SLOTS:
    // Opens the socket and joins the group; first thing in the receiver thread.
    void createMulitcastReciever();
    void processPendingDatagrams();

private:
    void logTooShort(const QByteArray &datagram, const QHostAddress &source);

    AnnouncementSocket *socket = nullptr; // child, made in the receiver thread
    // A LAN host can send any amount: what it gets logged is bounded per sender.
    RateLimitedLog dropLog;
};

} // namespace multicast
