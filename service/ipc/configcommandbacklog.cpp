/*
 * Admits configuration-tool commands while fewer than capacity are pending in the main thread. An
 * atomic count rises before the emit and falls in a call queued to the main thread. Commands
 * beyond that are only counted and logged in a throttled warning.
 */
#include "configcommandbacklog.h"

#include <QDebug>
#include <QMetaObject>

namespace ipc {

ConfigCommandBacklog::ConfigCommandBacklog(int capacity, QObject *parent) : QObject(parent), capacity(capacity) {}

int ConfigCommandBacklog::waiting() const
{
    return inMainThread.load();
}

void ConfigCommandBacklog::admit(ConfigSocketMessageFormatCommand command)
{
    if (inMainThread.load() >= capacity) {
        logDrop(command);
        return;
    }
    // Raised before the emit, so work that handlers queue is already counted.
    ++inMainThread;
    Q_EMIT admitted(command);
    // Posted behind what the command queued into the main thread: it runs once that is done.
    QMetaObject::invokeMethod(
        this, [this] { --inMainThread; }, Qt::QueuedConnection);
}

void ConfigCommandBacklog::logDrop(const ConfigSocketMessageFormatCommand &command)
{
    ++droppedSinceLog;
    // An invalid timer means nothing has been logged yet, so the first drop logs at once.
    if (sinceDropLog.isValid() && sinceDropLog.elapsed() < dropLogIntervalMs)
        return;
    qWarning(
        "Dropped %d P2P command(s), not acknowledged: %d wait for the main thread (last Message ID[%x] Seq ID[%d])",
        droppedSinceLog, capacity, command.messageId, command.seqId);
    droppedSinceLog = 0;
    sinceDropLog.start();
}

} // namespace ipc
