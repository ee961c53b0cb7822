#pragma once

// Building blocks shared by the main controller's scenario tests.

#include "core/wdtmain.h"
#include "fakeservicepeer.h"
#include "mainwindowdouble.h"
#include "protocol/socketmessageformat.h"
#include "wirebytes.h"

#include <QCoreApplication>
#include <QNetworkInterface>

namespace backbonetesting {

using wirebytes::le;
using wirebytes::zeros;

// A network namespace of our own has nothing but lo.
inline bool inPrivateNamespace()
{
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    return interfaces.size() == 1 && interfaces.first().flags().testFlag(QNetworkInterface::IsLoopBack);
}

// The 524-byte advanced-setting payload as the application sends it from its folder.
inline QByteArray advancedPayload(int alwaysShow, int enableWdt, int timeout)
{
    const QByteArray directory = QCoreApplication::applicationDirPath().toUtf8();
    return le(alwaysShow) + le(enableWdt) + le(timeout) + directory + zeros(512 - int(directory.size()));
}

// A reply or notice of the service as one datagram.
inline QByteArray notice(quint32 command, const QByteArray &payload = QByteArray())
{
    return FakeServicePeer::notice(command, payload);
}

inline QList<quint32> commandsOf(const QList<QByteArray> &datagrams)
{
    return FakeServicePeer::commandsOf(datagrams);
}

// Each request the application sends goes into the window's record as
// "request <id in hex>", in sequence with the window's calls.
inline void noteRequests(MainWindowDouble &window)
{
    QObject::connect(wdt::WDTMain::getInst()->getIPCMessageSender(), &ipc::IPCSocketSender::notifyMessageSendToSocket,
                     &window, [&window](const SocketMessageFormatCommand &request) {
                         window.note(QStringLiteral("request ") + QString::number(quint32(request.command), 16));
                     });
}

} // namespace backbonetesting
