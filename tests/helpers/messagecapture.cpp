/*
 * Installs a Qt message handler that appends each message's type and text to a static list guarded
 * by a mutex, then hands the message to the handler installed before it. Destruction reinstates
 * that earlier handler; the constructor empties the list first.
 */
#include "messagecapture.h"

#include <QMutex>

#include <atomic>

namespace {

struct Captured {
    QtMsgType type;
    QString message;
};

QMutex captureMutex;
QList<Captured> captured; // guarded by captureMutex
// Read by every thread that logs, set by the thread that installs the capture.
std::atomic<QtMessageHandler> previousHandler{nullptr};

void capture(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    {
        // Messages come from any thread, so the append takes the lock, and the earlier handler
        // runs only after it is released.
        QMutexLocker lock(&captureMutex);
        captured.append({type, message});
    }
    // Loaded atomically because other threads log while the installing thread writes it; when it
    // is null nothing is forwarded.
    if (const QtMessageHandler previous = previousHandler.load())
        previous(type, context, message);
}

} // namespace

MessageCapture::MessageCapture()
{
    clear();
    previousHandler = qInstallMessageHandler(capture);
}

MessageCapture::~MessageCapture()
{
    qInstallMessageHandler(previousHandler);
}

QStringList MessageCapture::messages() const
{
    QMutexLocker lock(&captureMutex);
    QStringList texts;
    for (const Captured &entry : captured)
        texts.append(entry.message);
    return texts;
}

QStringList MessageCapture::messages(QtMsgType type) const
{
    QMutexLocker lock(&captureMutex);
    QStringList texts;
    for (const Captured &entry : captured)
        if (entry.type == type)
            texts.append(entry.message);
    return texts;
}

QStringList MessageCapture::messagesWithout(const QString &prefix) const
{
    QStringList texts = messages();
    // Filters a snapshot taken under the lock, so messages that arrive meanwhile are not in the
    // result.
    texts.removeIf([&prefix](const QString &text) { return text.startsWith(prefix); });
    return texts;
}

void MessageCapture::clear()
{
    QMutexLocker lock(&captureMutex);
    captured.clear();
}
