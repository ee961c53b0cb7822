#include "boundedthreadstop.h"

#include <QDeadlineTimer>
#include <QDebug>
#include <QThread>

// Stops a QThread within a time limit: a thread that finished is deleted at once, and one still
// running gets a finished-to-deleteLater link so it cleans itself up later.
bool quitAndDeleteThread(QThread *thread, int timeoutMs)
{
    if (!thread)
        return true;
    thread->quit();
    if (thread->wait(QDeadlineTimer(timeoutMs))) {
        delete thread;
        return true;
    }
    qCritical("Thread still running after %d ms; it is deleted once it finishes", timeoutMs);
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    if (thread->isFinished()) // it may have finished before the connection existed
        thread->deleteLater();
    return false;
}
