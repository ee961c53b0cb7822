#pragma once

#include "data/vyxdata.h"

#include "protocol/configtoolrecord.h"
#include "protocol/failoverrecords.h"

#include <QObject>
#include <QPointer>

class QThread;

namespace multicast {

class MulticastReceiver;

// Owns the receiver thread and turns what it hears into the tool's records. Lives in the
// GUI thread; every receiver's signals reach it queued, so every record is handled there.
class MulticastMessageController : public QObject
{
    Q_OBJECT

public:
    static MulticastMessageController *getInst();
    ~MulticastMessageController() override;

    // Ends the current receiver and starts a new one, which listens when this returns.
    // Blocks the calling thread for at least 500 ms; terminates a receiver thread that did
    // not end within 3 s.
    void UpdateSocket();

Q_SIGNALS:
    void notifyVYXInfoChanged(VYXData vyxdata);
    void signalToSendHBData(PairedInfoStruct status);
    // What a player announced of the configuration tools that command it.
    void notifyToolRecord(ConfigToolRecord record);

public Q_SLOTS:
    void onVYXInfoRecived(ConfigVYXDetail vyxdata);

private:
    MulticastMessageController();
    void startReceiver();
    void stopReceiver();

    QThread *receiverThread = nullptr;
    // Lives in receiverThread and is deleted there when it finishes; one still alive after its
    // thread ended (no event loop left to run the deletion, as at exit) is deleted by stopReceiver.
    QPointer<MulticastReceiver> receiver;
};

} // namespace multicast
