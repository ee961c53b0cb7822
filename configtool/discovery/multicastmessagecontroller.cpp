#include "multicastmessagecontroller.h"

#include "multicastreceiver.h"

#include "protocol/vyxuid.h"

#include <QThread>

namespace multicast {

namespace {

constexpr unsigned long restartPauseMs = 500;
constexpr unsigned long stopWaitMs = 3000;

} // namespace

MulticastMessageController *MulticastMessageController::getInst()
{
    static MulticastMessageController instance;
    return &instance;
}

MulticastMessageController::MulticastMessageController()
{
    qInfo("VYX UID [%s]", ownVyxUid().constData());
    startReceiver();
}

MulticastMessageController::~MulticastMessageController()
{
    stopReceiver();
}

void MulticastMessageController::startReceiver()
{
    receiverThread = new QThread;
    receiver = new MulticastReceiver;
    receiver->moveToThread(receiverThread);
    connect(receiverThread, &QThread::finished, receiver, &QObject::deleteLater);
    // Automatic, so queued: the records are handled in this object's thread.
    connect(receiver, &MulticastReceiver::notifyVYXInfoRecived, this, &MulticastMessageController::onVYXInfoRecived,
            Qt::AutoConnection);
    connect(receiver, &MulticastReceiver::signalSendHBDataReceived, this,
            &MulticastMessageController::signalToSendHBData, Qt::AutoConnection);
    connect(receiver, &MulticastReceiver::toolRecordReceived, this, &MulticastMessageController::notifyToolRecord,
            Qt::AutoConnection);
    receiverThread->start();
    // Listening before this returns, however late the new thread gets the processor: a player
    // announcing right after a start-over is heard, and no receiver is still opening its
    // socket (and logging) while the tool ends.
    QMetaObject::invokeMethod(receiver, &MulticastReceiver::createMulitcastReciever, Qt::BlockingQueuedConnection);
}

void MulticastMessageController::stopReceiver()
{
    receiverThread->quit();
    if (!receiverThread->wait(stopWaitMs)) {
        qWarning("Multicast receiver thread did not end within %lu ms; terminated", stopWaitMs);
        receiverThread->terminate();
        receiverThread->wait();
    }
    delete receiver.data(); // the thread has ended: nothing of it runs any more
    qInfo("Before deleteing mulitcastSenderThread");
    delete receiverThread;
    receiverThread = nullptr;
    receiver = nullptr;
    qInfo("After deleteing mulitcastSenderThread");
}

void MulticastMessageController::UpdateSocket()
{
    disconnect(receiver, &MulticastReceiver::notifyVYXInfoRecived, this, &MulticastMessageController::onVYXInfoRecived);
    disconnect(receiver, &MulticastReceiver::signalSendHBDataReceived, this,
               &MulticastMessageController::signalToSendHBData);
    disconnect(receiver, &MulticastReceiver::toolRecordReceived, this, &MulticastMessageController::notifyToolRecord);
    receiverThread->quit();
    QThread::msleep(restartPauseMs);
    stopReceiver();
    startReceiver();
}

void MulticastMessageController::onVYXInfoRecived(ConfigVYXDetail vyxdata)
{
    const VYXData record(vyxdata);
    if (record.getIp() == 0)
        return;
    Q_EMIT notifyVYXInfoChanged(record);
}

} // namespace multicast
