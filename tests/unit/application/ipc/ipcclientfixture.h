#pragma once

#include "failover/vyxdetail.h"
#include "ipc/ipcmessagereceiver.h"
#include "ipc/ipcsocketsender.h"
#include "ipc/udpsocket.h"
#include "logcapture.h"
#include "wirebytes.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

using wirebytes::le;
using wirebytes::zeros;

// The application's three IPC objects, wired as the main controller wires them.
struct IpcClient {
    IpcClient();

    ipc::UDPSocket socket;
    ipc::IPCMessageReceiver receiver;
    ipc::IPCSocketSender sender;
};

// Every signal of the receiver as one line of text, in emission order.
class ReceiverRecord
{
public:
    explicit ReceiverRecord(ipc::IPCMessageReceiver &receiver);

    const QStringList &lines() const { return recorded; }
    void clear() { recorded.clear(); }
    // Waits until at least `count` lines were recorded, then a little longer so
    // that an extra signal would show too.
    bool settlesAt(int count, int timeoutMs = 2000);

private:
    QStringList recorded;
};

// The record as one line: address, key, then each EDID slot as text/size.
QString vyxText(const VYXDetail &detail);
